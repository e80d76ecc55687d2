// Entry module of the pages: the router that loads the screens on first use, the language
// toggle, the loading and error cards, and the start of the pages. The language state, `t` and
// `escapeText` live in text.js, the text runs in bidi.js; the build keeps both inside this module.
import './styles.css';
import { currentLanguage, setLanguage, t } from './text.js';
import { textRun } from './bidi.js';

let currentScreen = 'dashboard';
let currentParams = {};

// Only these names are screens; each module is fetched on its first navigation and reused after.
const screens = new Map([
  ['dashboard', () => import('./components/dashboard.js')],
  ['contract-form', () => import('./components/contract-form.js')],
  ['contract-preview', () => import('./components/contract-preview.js')],
]);

function mount() {
  return document.getElementById('app');
}

function loadingCard() {
  return `<div class="min-h-screen bg-gradient-to-br from-primary-50 to-primary-100 flex items-center justify-center">
  <div class="text-center" style="animation: fadeIn 0.5s ease-out">
    <img src="/logo.svg" alt="Dovrel" class="w-20 h-20 mx-auto mb-6">
    <div class="w-8 h-8 border-4 border-primary-500 border-t-transparent rounded-full animate-spin mx-auto mb-4"></div>
    <p class="text-gray-600 font-medium">${textRun(t('loading'))}</p>
  </div>
</div>`;
}

// The retry target goes into a double-quoted attribute, so whatever could end it or start markup
// is dropped.
function retryTarget(name) {
  return String(name).replace(/[<>&"'/]/g, '');
}

function errorCard(name) {
  return `<div class="min-h-screen flex items-center justify-center p-4">
  <div class="card w-full max-w-md text-center" style="animation: fadeInUp 0.3s ease-out">
    <div class="w-16 h-16 bg-red-100 rounded-full inline-flex items-center justify-center mb-4">
      <svg class="w-8 h-8 text-red-600" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">
        <path stroke-linecap="round" stroke-linejoin="round" stroke-width="2" d="M12 8v4m0 4h.01M21 12a9 9 0 11-18 0 9 9 0 0118 0z"/>
      </svg>
    </div>
    <h2 class="text-lg font-bold text-red-600 mb-2">${textRun(t('error.screen_load'))}</h2>
    <button type="button" class="btn-primary" data-navigate="${retryTarget(name)}">${textRun(t('error.retry'))}</button>
    <button type="button" class="btn-secondary mt-2" data-navigate="dashboard">${textRun(t('nav.home'))}</button>
  </div>
</div>`;
}

// Scrolls the window to the top as soon as something replaces the content of `app`, so that a
// screen opens at its own top: not before (the previous screen stays in place while the next one
// loads its data) and not after its first drawing (a later change, such as the form's error box
// or the dashboard's rows, keeps the clerk's position). Observer callbacks run before the next
// frame is painted.
function scrollToTopWhenDrawn() {
  const observer = new MutationObserver(() => {
    observer.disconnect();
    (document.scrollingElement || document.documentElement).scrollTop = 0;
  });
  observer.observe(mount(), { childList: true });
  return observer;
}

/**
 * Shows the named screen with `params`, from its top. Neither queued nor cancelled: when
 * navigations overlap, the screen drawn last stays. A failure ends in the error card.
 */
export async function appNavigate(screen, params = {}) {
  currentScreen = screen;
  currentParams = params;
  const drawn = scrollToTopWhenDrawn();
  try {
    const load = screens.get(screen);
    if (!load) throw new Error(`Invalid screen: ${screen}`);
    const module = await load();
    if (typeof module.render === 'function') await module.render(params);
  } catch (error) {
    console.error(`Failed to load screen "${screen}":`, error);
    mount().innerHTML = errorCard(screen);
    for (const element of document.querySelectorAll('[data-navigate]')) {
      element.addEventListener('click', () => appNavigate(element.dataset.navigate));
    }
  } finally {
    // A render that drew nothing (it handed over to another screen) leaves nothing to scroll.
    drawn.disconnect();
  }
}

/** Switches Arabic/English and draws the current screen again with its last parameters. */
export function appToggleLang() {
  const next = currentLanguage() === 'ar' ? 'en' : 'ar';
  setLanguage(next);
  // The page stays right to left in both languages; only `lang` follows.
  document.documentElement.lang = next;
  return appNavigate(currentScreen, currentParams);
}

window.appNavigate = appNavigate;
window.appToggleLang = appToggleLang;

mount().innerHTML = loadingCard();
appNavigate('dashboard');
