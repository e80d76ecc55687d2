// The bar at the top of every screen: the screen's title or buttons at its start (the right of
// the right-to-left page), the language button and the screen's buttons at its end.
import { t } from './text.js';
import { textRun } from './bidi.js';

/** The screen's first-level heading with the text of `key`. */
export function titleHtml(key) {
  return `<h1 class="text-xl font-bold text-gray-800">${textRun(t(key))}</h1>`;
}

// One side of the bar: a single element as it is, several in a row with a gap.
function sideHtml(items) {
  if (items.length === 1) return items[0];
  return `<div class="flex items-center gap-3">
        ${items.join('\n        ')}
      </div>`;
}

/**
 * The bar's markup, the first child of a screen's container. `start` and `end` are lists of
 * element markups; the language button leads `end`. `widthCls` limits the content's width. The
 * printable contract's bar is `sticky`: it stays at the top above the sheet.
 */
export function headerHtml({ widthCls, start, end = [], sticky = false }) {
  const toggle = `<button type="button" id="lang-toggle" class="text-sm text-primary-600 hover:text-primary-700 font-medium">${textRun(t('lang_toggle'))}</button>`;
  const content = `
    <div class="${widthCls} mx-auto flex items-center justify-between">
      ${sideHtml(start)}
      ${sideHtml([toggle, ...end])}
    </div>
  `;
  return sticky
    ? `<div class="no-print sticky top-0 z-40 bg-white border-b border-gray-200 px-6 py-3">${content}</div>`
    : `<header class="bg-white border-b border-gray-200 px-6 py-4 no-print">${content}</header>`;
}

/** Attaches the language button of the bar drawn by `headerHtml`. */
export function attachHeader() {
  document.getElementById('lang-toggle').addEventListener('click', () => window.appToggleLang());
}
