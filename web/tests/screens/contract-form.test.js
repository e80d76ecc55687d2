// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

vi.mock('../../src/api.js', () => ({
  getContract: vi.fn(),
  getNextSerial: vi.fn(),
  createContract: vi.fn(),
  updateContract: vi.fn(),
}));

import * as api from '../../src/api.js';
import { render } from '../../src/components/contract-form.js';
import { contract, settle, setLang } from './support.js';

const $ = (id) => document.getElementById(id);

// Input id, record field and English label of the 17 fields that validation checks, in order.
const REQUIRED = [
  ['seller-name', 'seller_name', 'Seller Name'],
  ['seller-id', 'seller_id_number', 'ID Number'],
  ['seller-id-place', 'seller_id_issuing_place', 'Issuing Place'],
  ['seller-phone', 'seller_phone', 'Phone'],
  ['seller-address', 'seller_address', 'Address'],
  ['buyer-name', 'buyer_name', 'Buyer Name'],
  ['buyer-id', 'buyer_id_number', 'ID Number'],
  ['buyer-id-place', 'buyer_id_issuing_place', 'Issuing Place'],
  ['buyer-phone', 'buyer_phone', 'Phone'],
  ['buyer-address', 'buyer_address', 'Address'],
  ['vehicle-registration', 'vehicle_registration_no', 'Registration / Manifest No.'],
  ['vehicle-category', 'vehicle_category', 'Category'],
  ['vehicle-type', 'vehicle_type', 'Type'],
  ['vehicle-model', 'vehicle_model', 'Model'],
  ['vehicle-color', 'vehicle_color', 'Color'],
  ['vehicle-engine', 'vehicle_engine_no', 'Engine No.'],
  ['vehicle-chassis', 'vehicle_chassis_no', 'Chassis No.'],
];

const RECORD_FIELDS = [
  'legal_owner_name',
  'seller_name',
  'seller_id_number',
  'seller_id_issuing_place',
  'seller_phone',
  'seller_address',
  'buyer_name',
  'buyer_id_number',
  'buyer_id_issuing_place',
  'buyer_phone',
  'buyer_address',
  'vehicle_registration_no',
  'vehicle_category',
  'vehicle_type',
  'vehicle_model',
  'vehicle_color',
  'vehicle_engine_no',
  'vehicle_chassis_no',
  'total_amount',
  'paid_amount',
  'remaining_amount',
];

function set(id, value) {
  $(id).value = value;
  $(id).dispatchEvent(new Event('input'));
}

// Fills every input of a valid new contract.
function fillValid() {
  set('legal-owner', 'Owner');
  for (const [id] of REQUIRED) if (id !== 'vehicle-category') set(id, `v-${id}`);
  $('vehicle-category').value = 'taxi';
  set('total-amount', '1000');
  set('paid-amount', '400');
}

// The form's own submission, as after the webview's constraint validation passed.
async function submit() {
  const event = new Event('submit', { cancelable: true });
  $('contract-form').dispatchEvent(event);
  await settle();
  return event;
}

const errorBox = () => $('form-error');
const errorShown = () => !errorBox().classList.contains('hidden');

