// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

vi.mock('../../src/api.js', () => ({ getContract: vi.fn() }));

import * as api from '../../src/api.js';
import { render } from '../../src/components/contract-preview.js';
import { contract, setLang } from './support.js';

const $ = (id) => document.getElementById(id);
const q = (sel) => document.querySelector(sel);
const text = (sel) => q(sel).textContent;

// Value cells of the three detail lines, by line then pair.
function detailValues() {
  return [...document.querySelectorAll('.contract-detail-line')].map((line) =>
    [...line.querySelectorAll('.contract-detail-value')].map((v) => v.textContent),
  );
}

beforeEach(() => {
  setLang('en');
  document.body.innerHTML = '<div id="app"></div>';
  vi.resetAllMocks();
  window.appNavigate = vi.fn();
  window.appToggleLang = vi.fn();
  window.print = vi.fn();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('choosing the record', () => {
  it('draws `data` without a command, even when `id` names another contract', async () => {
    await render({ id: 3, data: contract({ id: 9, serial_number: 77 }) });
    expect(api.getContract).not.toHaveBeenCalled();
    expect(text('.contract-header-serial strong')).toBe('77');
  });

  it('fetches the contract for an `id` and shows its showroom and serial', async () => {
    api.getContract.mockResolvedValue(contract({ id: 4, serial_number: 15 }));
    await render({ id: 4 });
    expect(api.getContract).toHaveBeenCalledWith(4);
    expect(text('.contract-header-showroom')).toBe('Al Noor Cars');
    expect(text('.contract-header-address')).toBe('Baghdad, Karrada');
    expect(text('.contract-header-serial')).toBe('تسلسلي العقد: 15');
  });

  it.each([undefined, {}, { id: 0 }, { id: NaN }, { data: null }])(
    'goes silently to the dashboard for %j',
    async (params) => {
      $('app').innerHTML = '<p id="before"></p>';
      await render(params);
      expect(api.getContract).not.toHaveBeenCalled();
      expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
      expect(console.error).not.toHaveBeenCalled();
      expect($('before')).not.toBeNull();
    },
  );

  it('logs a failed fetch and goes to the dashboard without drawing', async () => {
    $('app').innerHTML = '<p id="before"></p>';
    api.getContract.mockRejectedValue('Query returned no rows');
    await render({ id: 8 });
    expect(console.error).toHaveBeenCalledWith('Failed to load contract:', 'Query returned no rows');
    expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
    expect($('before')).not.toBeNull();
  });
});

describe('values on the sheet', () => {
  it.each([
    [{ serial_number: undefined }, '---'],
    [{ serial_number: null }, '---'],
    [{ serial_number: 0 }, '---'],
    [{ serial_number: 3 }, '3'],
  ])('writes the serial of %j as %j', async (over, shown) => {
    await render({ data: contract(over) });
    expect(text('.contract-header-serial')).toBe(`تسلسلي العقد: ${shown}`);
  });

  it.each([
    ['taxi', 'أجرة', 0],
    ['private', 'خصوصي', 1],
    ['cargo', 'حمل', 2],
    ['motorcycle', 'دراجة', 3],
    ['agricultural', 'زراعية', 4],
    ['sedan', 'sedan', -1],
    ['', '', -1],
    [null, '', -1],
    ['toString', 'toString', -1],
  ])('names category %j as %j and marks item %i', async (category, name, marked) => {
    await render({ data: contract({ vehicle_category: category }) });
    expect(detailValues()[0][3]).toBe(name);
    const items = [...document.querySelectorAll('.contract-category-item')];
    expect(items.map((i) => i.textContent)).toEqual(['أجرة', 'خصوصي', 'حمل', 'دراجة', 'زراعية']);
    expect(items.findIndex((i) => i.classList.contains('active'))).toBe(marked);
    expect(document.querySelectorAll('.contract-category-item.active').length).toBe(marked < 0 ? 0 : 1);
    expect(document.querySelectorAll('.contract-category-sep')).toHaveLength(4);
  });

  it('formats the amounts for ar-IQ and shows "---" for absent ones', async () => {
    await render({ data: contract({ total_amount: 1500000, paid_amount: 0, remaining_amount: null }) });
    const [total, paid, remaining] = detailValues()[2];
    expect(total).toBe('١٬٥٠٠٬٠٠٠ د.ع');
    expect(paid).toBe('٠ د.ع');
    expect(remaining).toBe('---');
    expect(q('.contract-amount').textContent).toBe(total);

    await render({ data: contract({ total_amount: '', paid_amount: undefined, remaining_amount: 1234.5678 }) });
    expect(detailValues()[2]).toEqual(['---', '---', '١٬٢٣٤٫٥٦٨ د.ع']);
  });

  it('fills the parties, the vehicle lines and the legal owner', async () => {
    await render({ data: contract({ seller_phone: '', legal_owner_name: '' }) });
    const cells = [...document.querySelectorAll('.contract-parties-td')].map((c) => c.textContent.trim());
    expect(cells).toEqual([
      'الاسم: Seller One',
      'الاسم: Buyer One',
      'رقم البطاقة: S-100',
      'رقم البطاقة: B-200',
      'جهة الإصدار: Baghdad',
      'جهة الإصدار: Basra',
      'الهاتف:',
      'الهاتف: 07700000002',
      'العنوان: Mansour',
      'العنوان: Ashar',
    ]);
    expect(detailValues().slice(0, 2)).toEqual([
      ['Toyota', '2020', 'White', 'خصوصي'],
      ['REG-1', 'ENG-1', 'JTDBR32E540012345'],
    ]);
    expect(q('.contract-chassis').textContent).toBe('JTDBR32E540012345');
    expect(text('.contract-section-box')).toBe('المالك القانوني: ---');
  });

  it('leaves the header cell empty without showroom fields', async () => {
    await render({ data: contract({ showroom_name: null, showroom_address: undefined }) });
    expect(text('.contract-header-right').trim()).toBe('');
    expect(text('.contract-title-main')).toBe('عقد بيع وشراء سيارة');
  });

  it('dates the sheet with the local date and time of rendering in Western digits', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 1, 3, 9, 5, 40));
    await render({ data: contract({ created_at: '2020-01-01 00:00:00' }) });
    const [date, time] = [...document.querySelectorAll('.contract-creation-text strong')].map((s) => s.textContent);
    expect(date).toBe('2025/02/03');
    expect(time).toBe('09:05');
    expect(text('.contract-creation-text')).toBe(
      'نُظم العقد المذكور أعلاه وتُعدّ نسخة منه للبائع ونسخة للمشتري ونسخة للمعرض، وذلك بتاريخ 2025/02/03 في الساعة 09:05.',
    );

    vi.setSystemTime(new Date(2025, 11, 31, 23, 6));
    await render({ data: contract() });
    expect(text('.contract-creation-text')).toContain('2025/12/31 في الساعة 23:06.');
  });

  it('shows markup characters of every kind of value literally', async () => {
    const nasty = `<img src=x onerror="alert(1)">&amp; "q" 'a'`;
    await render({
      data: contract({
        seller_name: nasty,
        showroom_name: '<b>Noor</b>',
        legal_owner_name: 'A & B',
        vehicle_category: '<i>x</i>',
        vehicle_chassis_no: 'a<b',
      }),
    });
    expect(q('.contract-parties-td').textContent).toBe(`الاسم: ${nasty}`);
    expect(text('.contract-header-showroom')).toBe('<b>Noor</b>');
    expect(text('.contract-section-box')).toBe('المالك القانوني: A & B');
    expect(detailValues()[0][3]).toBe('<i>x</i>');
    expect(q('.contract-chassis').textContent).toBe('a<b');
    expect($('contract-printable').querySelector('img, b:not(strong), i')).toBeNull();
  });
});

