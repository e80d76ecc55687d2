// @vitest-environment jsdom
import { describe, it, expect, afterEach } from 'vitest';
import { isolate, textDir, textRun, valueDir } from '../src/bidi.js';
import { setLanguage } from '../src/text.js';

afterEach(() => {
  setLanguage('ar');
});

describe('valueDir', () => {
  it.each([
    ['Seller One', 'ltr'],
    ['12345 BGD', 'ltr'],
    ['& Co <b>', 'ltr'],
    ['معرض النور', 'rtl'],
    ['2 شارع فلسطين', 'rtl'],
    ['שלום', 'rtl'],
    ['Ali علي', 'ltr'],
    ['0770 123 4567', 'rtl'],
    ['2025-02-03 09:05:00', 'rtl'],
    ['١٥٬٠٠٠ د.ع', 'rtl'],
    ['', 'rtl'],
    [null, 'rtl'],
    [12, 'rtl'],
  ])('gives %j the direction %j', (text, dir) => {
    expect(valueDir(text)).toBe(dir);
  });
});

describe('runs', () => {
  it('isolate markup in the given direction, and nothing for no markup', () => {
    expect(isolate('a &amp; b', 'ltr')).toBe('<bdi dir="ltr">a &amp; b</bdi>');
    expect(isolate('', 'rtl')).toBe('');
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
