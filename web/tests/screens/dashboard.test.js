// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

vi.mock('../../src/api.js', () => ({
  getContractsList: vi.fn(),
  searchContracts: vi.fn(),
  deleteContract: vi.fn(),
  getCurrentShowroom: vi.fn(),
}));
vi.mock('../../src/opener/index.js', () => ({ openUrl: vi.fn() }));

import * as api from '../../src/api.js';
import { openUrl } from '../../src/opener/index.js';
import { render } from '../../src/components/dashboard.js';
import { contract, settle, setLang } from './support.js';

const $ = (id) => document.getElementById(id);
const rows = () => [...document.querySelectorAll('#contracts-list tbody tr')];

// A store of `count` contracts, newest first, answering list requests like the back end.
function storeOf(count, { total = count } = {}) {
  const all = Array.from({ length: count }, (_, i) =>
    contract({ id: count - i, serial_number: count - i }),
  );
  api.getContractsList.mockImplementation(async ({ offset, limit }) => ({
    contracts: all.slice(offset, offset + limit),
    total,
  }));
  return all;
}

beforeEach(() => {
  setLang('en');
  document.body.innerHTML = '<div id="app"></div>';
  vi.resetAllMocks();
  api.getCurrentShowroom.mockResolvedValue({ name: 'Al Noor Cars', address: 'Baghdad' });
  window.appNavigate = vi.fn();
  window.appToggleLang = vi.fn();
  window.confirm = vi.fn();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('dashboard list and pagination', () => {
  it('shows the empty message, an empty count and no pagination when nothing is stored', async () => {
    storeOf(0);
    await render();
    expect($('contracts-count').textContent).toBe('');
    expect($('contracts-list').textContent.trim()).toBe('No contracts yet');
    expect($('pagination').classList.contains('hidden')).toBe(true);
    expect(api.getContractsList).toHaveBeenCalledWith({ offset: 0, limit: 20 });
  });

  it.each([
    // count, page label, prev disabled, next disabled, rows
    [20, '1 / 1', true, true, 20],
    [57, '1 / 3', true, false, 20],
    [21, '1 / 2', true, false, 20],
  ])('labels the first page of %i contracts', async (count, label, prevOff, nextOff, n) => {
    storeOf(count);
    await render();
    expect($('page-info').textContent).toBe(label);
    expect($('prev-page').disabled).toBe(prevOff);
    expect($('next-page').disabled).toBe(nextOff);
    expect(rows()).toHaveLength(n);
    expect($('contracts-count').textContent).toBe(`${count} contracts`);
    expect($('pagination').classList.contains('hidden')).toBe(false);
  });

  it('pages through 57 contracts to 3 / 3 with 17 rows and back', async () => {
    storeOf(57);
    await render();
    $('next-page').click();
    await settle();
    expect($('page-info').textContent).toBe('2 / 3');
    expect($('prev-page').disabled).toBe(false);
    $('next-page').click();
    await settle();
    expect(api.getContractsList).toHaveBeenLastCalledWith({ offset: 40, limit: 20 });
    expect($('page-info').textContent).toBe('3 / 3');
    expect(rows()).toHaveLength(17);
    expect(rows()[0].cells[0].textContent).toBe('17');
    expect($('next-page').disabled).toBe(true);
    $('prev-page').click();
    await settle();
    expect(api.getContractsList).toHaveBeenLastCalledWith({ offset: 20, limit: 20 });
    expect($('page-info').textContent).toBe('2 / 3');
  });

  it('shows rows with an empty count, page label 1 / 0 and next disabled when total is 0', async () => {
    storeOf(3, { total: 0 });
    await render();
    expect(rows()).toHaveLength(3);
    expect($('contracts-count').textContent).toBe('');
    expect($('page-info').textContent).toBe('1 / 0');
    expect($('next-page').disabled).toBe(true);
    expect($('prev-page').disabled).toBe(true);
  });

  it('keeps the screen and logs when the list fails', async () => {
    api.getContractsList.mockRejectedValue('DB lock error: poisoned');
    await render();
    expect(console.error).toHaveBeenCalledWith('Failed to load contracts:', 'DB lock error: poisoned');
    expect($('contracts-list').textContent.trim()).toBe('No contracts yet');
    expect($('pagination').classList.contains('hidden')).toBe(true);
  });

  it('fills a row with serial, chassis, parties, stored date and formatted amount', async () => {
    api.getContractsList.mockResolvedValue({
      contracts: [
        contract({ id: 9, serial_number: 42, total_amount: 1234567.891 }),
        contract({ id: 8, total_amount: null }),
        contract({ id: 7, total_amount: 2000 }),
      ],
      total: 3,
    });
    await render();
    const [first, second, third] = rows();
    const cells = [...first.cells].map((c) => c.textContent.trim());
    expect(cells.slice(0, 5)).toEqual([
      '42',
      'JTDBR32E540012345',
      'Seller One',
      'Buyer One',
      '2025-02-03 09:05:00',
    ]);
    // The webview's default number formatting, not the page language's.
    expect(cells[5]).toBe(`${(1234567.891).toLocaleString()} IQD`);
    expect(second.cells[5].textContent).toBe(`${(0).toLocaleString()} IQD`);
    expect(third.cells[5].textContent).toBe(`${(2000).toLocaleString()} IQD`);
    expect(first.cells[1].getAttribute('dir')).toBe('ltr');
    expect(first.querySelector('.print-btn').textContent).toBe('View');
  });

  it('shows markup characters of record values literally', async () => {
    const nasty = `<b>A&B</b> "quoted" 'single'`;
    api.getContractsList.mockResolvedValue({
      contracts: [contract({ seller_name: nasty, buyer_name: '<img src=x>', vehicle_chassis_no: 'a&b' })],
      total: 1,
    });
    await render();
    const [row] = rows();
    expect(row.cells[2].textContent).toBe(nasty);
    expect(row.cells[3].textContent).toBe('<img src=x>');
    expect(row.cells[1].textContent).toBe('a&b');
    expect($('contracts-list').querySelector('b, img')).toBeNull();
  });

  it('uses Arabic texts in Arabic', async () => {
    setLang('ar');
    storeOf(0);
    await render();
    expect($('contracts-list').textContent.trim()).toBe('لا توجد عقود بعد');
    expect($('lang-toggle').textContent).toBe('English');
  });
});

describe('dashboard search', () => {
  async function type(text) {
    $('search-input').value = text;
    $('search-input').dispatchEvent(new Event('input'));
    await settle();
  }

  it('searches with the trimmed text from two characters on and hides the pagination', async () => {
    storeOf(57);
    api.searchContracts.mockResolvedValue({
      contracts: [contract({ id: 3 }), contract({ id: 2 })],
      total: 120,
    });
    await render();
    await type('  ab  ');
    expect(api.searchContracts).toHaveBeenCalledWith('ab');
    expect(rows()).toHaveLength(2);
    expect($('contracts-count').textContent).toBe('2 contracts');
    expect($('pagination').classList.contains('hidden')).toBe(true);
  });

  it('lists again at the reached offset when fewer than two characters remain', async () => {
    storeOf(57);
    await render();
    $('next-page').click();
    await settle();
    api.getContractsList.mockClear();
    await type(' a ');
    expect(api.searchContracts).not.toHaveBeenCalled();
    expect(api.getContractsList).toHaveBeenCalledWith({ offset: 20, limit: 20 });
    expect($('page-info').textContent).toBe('2 / 3');
  });

  it('shows the empty message when nothing matches', async () => {
    storeOf(5);
    api.searchContracts.mockResolvedValue({ contracts: [], total: 0 });
    await render();
    await type('zz');
    expect($('contracts-list').textContent.trim()).toBe('No contracts yet');
    expect($('contracts-count').textContent).toBe('');
  });

  it('logs a failed search and keeps the list', async () => {
    storeOf(5);
    api.searchContracts.mockRejectedValue(new Error('timeout'));
    await render();
    await type('abc');
    expect(console.error).toHaveBeenCalledWith('Search failed:', expect.any(Error));
    expect(rows()).toHaveLength(5);
  });
});

describe('dashboard row actions', () => {
  it('opens the preview and the form with the row identifier as a number', async () => {
    storeOf(2);
    await render();
    rows()[0].querySelector('.print-btn').click();
    rows()[1].querySelector('.edit-btn').click();
    expect(window.appNavigate).toHaveBeenCalledWith('contract-preview', { id: 2 });
    expect(window.appNavigate).toHaveBeenCalledWith('contract-form', { id: 1 });
  });

  it('sends nothing when the asynchronous question is answered no', async () => {
    storeOf(2);
    window.confirm.mockReturnValue(Promise.resolve(false));
    await render();
    rows()[0].querySelector('.delete-btn').click();
    await settle();
    expect(window.confirm).toHaveBeenCalledWith('Are you sure you want to delete this contract?');
    expect(api.deleteContract).not.toHaveBeenCalled();
  });

  it('deletes on yes and reloads the same page', async () => {
    const all = storeOf(21);
    window.confirm.mockReturnValue(Promise.resolve(true));
    api.deleteContract.mockImplementation(async (id) => {
      all.splice(
        all.findIndex((c) => c.id === id),
        1,
      );
      return null;
    });
    // The store's total follows the deletion.
    api.getContractsList.mockImplementation(async ({ offset, limit }) => ({
      contracts: all.slice(offset, offset + limit),
      total: all.length,
    }));
    await render();
    $('next-page').click();
    await settle();
    expect(rows()).toHaveLength(1);
    rows()[0].querySelector('.delete-btn').click();
    await settle();
    expect(api.deleteContract).toHaveBeenCalledWith(1);
    expect(api.getContractsList).toHaveBeenLastCalledWith({ offset: 20, limit: 20 });
    expect($('contracts-list').textContent.trim()).toBe('No contracts yet');
    expect($('pagination').classList.contains('hidden')).toBe(true);
    expect($('contracts-count').textContent).toBe('20 contracts');
  });

  it('logs a refused deletion and leaves the row', async () => {
    storeOf(1);
    window.confirm.mockReturnValue(true);
    api.deleteContract.mockRejectedValue('Database integrity check failed. Please contact support.');
    await render();
    rows()[0].querySelector('.delete-btn').click();
    await settle();
    expect(console.error).toHaveBeenCalledWith(
      'Delete failed:',
      'Database integrity check failed. Please contact support.',
    );
    expect(rows()).toHaveLength(1);
  });
});

describe('dashboard header', () => {
  it('writes the showroom line as plain text', async () => {
    storeOf(0);
    api.getCurrentShowroom.mockResolvedValue({ name: '<i>Noor</i> & Sons', address: 'Basra' });
    await render();
    expect($('showroom-info').textContent).toBe('Showroom: <i>Noor</i> & Sons | Address: Basra');
    expect($('showroom-info').querySelector('i')).toBeNull();
  });

  it.each([null, { name: '', address: 'x' }])('leaves the showroom line empty for %j', async (reply) => {
    storeOf(0);
    api.getCurrentShowroom.mockResolvedValue(reply);
    await render();
    expect($('showroom-info').textContent).toBe('');
  });

  it('logs a failed showroom lookup and still loads the list', async () => {
    storeOf(1);
    api.getCurrentShowroom.mockRejectedValue('No showroom registered.');
    await render();
    expect(console.error).toHaveBeenCalledWith('Failed to load showroom info:', 'No showroom registered.');
    expect(rows()).toHaveLength(1);
  });

  it('wires the language and new-contract buttons', async () => {
    storeOf(0);
    await render();
    $('lang-toggle').click();
    $('new-contract-btn').click();
    expect(window.appToggleLang).toHaveBeenCalledTimes(1);
    expect(window.appNavigate).toHaveBeenCalledWith('contract-form');
  });

  it('starts again on the first page at every render', async () => {
    storeOf(57);
    await render();
    $('next-page').click();
    await settle();
    await render();
    expect(api.getContractsList).toHaveBeenLastCalledWith({ offset: 0, limit: 20 });
    expect($('page-info').textContent).toBe('1 / 3');
    expect($('search-input').value).toBe('');
  });

  it('opens the credit address through the opener', async () => {
    vi.stubEnv('VITE_CREDIT_LABEL', 'Contact <us>');
    vi.stubEnv('VITE_CREDIT_URL', 'https://example.com/contact');
    vi.stubEnv('VITE_CREDIT_NAME', 'Dev & Co');
    storeOf(0);
    await render();
    const line = document.getElementById('credit-link').parentElement;
    expect(line.textContent.replace(/\s+/g, ' ').trim()).toBe('Contact <us> — Dev & Co');
    document.getElementById('credit-link').click();
    expect(openUrl).toHaveBeenCalledWith('https://example.com/contact');
  });

  it('sends nothing to the opener when the build gives no credit address', async () => {
    vi.stubEnv('VITE_CREDIT_LABEL', 'Contact');
    vi.stubEnv('VITE_CREDIT_URL', '');
    storeOf(0);
    await render();
    document.getElementById('credit-link').click();
    expect(openUrl).not.toHaveBeenCalled();
  });

  // label, address, name: the line stands as soon as one of them is given.
  it.each([
    ['', '', '', null],
    ['Contact', '', '', 'Contact —'],
    ['', 'https://example.com', '', '—'],
    ['', '', 'Dev & Co', '— Dev & Co'],
  ])('with credit values %j, %j, %j shows the credit line %j', async (label, url, name, line) => {
    vi.stubEnv('VITE_CREDIT_LABEL', label);
    vi.stubEnv('VITE_CREDIT_URL', url);
    vi.stubEnv('VITE_CREDIT_NAME', name);
    storeOf(0);
    await render();
    const last = document.querySelector('main').lastElementChild;
    if (line === null) {
      expect(document.querySelector('main').textContent).not.toContain('—');
      expect(last.querySelector('#contracts-list')).not.toBeNull();
    } else {
      expect(last.textContent.replace(/\s+/g, ' ').trim()).toBe(line);
    }
  });
});
