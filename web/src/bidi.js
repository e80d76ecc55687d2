// Isolated runs of text inside the right-to-left page. Without them the bidi algorithm orders
// a value or a text by its neighbours and the page's direction: "0770 123 4567" would be drawn
// "4567 123 0770", "57 contracts" as "contracts 57". A run leaves the page's direction, the
// alignment and the text itself as they were.
import { currentLanguage, escapeText } from './text.js';

// Letters of the scripts written right to left.
const RTL_LETTER =
  /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}]/u;

/** The direction of the current language's texts: "ltr" in English, "rtl" in Arabic. */
export function textDir() {
  return currentLanguage() === 'en' ? 'ltr' : 'rtl';
}

/**
 * The direction of `text`'s first letter: "rtl" for a letter of a right-to-left script, else
 * "ltr". A text without letters (digits, signs, a date) has no order of its own and takes
 * `base`, by default the current language's, so that an English reader meets a date's day
 * before its time.
 */
export function valueDir(text, base = textDir()) {
  const letter = /\p{L}/u.exec(String(text ?? ''));
  if (!letter) return base;
  return RTL_LETTER.test(letter[0]) ? 'rtl' : 'ltr';
}

/** `html` (markup) as one run ordered `dir` ("ltr" or "rtl"), isolated from its neighbours. */
export function isolate(html, dir) {
  return html ? `<bdi dir="${dir}">${html}</bdi>` : '';
}

/** `value` (plain text, escaped here) as one run ordered `dir`, by default its first letter's. */
export function valueRun(value, dir = valueDir(value)) {
  return isolate(escapeText(value), dir);
}

/** `value` as a run of the printable sheet, which is Arabic in either language. */
export function sheetRun(value, dir = valueDir(value, 'rtl')) {
  return valueRun(value, dir);
}

/** `html` made of the page's texts (and numbers) as one run in the current language's direction. */
export function textRun(html) {
  return isolate(html, textDir());
}
