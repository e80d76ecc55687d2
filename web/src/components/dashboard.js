// Dashboard: showroom line, search, the paged contract list and the row actions.
import { t, escapeText } from '../text.js';
import { isolate, textRun, valueDir, valueRun } from '../bidi.js';
import { getContractsList, searchContracts, deleteContract, getCurrentShowroom } from '../api.js';
import { openUrl } from '../opener/index.js';
import { headerHtml, titleHtml, attachHeader } from '../header.js';

const PAGE_SIZE = 20;

// The credit line's contact label, address and name are values of the build; each may be empty.
function credit() {
  const env = import.meta.env || {};
  return {
    label: env.VITE_CREDIT_LABEL || '',
    url: env.VITE_CREDIT_URL || '',
    name: env.VITE_CREDIT_NAME || '',
  };
}

// Always a multiple of PAGE_SIZE; lives only while the dashboard is shown.
let currentOffset = 0;

const ICON_PLUS =
  '<svg class="w-4 h-4" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path stroke-linecap="round" stroke-linejoin="round" stroke-width="2" d="M12 4v16m8-8H4"/></svg>';
const ICON_SEARCH =
  '<svg class="w-5 h-5 text-gray-400" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">' +
  '<circle cx="11" cy="11" r="7" stroke-width="2"/>' +
  '<path stroke-linecap="round" stroke-width="2" d="M21 21l-4.35-4.35"/></svg>';
const ICON_EDIT =
  '<svg class="w-4 h-4" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path stroke-linecap="round" stroke-linejoin="round" stroke-width="2" ' +
  'd="M11 5H6a2 2 0 00-2 2v11a2 2 0 002 2h11a2 2 0 002-2v-5m-1.414-9.414a2 2 0 112.828 2.828L11.828 15H9v-2.828l8.586-8.586z"/></svg>';
const ICON_DELETE =
  '<svg class="w-4 h-4" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path stroke-linecap="round" stroke-linejoin="round" stroke-width="2" ' +
  'd="M19 7l-.867 12.142A2 2 0 0116.138 21H7.862a2 2 0 01-1.995-1.858L5 7m5 4v6m4-6v6m1-10V4a1 1 0 00-1-1h-4a1 1 0 00-1 1v3M4 7h16"/></svg>';

function emptyListHtml() {
  return `<div class="text-center py-12 text-gray-500">${textRun(t('dashboard.no_contracts'))}</div>`;
}

// A build without any credit value shows no credit line at all.
function creditLineHtml() {
  const { label, url, name } = credit();
  if (!label && !url && !name) return '';
  return `<div class="mt-6 text-center text-xs text-gray-400">
      <button type="button" id="credit-link" class="hover:text-primary-600 transition-colors underline bg-transparent border-none cursor-pointer p-0">${valueRun(label)}</button>
      <span class="mx-2">—</span>
      <span>${valueRun(name)}</span>
    </div>`;
}

function screenHtml() {
  return `<div class="min-h-screen bg-gray-50">
  ${headerHtml({
    widthCls: 'max-w-7xl',
    start: [
      '<img src="/logo.svg" alt="Dovrel" class="w-9 h-9">',
      `<div>
          ${titleHtml('dashboard.title')}
          <p id="showroom-info" class="text-xs text-gray-500"></p>
        </div>`,
    ],
    end: [
      `<button type="button" id="new-contract-btn" class="btn-primary text-sm flex items-center gap-2">${ICON_PLUS}${textRun(t('dashboard.new_contract'))}</button>`,
    ],
  })}
  <main class="max-w-7xl mx-auto p-6">
    <div class="card mb-6">
      <div class="flex items-center gap-3">
        ${ICON_SEARCH}
        <input type="text" id="search-input" class="form-input flex-1" placeholder="${t('dashboard.search_placeholder')}">
      </div>
    </div>
    <div class="card">
      <div class="flex items-center justify-between mb-4">
        <h2 class="section-title border-0 pb-0 mb-0">${textRun(t('dashboard.recent_contracts'))}</h2>
        <span id="contracts-count" class="text-sm text-gray-500"></span>
      </div>
      <div id="contracts-list" class="overflow-x-auto">${emptyListHtml()}</div>
      <div id="pagination" class="flex items-center justify-between mt-4 pt-4 border-t border-gray-200 hidden">
        <button type="button" id="prev-page" class="btn-secondary text-sm">${textRun(t('contract_history.back'))}</button>
        <span id="page-info" class="text-sm text-gray-500"></span>
        <button type="button" id="next-page" class="btn-secondary text-sm">${textRun(t('pagination.next'))}</button>
      </div>
    </div>
    ${creditLineHtml()}
  </main>
</div>`;
}

