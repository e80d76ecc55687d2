// The one bridge from the page script to the shell's command channel. The shell injects
// `window.__DOVREL__.invoke(cmd, args)`, which resolves with the decoded reply and rejects with
// the back end's failure value; nothing else of the shell is known here.
export async function invoke(cmd, args = {}, options) {
  return window.__DOVREL__.invoke(cmd, args, options);
}
