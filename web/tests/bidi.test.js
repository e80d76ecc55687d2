// @vitest-environment jsdom
import { describe, it, expect, afterEach } from 'vitest';
import { isolate, sheetRun, textDir, textRun, valueDir, valueRun } from '../src/bidi.js';
import { setLanguage } from '../src/text.js';

afterEach(() => {
  setLanguage('ar');
});

describe('valueDir', () => {
  // The first letter decides, whatever the language.
  it.each([
    ['Seller One', 'ltr'],
    ['12345 BGD', 'ltr'],
    ['& Co <b>', 'ltr'],
    ['معرض النور', 'rtl'],
    ['2 شارع فلسطين', 'rtl'],
    ['שלום', 'rtl'],
    ['Ali علي', 'ltr'],
    ['١٥٬٠٠٠ د.ع', 'rtl'],
  ])('gives %j the direction %j in both languages', (text, dir) => {
    for (const lang of ['ar', 'en']) {
      setLanguage(lang);
      expect(valueDir(text)).toBe(dir);
    }
  });

  // Without letters the current language's direction, or the one asked for.
  it.each([
    ['0770 123 4567'],
    ['2025-02-03 09:05:00'],
    ['١٢٣'],
    [''],
    [null],
    [12],
  ])('gives %j the language direction, or the base given', (text) => {
    setLanguage('ar');
    expect(valueDir(text)).toBe('rtl');
    expect(valueDir(text, 'ltr')).toBe('ltr');
    setLanguage('en');
    expect(valueDir(text)).toBe('ltr');
    expect(valueDir(text, 'rtl')).toBe('rtl');
  });
});

describe('runs', () => {
  it('isolate markup in the given direction, and nothing for no markup', () => {
    expect(isolate('a &amp; b', 'ltr')).toBe('<bdi dir="ltr">a &amp; b</bdi>');
    expect(isolate('', 'rtl')).toBe('');
  });

  it('keep a sheet value without letters right to left in English', () => {
    setLanguage('en');
    expect(sheetRun('2025-02-03 09:05:00')).toBe('<bdi dir="rtl">2025-02-03 09:05:00</bdi>');
    expect(sheetRun('Seller & Co')).toBe('<bdi dir="ltr">Seller &amp; Co</bdi>');
    expect(sheetRun('0770 123 4567', 'ltr')).toBe('<bdi dir="ltr">0770 123 4567</bdi>');
    expect(valueRun('2025-02-03 09:05:00')).toBe('<bdi dir="ltr">2025-02-03 09:05:00</bdi>');
  });

  it.each([
    ['en', 'ltr'],
    ['ar', 'rtl'],
  ])('in %j order the page texts %j', (lang, dir) => {
    setLanguage(lang);
    expect(textDir()).toBe(dir);
    expect(textRun('1 / 3')).toBe(`<bdi dir="${dir}">1 / 3</bdi>`);
  });
});
