// The pages' text functions, shared by the entry module and every screen: the current language
// with its half of the dictionary, the translation `t` and the text escape `escapeText`. It has
// no side effects when imported, so the screens and their tests use these very functions.
import { translations } from './i18n.js';

let currentLang = 'ar';
let dictionary = translations.ar;

/** The current language: "ar" at every start of the pages, or "en". */
export function currentLanguage() {
  return currentLang;
}

/** Makes `code` ("ar" or "en") the current language and its half the current dictionary. */
export function setLanguage(code) {
  currentLang = code;
  dictionary = translations[code];
}

/** Text of a dotted key in the current language, or the key itself when it leads to nothing. */
export function t(key) {
  let value = dictionary;
  for (const part of String(key).split('.')) {
    // Only own members of a group count: a text has no members, and neither has Object.prototype.
    if (value === null || typeof value !== 'object' || !Object.hasOwn(value, part)) return key;
    value = value[part];
  }
  return value;
}

/**
 * Markup showing `value` as text: a false value gives ''; "&", "<", ">" and the no-break space
 * become character references, quotation marks stay (not for attribute values).
 */
export function escapeText(value) {
  if (!value) return '';
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/\u00a0/g, '&nbsp;');
}