// Text of a row's amount: the webview's default number formatting, then the currency.
function amountText(value) {
  const n = Number(value ?? 0);
  return `${(Number.isFinite(n) ? n : 0).toLocaleString()} ${t('currency')}`;
}

// The stored date text with its day and its time each kept whole: the cell may wrap between
// them, never inside either.
function dateHtml(value) {
  const text = escapeText(value);
  if (!text) return '';
  const parts = text.split(' ').map((part) => `<span class="whitespace-nowrap">${part}</span>`);
  return isolate(parts.join(' '), valueDir(value));
}

// The names are the only cells that wrap, so they take what the one-line cells leave; a word
// longer than that (a Latin name, a compound Arabic name written as one word) breaks inside
// rather than push the row's buttons out of the list.
function rowHtml(c) {
  const id = escapeText(c.id);
  return `<tr class="table-row">
  <td class="px-4 py-3 font-medium whitespace-nowrap">${escapeText(c.serial_number)}</td>
  <td class="px-4 py-3 font-mono text-xs" dir="ltr">${escapeText(c.vehicle_chassis_no)}</td>
  <td class="px-4 py-3 wrap-anywhere">${valueRun(c.seller_name)}</td>
  <td class="px-4 py-3 wrap-anywhere">${valueRun(c.buyer_name)}</td>
  <td class="px-4 py-3 text-xs text-gray-500">${dateHtml(c.created_at)}</td>
  <td class="px-4 py-3 font-medium whitespace-nowrap">${textRun(escapeText(amountText(c.total_amount)))}</td>
  <td class="px-3 py-3 text-center whitespace-nowrap">
    <button type="button" class="print-btn bg-primary-600 hover:bg-primary-700 text-white text-xs font-medium px-3 py-1 rounded" data-id="${id}" title="${t('dashboard.view_contract')}">${textRun(t('dashboard.view'))}</button>
  </td>
  <td class="px-3 py-3 text-center whitespace-nowrap">
    <div class="flex items-center justify-center gap-2">
      <button type="button" class="edit-btn text-gray-600 hover:text-gray-700 text-xs font-medium" data-id="${id}" title="${t('dashboard.edit')}">${ICON_EDIT}</button>
      <button type="button" class="delete-btn text-red-600 hover:text-red-700 text-xs font-medium" data-id="${id}" title="${t('dashboard.delete')}">${ICON_DELETE}</button>
    </div>
  </td>
</tr>`;
}

function tableHtml(contracts) {
  const head = [
    'contract_history.columns.serial',
    'contract_history.columns.chassis',
    'contract_history.columns.seller',
    'contract_history.columns.buyer',
    'contract_history.columns.date',
    'contract_history.columns.total',
  ]
    .map((key) => `<th class="px-4 py-3 font-medium text-start">${textRun(t(key))}</th>`)
    .join('');
  return `<table class="w-full text-sm">
  <thead><tr class="table-header">${head}<th class="px-3 py-3 font-medium text-center">${textRun(t('dashboard.view_contract'))}</th><th class="px-3 py-3 font-medium text-center">${textRun(t('dashboard.modifications'))}</th></tr></thead>
  <tbody>${contracts.map(rowHtml).join('')}</tbody>
</table>`;
}

function rowId(button) {
  return parseInt(button.getAttribute('data-id'), 10);
}

