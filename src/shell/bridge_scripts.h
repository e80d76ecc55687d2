// The two halves of the page-side invoke entry.
//
// The page's own world gets `window.__DOVREL__.invoke(cmd, args, options)`, which only posts
// the call as an event on the window. The native message handler lives in the shell's own
// script world, which only the shell's scripts of the top frame can reach: child frames and
// other origins cannot post to it. Both halves pass JSON texts, which cross worlds unchanged.
#pragma once

#include <string_view>

namespace dovrel::shell {

inline constexpr std::string_view kBridgeWorld = "dovrel";
inline constexpr std::string_view kBridgeHandler = "dovrel";

// Injected into the page's world of the top frame.
inline constexpr std::string_view kPageInvokeScript = R"JS((() => {
  if (window.__DOVREL__) return;
  const pending = new Map();
  let next = 0;
  // A reply is the call's id, a blank and the outcome's JSON text, which is parsed once.
  window.addEventListener('dovrel:reply', (event) => {
    const blank = typeof event.detail === 'string' ? event.detail.indexOf(' ') : -1;
    if (blank < 0) return;
    const id = Number(event.detail.slice(0, blank));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let outcome;
    try {
      outcome = JSON.parse(event.detail.slice(blank + 1));
    } catch (error) {
      call.reject(String(error));
      return;
    }
    if ('ok' in outcome) call.resolve(outcome.ok); else call.reject(outcome.err);
  });
  function invoke(cmd, args = {}, options) {
    return new Promise((resolve, reject) => {
      const id = ++next;
      let detail;
      try { detail = JSON.stringify({ id, cmd, args }); } catch (error) { reject(String(error)); return; }
      pending.set(id, { resolve, reject });
      window.dispatchEvent(new CustomEvent('dovrel:call', { detail }));
    });
  }
  Object.defineProperty(window, '__DOVREL__', {
    value: Object.freeze({ invoke }), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

// Injected into the shell's world of the top frame, before the services' page scripts, which
// use `__dovrelNative`. Calls are accepted only in the top frame of the application's origin.
inline constexpr std::string_view kNativeBridgeScript = R"JS(
const __dovrelOwnPage = window === window.top && location.origin === 'app://localhost';
const __dovrelHandler = window.webkit.messageHandlers.dovrel;
function __dovrelPost(cmd, args) {
  return __dovrelHandler.postMessage(JSON.stringify({ cmd, args }));
}
function __dovrelNative(cmd, args = {}) {
  return __dovrelPost(cmd, args).then((text) => {
    const outcome = JSON.parse(text);
    if ('ok' in outcome) return outcome.ok;
    throw outcome.err;
  });
}
window.addEventListener('dovrel:call', (event) => {
  if (!__dovrelOwnPage || typeof event.detail !== 'string') return;
  let call;
  try { call = JSON.parse(event.detail); } catch (_) { return; }
  const reply = (text) => window.dispatchEvent(
      new CustomEvent('dovrel:reply', { detail: Number(call.id) + ' ' + text }));
  __dovrelPost(call.cmd, call.args).then(
      reply, (error) => reply(JSON.stringify({ err: String((error && error.message) || error) })));
});
)JS";

}  // namespace dovrel::shell
