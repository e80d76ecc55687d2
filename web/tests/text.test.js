// The text escape of every screen, tested where it lives.
import { describe, expect, it } from 'vitest';
import { escapeText } from '../src/text.js';

describe('escapeText', () => {
  it.each([undefined, null, '', 0, false, NaN])('gives the empty text for %j', (value) => {
    expect(escapeText(value)).toBe('');
  });

  it.each([
    ['a & b', 'a &amp; b'],
    ['<script>x</script>', '&lt;script&gt;x&lt;/script&gt;'],
    ['"quoted" \'single\'', '"quoted" \'single\''],
    ['no\u00a0break', 'no&nbsp;break'],
    ['&amp;', '&amp;amp;'],
    [1500000, '1500000'],
    [12.5, '12.5'],
    ['VIN-ABC123', 'VIN-ABC123'],
  ])('escapes %j', (value, markup) => {
    expect(escapeText(value)).toBe(markup);
  });

  it('matches the markup of a detached element holding the value as text', () => {
    for (const value of ['a<b>&c"d\'e', '\u00a0x\u00a0', 'عقد <جديد> & "قديم"', 7]) {
      const element = document.createElement('div');
      element.textContent = String(value);
      expect(escapeText(value)).toBe(element.innerHTML);
    }
  });
});