beforeEach(() => {
  setLang('en');
  document.body.innerHTML = '<div id="app"></div>';
  vi.resetAllMocks();
  api.getNextSerial.mockResolvedValue(7);
  api.createContract.mockImplementation(async (record) => contract({ ...record, id: 31 }));
  api.updateContract.mockImplementation(async (record) => contract({ ...record }));
  window.appNavigate = vi.fn();
  window.appToggleLang = vi.fn();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('new contract form', () => {
  it('shows an empty form with the next serial and no preview button', async () => {
    await render({});
    expect(api.getContract).not.toHaveBeenCalled();
    expect(document.querySelector('h1').textContent).toBe('New Contract');
    expect(document.querySelector('.card span').textContent).toBe('Serial No.: 7');
    expect($('preview-btn')).toBeNull();
    expect($('contract-id').value).toBe('');
    expect($('vehicle-category').value).toBe('');
    expect($('vehicle-category').options[0].textContent).toBe('--');
    expect([...$('vehicle-category').options].map((o) => o.value)).toEqual([
      '',
      'private',
      'taxi',
      'cargo',
      'motorcycle',
      'agricultural',
    ]);
    expect($('remaining-amount').value).toBe('0.00');
    expect(document.querySelector('button[type="submit"]').textContent).toBe('Save Contract');
    // Only the save button submits.
    expect(document.querySelectorAll('button:not([type="button"])')).toHaveLength(1);
  });

  it('marks the 19 required inputs for the webview and labels them with " *"', async () => {
    await render();
    const required = [...document.querySelectorAll('[required]')].map((e) => e.id);
    expect(required).toEqual([...REQUIRED.map(([id]) => id), 'total-amount', 'paid-amount']);
    expect(document.querySelector('label[for="seller-name"]').textContent).toBe('Seller Name *');
    expect(document.querySelector('label[for="remaining-amount"]').textContent).toBe('Remaining');
    expect($('legal-owner').required).toBe(false);
  });

  it.each([{}, { id: 0 }, { id: NaN }, { id: '5' }, undefined])(
    'stays in new mode for parameters %j',
    async (params) => {
      await render(params);
      expect(api.getContract).not.toHaveBeenCalled();
      expect(api.getNextSerial).toHaveBeenCalledTimes(1);
    },
  );

  it('fails the render when the next serial cannot be fetched', async () => {
    api.getNextSerial.mockRejectedValue('No showroom registered.');
    await expect(render({})).rejects.toBe('No showroom registered.');
    expect($('contract-form')).toBeNull();
  });

  it('sends the 21 fields in order, trimmed, and returns to the dashboard', async () => {
    await render({});
    fillValid();
    set('seller-name', '  Ali  ');
    const event = await submit();
    expect(event.defaultPrevented).toBe(true);
    expect(api.createContract).toHaveBeenCalledTimes(1);
    const record = api.createContract.mock.calls[0][0];
    expect(Object.keys(record)).toEqual(RECORD_FIELDS);
    expect(record.seller_name).toBe('Ali');
    expect(record.vehicle_category).toBe('taxi');
    expect(record).toMatchObject({ total_amount: 1000, paid_amount: 400, remaining_amount: 600 });
    expect(api.updateContract).not.toHaveBeenCalled();
    expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
  });

  it('lets the legal owner stay empty', async () => {
    await render({});
    fillValid();
    set('legal-owner', '');
    await submit();
    expect(api.createContract.mock.calls[0][0].legal_owner_name).toBe('');
  });

  it('wires the language and both cancel buttons', async () => {
    await render({});
    $('lang-toggle').click();
    $('back-btn').click();
    $('cancel-btn').click();
    expect(window.appToggleLang).toHaveBeenCalledTimes(1);
    expect(window.appNavigate.mock.calls).toEqual([['dashboard'], ['dashboard']]);
  });
});

describe('reading amounts', () => {
  it.each([
    ['1,500,000', 1500000],
    ['250.50 IQD', 250.5],
    ['1.500.000', 1.5],
    ['12-3', 12],
    ['-40', -40],
    ['', 0],
    ['abc', 0],
    ['١٢٣', 0],
    ['5٠0', 50],
    ['.5', 0.5],
    ['0.00', 0],
  ])('reads %j as %d', async (text, expected) => {
    await render({});
    fillValid();
    set('paid-amount', text);
    await submit();
    expect(api.createContract.mock.calls[0][0].paid_amount).toBe(expected);
  });

  it.each([[''], ['0'], ['0.00'], ['letters'], ['-5']])(
    'refuses a total of %j with the invalid-amount text',
    async (text) => {
      await render({});
      fillValid();
      set('total-amount', text);
      await submit();
      expect(api.createContract).not.toHaveBeenCalled();
      expect(errorBox().textContent).toBe('Amount must be a valid number');
      expect(errorShown()).toBe(true);
    },
  );
});

describe('remaining amount and quick amounts', () => {
  // From 1e21 up toFixed writes "1e+21", which would read back as 121.
  it.each([
    ['1,500', '500', '1000.00', 1000],
    ['1500', '', '1500.00', 1500],
    ['100', '250', '0.00', 0],
    ['0.5', '0.25', '0.25', 0.25],
    ['1000000000000000000000', '', '1000000000000000000000.00', 1e21],
    ['15000000000000000000000', '1', '15000000000000000000000.00', 1.5e22],
    ['2000000000000000000000', '1000000000000000000000', '1000000000000000000000.00', 1e21],
    ['0.3', '0.1', '0.20', 0.2],
    ['1234.5', '0.25', '1234.25', 1234.25],
  ])('total %j minus paid %j shows %j and saves it as %j', async (total, paid, shown, saved) => {
    await render({});
    fillValid();
    set('total-amount', total);
    set('paid-amount', paid);
    expect($('remaining-amount').value).toBe(shown);
    await submit();
    expect(api.createContract.mock.calls[0][0].remaining_amount).toBe(saved);
  });

  // Button 1 adds 250, button 6 adds 1,000,000; near 1e22 one step of the number is 2^21.
  it.each([
    ['999999999999999000000', 6, '1000000000000000000000.00', 1e21],
    ['15000000000000000000000', 1, '15000000000000000000000.00', 1.5e22],
    ['0.5', 1, '250.50', 250.5],
    ['-0.75', 1, '249.25', 249.25],
  ])('a quick amount on %j (button %j) writes %j, read back as %j', async (start, button, shown, read) => {
    await render({});
    fillValid();
    set('total-amount', start);
    $('total-quick-amounts').querySelectorAll('button')[button].click();
    expect($('total-amount').value).toBe(shown);
    await submit();
    expect(api.createContract.mock.calls[0][0].total_amount).toBe(read);
  });

  it('sends a remaining amount of 0 when more was paid than the total', async () => {
    await render({});
    fillValid();
    set('paid-amount', '5000');
    await submit();
    expect(api.createContract.mock.calls[0][0]).toMatchObject({ paid_amount: 5000, remaining_amount: 0 });
  });

  it('offers a clear button and the six amounts under total and paid', async () => {
    await render({});
    for (const id of ['total-quick-amounts', 'paid-quick-amounts']) {
      const labels = [...$(id).querySelectorAll('button')].map((b) => b.textContent);
      expect(labels).toEqual([
        '0',
        '+250 IQD',
        '+500 IQD',
        '+1,000 IQD',
        '+10,000 IQD',
        '+100,000 IQD',
        '+1,000,000 IQD',
      ]);
    }
    setLang('ar');
    await render({});
    expect($('total-quick-amounts').querySelectorAll('button')[3].textContent).toBe('+1,000 د.ع');
  });

  it('adds to the target, clears it and keeps the remaining amount in step', async () => {
    await render({});
    const [clear, , , plus1000] = $('total-quick-amounts').querySelectorAll('button');
    plus1000.click();
    expect($('total-amount').value).toBe('1000.00');
    expect(document.activeElement).toBe($('total-amount'));
    plus1000.click();
    expect($('total-amount').value).toBe('2000.00');
    expect($('remaining-amount').value).toBe('2000.00');

    const paidButtons = $('paid-quick-amounts').querySelectorAll('button');
    paidButtons[1].click(); // +250
    expect($('paid-amount').value).toBe('250.00');
    expect($('remaining-amount').value).toBe('1750.00');
    expect($('total-amount').value).toBe('2000.00');

    set('total-amount', '1,000,000 IQD');
    plus1000.click();
    expect($('total-amount').value).toBe('1001000.00');
    clear.click();
    expect($('total-amount').value).toBe('0.00');
    expect($('remaining-amount').value).toBe('0.00');
  });
});

describe('validation', () => {
  it('names the first empty field in order, then the amount', async () => {
    await render({});
    fillValid();
    // Blank every checked field (blanks only count as empty after trimming).
    for (const [id] of REQUIRED) {
      if (id === 'vehicle-category') $(id).value = '';
      else set(id, '   ');
    }
    set('total-amount', '');
    for (const [id, , label] of REQUIRED) {
      await submit();
      expect(errorBox().textContent).toBe(`This field is required: ${label}`);
      if (id === 'vehicle-category') $(id).value = 'cargo';
      else set(id, 'x');
    }
    await submit();
    expect(errorBox().textContent).toBe('Amount must be a valid number');
    expect(api.createContract).not.toHaveBeenCalled();
    set('total-amount', '1');
    await submit();
    expect(api.createContract).toHaveBeenCalledTimes(1);
  });

  it('uses the Arabic texts in Arabic', async () => {
    setLang('ar');
    await render({});
    fillValid();
    set('buyer-name', '');
    await submit();
    expect(errorBox().textContent).toBe('هذا الحقل مطلوب: اسم المشتري');
  });
});

describe('edit form', () => {
  const stored = contract({
    id: 5,
    serial_number: 12,
    seller_name: `A<b>&"x'</b>`,
    vehicle_category: 'motorcycle',
    paid_amount: 0,
    remaining_amount: 999,
  });

  it('fills every input from the loaded contract and computes the remaining amount', async () => {
    api.getContract.mockResolvedValue(stored);
    await render({ id: 5 });
    expect(api.getContract).toHaveBeenCalledWith(5);
    expect(api.getNextSerial).not.toHaveBeenCalled();
    expect(document.querySelector('h1').textContent).toBe('Edit Contract');
    expect(document.querySelector('.card span').textContent).toBe('Serial No.: 12');
    expect($('contract-id').value).toBe('5');
    expect($('seller-name').value).toBe(`A<b>&"x'</b>`);
    expect($('legal-owner').value).toBe('Owner One');
    expect($('vehicle-chassis').value).toBe('JTDBR32E540012345');
    expect($('vehicle-category').value).toBe('motorcycle');
    expect($('total-amount').value).toBe('1500000');
    expect($('paid-amount').value).toBe('0');
    expect($('remaining-amount').value).toBe('1500000.00');
    expect($('preview-btn').textContent).toBe('Print Preview');
    expect(document.querySelector('button[type="submit"]').textContent).toBe('Update Contract');
    expect($('app').querySelector('b')).toBeNull();
  });

  it('keeps quotes and markup in values from breaking out of the attribute', async () => {
    const value = `" autofocus onfocus="alert(1)" x="<>&'`;
    api.getContract.mockResolvedValue(contract({ id: 5, buyer_name: value, vehicle_type: '&amp;' }));
    await render({ id: 5 });
    expect($('buyer-name').value).toBe(value);
    expect($('buyer-name').hasAttribute('onfocus')).toBe(false);
    expect($('vehicle-type').value).toBe('&amp;');
  });

  it.each([
    [1e21, '1000000000000000000000'],
    [1.5e22, '15000000000000000000000'],
    [5e-7, '0.0000005'],
    [1.25e-7, '0.000000125'],
  ])('shows the stored amount %j in plain digits and saves it back unchanged', async (amount, shown) => {
    api.getContract.mockResolvedValue(contract({ id: 5, total_amount: amount, paid_amount: amount }));
    await render({ id: 5 });
    expect($('total-amount').value).toBe(shown);
    expect($('paid-amount').value).toBe(shown);
    await submit();
    const sent = api.updateContract.mock.calls[0][0];
    expect(sent.total_amount).toBe(amount);
    expect(sent.paid_amount).toBe(amount);
  });

  it('selects "--" for a stored category outside the five', async () => {
    api.getContract.mockResolvedValue(contract({ id: 5, vehicle_category: 'sedan' }));
    await render({ id: 5 });
    expect($('vehicle-category').value).toBe('');
  });

  it('goes back to the dashboard when the contract cannot be loaded', async () => {
    $('app').innerHTML = '<p id="before">previous</p>';
    api.getContract.mockRejectedValue('Query returned no rows');
    await render({ id: 99 });
    expect(console.error).toHaveBeenCalledWith('Failed to load contract:', 'Query returned no rows');
    expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
    expect($('before')).not.toBeNull();
    expect(api.getNextSerial).not.toHaveBeenCalled();
  });

  it('draws a new form last when it overlaps an edit form that loaded first', async () => {
    let giveContract;
    let giveSerial;
    api.getContract.mockReturnValue(new Promise((resolve) => (giveContract = resolve)));
    api.getNextSerial.mockReturnValue(new Promise((resolve) => (giveSerial = resolve)));
    const edit = render({ id: 5 });
    const fresh = render({});
    giveContract(stored);
    await edit;
    expect($('contract-id').value).toBe('5');
    giveSerial(8);
    await fresh;
    expect($('contract-id').value).toBe('');
    expect($('seller-name').value).toBe('');
    expect(document.querySelector('h1').textContent).toBe('New Contract');
  });

  it('updates with the integer identifier and returns to the dashboard', async () => {
    api.getContract.mockResolvedValue(stored);
    await render({ id: 5 });
    await submit();
    const record = api.updateContract.mock.calls[0][0];
    expect(record.id).toBe(5);
    expect(Object.keys(record)).toEqual([...RECORD_FIELDS, 'id']);
    expect(record).toMatchObject({ seller_name: `A<b>&"x'</b>`, paid_amount: 0, remaining_amount: 1500000 });
    expect(api.createContract).not.toHaveBeenCalled();
    expect(window.appNavigate).toHaveBeenCalledWith('dashboard');
  });

  it('opens the printable contract with the stored record after a preview save', async () => {
    api.getContract.mockResolvedValue(stored);
    const saved = contract({ id: 5, serial_number: 12, showroom_name: 'Noor' });
    api.updateContract.mockResolvedValue(saved);
    await render({ id: 5 });
    $('preview-btn').click();
    await settle();
    expect(api.updateContract).toHaveBeenCalledTimes(1);
    expect(window.appNavigate).toHaveBeenCalledWith('contract-preview', { id: 5, data: saved });
  });

  it('meets only validateForm on a preview press and keeps an earlier message', async () => {
    api.getContract.mockResolvedValue(stored);
    await render({ id: 5 });
    $('vehicle-category').value = '';
    $('preview-btn').click();
    await settle();
    expect(errorBox().textContent).toBe('This field is required: Category');
    expect(api.updateContract).not.toHaveBeenCalled();

    // A preview save does not hide the message while it runs; a submission does.
    $('vehicle-category').value = 'taxi';
    let finish;
    api.updateContract.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    $('preview-btn').click();
    await settle();
    expect(errorShown()).toBe(true);
    finish(contract({ id: 5 }));
    await settle();
    await submit();
    expect(errorShown()).toBe(false);
  });
});

describe('failed saves', () => {
  it.each([
    ['Database integrity check failed. Please contact support.', 'Database integrity check failed. Please contact support.'],
    [new Error('timeout'), 'Error: timeout'],
    ['<b>bad</b> & worse', '<b>bad</b> & worse'],
  ])('shows %s as plain text and keeps the inputs', async (failure, shown) => {
    await render({});
    fillValid();
    api.createContract.mockRejectedValue(failure);
    await submit();
    expect(console.error).toHaveBeenCalledWith('Save failed:', failure);
    expect(errorBox().textContent).toBe(shown);
    expect(errorBox().querySelector('b')).toBeNull();
    expect(errorShown()).toBe(true);
    expect($('seller-name').value).toBe('v-seller-name');
    expect(window.appNavigate).not.toHaveBeenCalled();
  });
});