describe('page structure and toolbar', () => {
  it('nests the page as the print rules expect and numbers nothing by hand', async () => {
    await render({ data: contract() });
    const container = $('app').firstElementChild;
    expect($('app').children).toHaveLength(1);
    expect(container.tagName).toBe('DIV');
    expect(container.children[0].classList.contains('no-print')).toBe(true);
    expect(container.children[1].classList.contains('contract-page-wrap')).toBe(true);
    expect(
      q('.contract-page-wrap > #contract-printable.contract-page > .contract-border-outer > .contract-border-inner'),
    ).not.toBeNull();
    const clauses = document.querySelectorAll('.contract-conditions-list > li');
    expect(clauses).toHaveLength(7);
    expect(clauses[2].querySelectorAll('.contract-conditions-sub > li')).toHaveLength(2);
    expect(clauses[0].textContent).toMatch(/^يُعتبر هذا العقد/);
    expect([...document.querySelectorAll('.contract-sig-label')].map((l) => l.textContent)).toEqual([
      'توقيع البائع (الطرف الأول)',
      'توقيع المشتري (الطرف الثاني)',
      'ختم المعرض',
    ]);
  });

  it('translates only the toolbar and wires its buttons', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 5, 1, 12, 0));
    await render({ data: contract() });
    expect([text('#back-btn'), text('#print-btn').trim(), text('#lang-toggle')]).toEqual([
      'Back',
      'Print',
      'العربية',
    ]);
    const sheetInEnglish = $('contract-printable').textContent;
    $('print-btn').click();
    $('back-btn').click();
    $('lang-toggle').click();
    expect(window.print).toHaveBeenCalledTimes(1);
    expect(window.print).toHaveBeenCalledWith();
    expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
    expect(window.appToggleLang).toHaveBeenCalledTimes(1);

    setLang('ar');
    await render({ data: contract() });
    expect([text('#back-btn'), text('#print-btn').trim(), text('#lang-toggle')]).toEqual([
      'رجوع',
      'طباعة',
      'English',
    ]);
    // The sheet itself stays Arabic whatever the language.
    expect($('contract-printable').textContent).toBe(sheetInEnglish);
  });
});
