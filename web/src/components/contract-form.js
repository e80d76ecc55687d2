// Contract form: enters a new contract or edits a stored one.
import { t } from '../text.js';
import { textRun, valueRun } from '../bidi.js';
import { getContract, getNextSerial, createContract, updateContract } from '../api.js';
import { headerHtml, titleHtml, attachHeader } from '../header.js';
import { VEHICLE_CATEGORIES } from '../vehicle-categories.js';

const QUICK_AMOUNTS = [250, 500, 1000, 10000, 100000, 1000000];

// The category values in the order the form offers them.
const CATEGORIES = [...VEHICLE_CATEGORIES]
  .sort((a, b) => a.formPlace - b.formPlace)
  .map((category) => category.value);

// The 18 text fields of the form record: input id and record field, in page order.
const TEXT_FIELDS = [
  ['legal-owner', 'legal_owner_name'],
  ['seller-name', 'seller_name'],
  ['seller-id', 'seller_id_number'],
  ['seller-id-place', 'seller_id_issuing_place'],
  ['seller-phone', 'seller_phone'],
  ['seller-address', 'seller_address'],
  ['buyer-name', 'buyer_name'],
  ['buyer-id', 'buyer_id_number'],
  ['buyer-id-place', 'buyer_id_issuing_place'],
  ['buyer-phone', 'buyer_phone'],
  ['buyer-address', 'buyer_address'],
  ['vehicle-registration', 'vehicle_registration_no'],
  ['vehicle-category', 'vehicle_category'],
  ['vehicle-type', 'vehicle_type'],
  ['vehicle-model', 'vehicle_model'],
  ['vehicle-color', 'vehicle_color'],
  ['vehicle-engine', 'vehicle_engine_no'],
  ['vehicle-chassis', 'vehicle_chassis_no'],
];

// Fields that must not be empty, in the order they are checked, with their label keys.
const REQUIRED_FIELDS = [
  ['seller_name', 'contract_form.seller_name'],
  ['seller_id_number', 'contract_form.seller_id'],
  ['seller_id_issuing_place', 'contract_form.seller_id_place'],
  ['seller_phone', 'contract_form.seller_phone'],
  ['seller_address', 'contract_form.seller_address'],
  ['buyer_name', 'contract_form.buyer_name'],
  ['buyer_id_number', 'contract_form.buyer_id'],
  ['buyer_id_issuing_place', 'contract_form.buyer_id_place'],
  ['buyer_phone', 'contract_form.buyer_phone'],
  ['buyer_address', 'contract_form.buyer_address'],
  ['vehicle_registration_no', 'contract_form.registration_no'],
  ['vehicle_category', 'contract_form.category'],
  ['vehicle_type', 'contract_form.type'],
  ['vehicle_model', 'contract_form.model'],
  ['vehicle_color', 'contract_form.color'],
  ['vehicle_engine_no', 'contract_form.engine_no'],
  ['vehicle_chassis_no', 'contract_form.chassis_no'],
];

const QUICK_BUTTON_BASE = 'quick-amt text-xs px-2 py-0.5 border rounded-md transition-colors';
const QUICK_CLEAR_CLASS = `${QUICK_BUTTON_BASE} bg-red-50 hover:bg-red-100 text-red-600 border-red-200`;
const QUICK_ADD_CLASS = `${QUICK_BUTTON_BASE} bg-blue-50 hover:bg-blue-100 text-blue-700 border-blue-200`;

// Held only to fill the form; cleared at the start of every render.
let loadedContract = null;

// A number in plain positional digits, never the exponent form ("1e+21", "5e-7") that
// String() gives at the extremes and `parseAmount` would misread; the digits stay the shortest
// that read back as the same number.
function numberText(n) {
  const text = String(n);
  const parts = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!parts) return text;
  const [, sign, lead, rest = '', exponent] = parts;
  const digits = lead + rest;
  // String() uses the exponent form only from 1e21 up and below 1e-6, so the point lies either
  // past every digit or before the first.
  const point = 1 + Number(exponent);
  if (point > 0) return sign + digits.padEnd(point, '0');
  return `${sign}0.${'0'.repeat(-point)}${digits}`;
}