// Replaces the list area with `contracts` and shows `count` in the count label.
// Replies may arrive after another screen took over `app`; they are then dropped.
function showRows(contracts, count) {
  const list = document.getElementById('contracts-list');
  const countLabel = document.getElementById('contracts-count');
  const pagination = document.getElementById('pagination');
  if (!list || !countLabel || !pagination) return;

  countLabel.innerHTML = count > 0 ? textRun(`${count} ${t('dashboard.contracts_count')}`) : '';

  if (!Array.isArray(contracts) || contracts.length === 0) {
    list.innerHTML = emptyListHtml();
    pagination.classList.add('hidden');
    return;
  }

  list.innerHTML = tableHtml(contracts);
  list.querySelectorAll('.print-btn').forEach((btn) => {
    btn.addEventListener('click', () => window.appNavigate('contract-preview', { id: rowId(btn) }));
  });
  list.querySelectorAll('.edit-btn').forEach((btn) => {
    btn.addEventListener('click', () => window.appNavigate('contract-form', { id: rowId(btn) }));
  });
  list.querySelectorAll('.delete-btn').forEach((btn) => {
    btn.addEventListener('click', () => deleteRow(rowId(btn)));
  });

  pagination.classList.remove('hidden');
  const pageNumber = Math.floor(currentOffset / PAGE_SIZE) + 1;
  const pageCount = Math.ceil(count / PAGE_SIZE);
  document.getElementById('page-info').innerHTML = textRun(`${pageNumber} / ${pageCount}`);
  document.getElementById('prev-page').disabled = currentOffset === 0;
  document.getElementById('next-page').disabled = currentOffset + PAGE_SIZE >= count;
}

async function loadContracts() {
  try {
    const reply = await getContractsList({ offset: currentOffset, limit: PAGE_SIZE });
    showRows(reply?.contracts, reply?.total ?? 0);
  } catch (error) {
    console.error('Failed to load contracts:', error);
  }
}

async function runSearch(text) {
  const query = text.trim();
  if (query.length < 2) {
    await loadContracts();
    return;
  }
  try {
    const reply = await searchContracts(query);
    const contracts = Array.isArray(reply?.contracts) ? reply.contracts : [];
    showRows(contracts, contracts.length);
    document.getElementById('pagination')?.classList.add('hidden');
  } catch (error) {
    console.error('Search failed:', error);
  }
}

async function deleteRow(id) {
  // The dialog service answers the page's confirmation asynchronously.
  const yes = await window.confirm(t('dashboard.delete_confirm'));
  if (!yes) return;
  try {
    await deleteContract(id);
  } catch (error) {
    console.error('Delete failed:', error);
    return;
  }
  await loadContracts();
}

async function fillShowroomLine() {
  try {
    const showroom = await getCurrentShowroom();
    const line = document.getElementById('showroom-info');
    if (line && showroom && showroom.name) {
      // The name and the address are values of their own inside the line's text.
      line.innerHTML = textRun(
        `${t('showroom.name_label')}: ${valueRun(showroom.name)} | ` +
          `${t('showroom.address_label')}: ${valueRun(showroom.address)}`,
      );
    }
  } catch (error) {
    console.error('Failed to load showroom info:', error);
  }
}

export async function render() {
  currentOffset = 0;
  const app = document.getElementById('app');
  app.innerHTML = screenHtml();

  attachHeader();
  document
    .getElementById('new-contract-btn')
    .addEventListener('click', () => window.appNavigate('contract-form'));
  const search = document.getElementById('search-input');
  search.addEventListener('input', () => runSearch(search.value));
  document.getElementById('credit-link')?.addEventListener('click', () => {
    const { url } = credit();
    if (url) openUrl(url);
  });
  document.getElementById('prev-page').addEventListener('click', () => {
    currentOffset = Math.max(0, currentOffset - PAGE_SIZE);
    loadContracts();
  });
  document.getElementById('next-page').addEventListener('click', () => {
    currentOffset += PAGE_SIZE;
    loadContracts();
  });

  await fillShowroomLine();
  await loadContracts();
}
