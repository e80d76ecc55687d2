// Asks the shell's opener service to open an address outside the window (within its scope).
import { invoke } from '../core/index.js';

export async function openUrl(url, openWith) {
  await invoke('plugin:opener|open_url', { url, with: openWith });
}