// An amount the form computes, with exactly two decimals. toFixed(2) gives the exponent form
// from 1e21 up, which `parseAmount` would misread; every number that large is whole, so its
// plain digits and ".00" say the same.
function fixedAmountText(n) {
  return Number.isFinite(n) && Math.abs(n) >= 1e21 ? `${numberText(n)}.00` : n.toFixed(2);
}

// Escapes a value for a double-quoted attribute. The apostrophe needs no escape there.
function escapeAttr(value) {
  if (value === undefined || value === null || value === '') return '';
  return (typeof value === 'number' ? numberText(value) : String(value))
    .replace(/&/g, '&amp;')
    .replace(/"/g, '&quot;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;');
}

// Reads an amount from free text: grouping, currency words and non-ASCII digits are
// dropped, then the leading decimal number is read; nothing readable gives 0.
function parseAmount(text) {
  const kept = String(text ?? '').replace(/[^0-9.-]/g, '');
  return parseFloat(kept) || 0;
}

function inputValue(id) {
  return document.getElementById(id)?.value ?? '';
}

function updateRemaining() {
  const remaining = document.getElementById('remaining-amount');
  if (!remaining) return;
  const total = parseAmount(inputValue('total-amount'));
  const paid = parseAmount(inputValue('paid-amount'));
  remaining.value = fixedAmountText(Math.max(0, total - paid));
}

function renderQuickAmounts(container, target, amounts) {
  if (!container) return;
  const buttons = [`<button type="button" class="${QUICK_CLEAR_CLASS}" data-amount="0">0</button>`];
  for (const amount of amounts) {
    buttons.push(
      `<button type="button" class="${QUICK_ADD_CLASS}" data-amount="${amount}">${textRun(`+${t(`contract_form.quick_amounts.${amount}`)}`)}</button>`,
    );
  }
  container.innerHTML = `<div class="flex flex-wrap gap-1 mt-1.5">${buttons.join('')}</div>`;
  container.querySelectorAll('.quick-amt').forEach((button) => {
    button.addEventListener('click', () => {
      const amount = Number(button.getAttribute('data-amount'));
      target.value = amount === 0 ? '0.00' : fixedAmountText(parseAmount(target.value) + amount);
      target.focus();
      updateRemaining();
    });
  });
}

// The record sent to the back end, built afresh from the inputs.
function buildRecord() {
  const record = {};
  for (const [id, field] of TEXT_FIELDS) {
    const value = inputValue(id);
    record[field] = field === 'vehicle_category' ? value : value.trim();
  }
  record.total_amount = parseAmount(inputValue('total-amount'));
  record.paid_amount = parseAmount(inputValue('paid-amount'));
  record.remaining_amount = parseAmount(inputValue('remaining-amount'));
  return record;
}

// Returns the message that refuses the record, or null when it may be sent.
function validateForm(record) {
  for (const [field, labelKey] of REQUIRED_FIELDS) {
    if (record[field] === '') return `${t('contract_form.required')}: ${t(labelKey)}`;
  }
  if (!(record.total_amount > 0)) return t('contract_form.invalid_amount');
  return null;
}

function showError(text) {
  const box = document.getElementById('form-error');
  if (!box) return;
  // A text of the back end or of the form, drawn in its own direction (shown as text, escaped).
  box.innerHTML = valueRun(text);
  box.classList.remove('hidden');
  if (typeof box.scrollIntoView === 'function') {
    box.scrollIntoView({ behavior: 'smooth', block: 'center' });
  }
}

function hideError() {
  document.getElementById('form-error')?.classList.add('hidden');
}

async function saveContract(preview) {
  const record = buildRecord();
  const refusal = validateForm(record);
  if (refusal) {
    showError(refusal);
    return;
  }
  const idText = inputValue('contract-id');
  let stored;
  try {
    if (idText !== '') {
      record.id = parseInt(idText, 10);
      stored = await updateContract(record);
    } else {
      stored = await createContract(record);
    }
  } catch (error) {
    console.error('Save failed:', error);
    showError(String(error));
    return;
  }
  if (preview) {
    window.appNavigate('contract-preview', { id: stored.id, data: stored });
  } else {
    window.appNavigate('dashboard');
  }
}

function labelHtml(id, key, required) {
  return `<label class="form-label" for="${id}">${textRun(`${t(key)}${required ? ' *' : ''}`)}</label>`;
}

// A text-like input filled from the loaded contract. `opts`: type, ltr, extra classes.
function textInputHtml(id, field, opts = {}) {
  const value = loadedContract ? escapeAttr(loadedContract[field]) : '';
  const cls = opts.cls ? `form-input ${opts.cls}` : 'form-input';
  const dir = opts.ltr ? ' dir="ltr"' : '';
  return `<input type="${opts.type || 'text'}" id="${id}" class="${cls}"${dir} value="${value}" required>`;
}

function groupHtml(id, field, key, opts = {}) {
  const groupCls = opts.groupCls ? `form-group ${opts.groupCls}` : 'form-group';
  return `<div class="${groupCls}">${labelHtml(id, key, true)}${textInputHtml(id, field, opts)}</div>`;
}

function categoryHtml() {
  const current = loadedContract ? loadedContract.vehicle_category : '';
  const options = [`<option value="">--</option>`];
  for (const value of CATEGORIES) {
    const selected = value === current ? ' selected' : '';
    options.push(`<option value="${value}"${selected}>${t(`contract_form.categories.${value}`)}</option>`);
  }
  return `<div class="form-group">${labelHtml('vehicle-category', 'contract_form.category', true)}<select id="vehicle-category" class="form-select" required>${options.join('')}</select></div>`;
}

function amountGroupHtml(id, field, key, quickId) {
  const value = loadedContract ? escapeAttr(loadedContract[field]) : '';
  return `<div class="form-group">${labelHtml(id, key, true)}<input type="text" id="${id}" class="form-input" dir="ltr" inputmode="decimal" placeholder="0.00" value="${value}" required><div id="${quickId}"></div></div>`;
}

function formHtml(serial) {
  const edit = loadedContract !== null;
  const ownerValue = edit ? escapeAttr(loadedContract.legal_owner_name) : '';
  const idValue = edit ? escapeAttr(loadedContract.id) : '';
  const previewButton = edit
    ? `<button type="button" id="preview-btn" class="btn-secondary">${textRun(t('contract_form.preview'))}</button>`
    : '';
  return `<div class="min-h-screen bg-gray-50">
  ${headerHtml({
    widthCls: 'max-w-5xl',
    start: [titleHtml(edit ? 'contract_form.edit_title' : 'contract_form.new_title')],
    end: [`<button type="button" id="back-btn" class="btn-secondary text-sm">${textRun(t('contract_form.cancel'))}</button>`],
  })}
  <div class="max-w-5xl mx-auto p-6">
    <form id="contract-form" class="space-y-6">
      <div class="card">
        <div class="flex items-center justify-between">
          <h2 class="section-title border-0 pb-0 mb-0">${textRun(t('contract_form.title'))}</h2>
          <span class="text-sm text-gray-500">${textRun(`${t('contract_form.serial')}: ${escapeAttr(serial)}`)}</span>
        </div>
      </div>
      <div class="card">
        <h3 class="section-title">${textRun(t('contract_form.legal_owner'))}</h3>
        <input type="text" id="legal-owner" class="form-input" placeholder="${escapeAttr(t('contract_form.legal_owner_placeholder'))}" value="${ownerValue}">
      </div>
      <div class="grid grid-cols-1 md:grid-cols-2 gap-6">
        <div class="card">
          <h3 class="section-title">${textRun(t('contract_form.seller_info'))}</h3>
          <div class="space-y-3">
            ${groupHtml('seller-name', 'seller_name', 'contract_form.seller_name')}
            ${groupHtml('seller-id', 'seller_id_number', 'contract_form.seller_id', { ltr: true })}
            ${groupHtml('seller-id-place', 'seller_id_issuing_place', 'contract_form.seller_id_place')}
            ${groupHtml('seller-phone', 'seller_phone', 'contract_form.seller_phone', { type: 'tel', ltr: true })}
            ${groupHtml('seller-address', 'seller_address', 'contract_form.seller_address')}
          </div>
        </div>
        <div class="card">
          <h3 class="section-title">${textRun(t('contract_form.buyer_info'))}</h3>
          <div class="space-y-3">
            ${groupHtml('buyer-name', 'buyer_name', 'contract_form.buyer_name')}
            ${groupHtml('buyer-id', 'buyer_id_number', 'contract_form.buyer_id', { ltr: true })}
            ${groupHtml('buyer-id-place', 'buyer_id_issuing_place', 'contract_form.buyer_id_place')}
            ${groupHtml('buyer-phone', 'buyer_phone', 'contract_form.buyer_phone', { type: 'tel', ltr: true })}
            ${groupHtml('buyer-address', 'buyer_address', 'contract_form.buyer_address')}
          </div>
        </div>
      </div>
      <div class="card">
        <h3 class="section-title">${textRun(t('contract_form.vehicle_info'))}</h3>
        <div class="grid grid-cols-1 md:grid-cols-3 gap-4">
          ${groupHtml('vehicle-registration', 'vehicle_registration_no', 'contract_form.registration_no', { ltr: true })}
          ${categoryHtml()}
          ${groupHtml('vehicle-type', 'vehicle_type', 'contract_form.type')}
          ${groupHtml('vehicle-model', 'vehicle_model', 'contract_form.model', { ltr: true })}
          ${groupHtml('vehicle-color', 'vehicle_color', 'contract_form.color')}
          ${groupHtml('vehicle-engine', 'vehicle_engine_no', 'contract_form.engine_no', { ltr: true })}
          ${groupHtml('vehicle-chassis', 'vehicle_chassis_no', 'contract_form.chassis_no', { ltr: true, cls: 'font-mono', groupCls: 'md:col-span-2' })}
        </div>
      </div>
      <div class="card">
        <h3 class="section-title">${textRun(t('contract_form.financials'))}</h3>
        <div class="grid grid-cols-1 md:grid-cols-3 gap-4">
          ${amountGroupHtml('total-amount', 'total_amount', 'contract_form.total_amount', 'total-quick-amounts')}
          ${amountGroupHtml('paid-amount', 'paid_amount', 'contract_form.paid_amount', 'paid-quick-amounts')}
          <div class="form-group">
            ${labelHtml('remaining-amount', 'contract_form.remaining_amount', false)}
            <input type="text" id="remaining-amount" class="form-input bg-gray-100" dir="ltr" inputmode="decimal" readonly>
            <p class="text-xs text-gray-400">${textRun(t('contract_form.remaining_calculated'))}</p>
          </div>
        </div>
      </div>
      <div id="form-error" class="hidden bg-red-50 border border-red-200 rounded-lg p-3 text-sm text-red-700 mb-4"></div>
      <div class="flex items-center justify-between">
        <button type="button" id="cancel-btn" class="btn-secondary">${textRun(t('contract_form.cancel'))}</button>
        <div class="flex items-center gap-3">
          ${previewButton}
          <button type="submit" class="btn-primary">${textRun(t(edit ? 'contract_form.save_edit' : 'contract_form.save'))}</button>
        </div>
      </div>
      <input type="hidden" id="contract-id" value="${idValue}">
    </form>
  </div>
</div>`;
}

export async function render(params) {
  loadedContract = null;
  const id = (params || {}).id;

  // Kept local until drawing: an overlapping render must not draw with this one's contract.
  let loaded = null;
  if (typeof id === 'number' && !Number.isNaN(id) && id !== 0) {
    try {
      loaded = await getContract(id);
    } catch (error) {
      console.error('Failed to load contract:', error);
      window.appNavigate('dashboard');
      return;
    }
  }

  // A failure here is not caught: the page shell shows its screen-load error card.
  const serial = loaded ? loaded.serial_number : await getNextSerial();

  loadedContract = loaded;
  document.getElementById('app').innerHTML = formHtml(serial);

  attachHeader();
  for (const buttonId of ['back-btn', 'cancel-btn']) {
    document.getElementById(buttonId).addEventListener('click', () => window.appNavigate('dashboard'));
  }
  const total = document.getElementById('total-amount');
  const paid = document.getElementById('paid-amount');
  renderQuickAmounts(document.getElementById('total-quick-amounts'), total, QUICK_AMOUNTS);
  renderQuickAmounts(document.getElementById('paid-quick-amounts'), paid, QUICK_AMOUNTS);
  total.addEventListener('input', updateRemaining);
  paid.addEventListener('input', updateRemaining);
  document.getElementById('preview-btn')?.addEventListener('click', () => saveContract(true));
  document.getElementById('contract-form').addEventListener('submit', (event) => {
    event.preventDefault();
    hideError();
    saveContract(false);
  });

  updateRemaining();
}
