// Printable contract: one Arabic A4 sheet with a toolbar that never prints.
// The sheet's texts are fixed Arabic in either language; only the toolbar is translated.
import { t, escapeText } from '../text.js';
import { sheetRun, textRun } from '../bidi.js';
import { getContract } from '../api.js';
import { headerHtml, attachHeader } from '../header.js';
import { VEHICLE_CATEGORIES } from '../vehicle-categories.js';

// The sheet's Arabic category names by value, in the order of its categories note.
const CATEGORY_NAMES = new Map(VEHICLE_CATEGORIES.map((category) => [category.value, category.ar]));

const CONDITIONS = [
  'يُعتبر هذا العقد ضمان للطرفين، ويمنع استعماله في معاملات المرور وتحويل الملكية.',
  'إن دور المعرض ينحصر بالتوفيق بين البائع والمشتري يقصد موافقة الطرف الأول على قبول البيع وموافقة الطرف الثاني على قبول الشراء.',
  'الطرفان متعارفان ومتفقان خارج المكتب وأن المكتب غير مسؤول عن الإنكار، ومبلغ الطرفان عن معرفة دار كل منهما.',
  'قبلت السيارة عن كل عيب وأن المكتب غير مسؤول بتاتاً بعد التوقيع على هذا العقد.',
  'الطرف الأول مسؤول عن دفع كافة الغرامات المرورية والكمركية والغرامات الأخرى قبل تاريخ البيع.',
  'إذا نكل أحد الطرفين يدفع الطرف الناكل تضمينات قدرها (20%) ويتحمل الدلالية المدفوعة.',
  'يُعتبر هذا الوصل ملغي بعد تنظيم العقد.',
];

// Sub-clauses of the third clause.
const SUB_CONDITIONS = [
  'على كل طرف يتحمل الضريبة المتعلقة عليه.',
  'على البائع والمشتري تسجيل السيارة حسب قوانين المرور.',
];

// Label, seller field, buyer field, and 'ltr' for the values the form writes left to right;
// the others run in the direction of their first letter.
const PARTY_ROWS = [
  ['الاسم:', 'seller_name', 'buyer_name'],
  ['رقم البطاقة:', 'seller_id_number', 'buyer_id_number', 'ltr'],
  ['جهة الإصدار:', 'seller_id_issuing_place', 'buyer_id_issuing_place'],
  ['الهاتف:', 'seller_phone', 'buyer_phone', 'ltr'],
  ['العنوان:', 'seller_address', 'buyer_address'],
];

const ICON_PRINTER =
  '<svg class="w-4 h-4" fill="none" stroke="currentColor" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path stroke-linecap="round" stroke-linejoin="round" stroke-width="2" ' +
  'd="M17 17h2a2 2 0 002-2v-4a2 2 0 00-2-2H5a2 2 0 00-2 2v4a2 2 0 002 2h2m2 4h6a2 2 0 002-2v-4a2 2 0 00-2-2H9a2 2 0 00-2 2v4a2 2 0 002 2zm8-12V5a2 2 0 00-2-2H9a2 2 0 00-2 2v4h10z"/></svg>';

function pad2(n) {
  return String(n).padStart(2, '0');
}

function categoryName(value) {
  if (!value) return '';
  return CATEGORY_NAMES.has(value) ? CATEGORY_NAMES.get(value) : String(value);
}

function amountText(value) {
  if (value === undefined || value === null || value === '') return '---';
  return `${Number(value).toLocaleString('ar-IQ')} د.ع`;
}

// One label/value pair of a detail line: `run` is the value's run, `cls` adds classes to it.
function pairHtml(label, run, cls = '') {
  const valueCls = cls ? `contract-detail-value ${cls}` : 'contract-detail-value';
  return `<span class="contract-detail-label">${label}</span> <span class="${valueCls}">${run}</span>`;
}

function detailLineHtml(pairs) {
  return `<div class="contract-detail-line">${pairs.join('<span class="contract-detail-sep">|</span>')}</div>`;
}

function partiesHtml(c) {
  const cell = (label, value, dir) =>
    `<td class="contract-parties-td"><span class="contract-detail-label">${label}</span> ${sheetRun(value, dir)}</td>`;
  const rows = PARTY_ROWS.map(
    ([label, seller, buyer, dir]) =>
      `<tr>${cell(label, c[seller], dir)}${cell(label, c[buyer], dir)}</tr>`,
  ).join('');
  return `<table class="contract-parties-table">
  <thead><tr><th class="contract-parties-th">البائع (الطرف الأول)</th><th class="contract-parties-th">المشتري (الطرف الثاني)</th></tr></thead>
  <tbody>${rows}</tbody>
</table>`;
}

function conditionsHtml() {
  const items = CONDITIONS.map((text, i) => {
    const sub =
      i === 2
        ? `<ol class="contract-conditions-sub">${SUB_CONDITIONS.map((s) => `<li>${s}</li>`).join('')}</ol>`
        : '';
    return `<li>${text}${sub}</li>`;
  }).join('');
  return `<div class="contract-conditions">
  <div class="contract-conditions-title">الشروط والأحكام القانونية:</div>
  <ol class="contract-conditions-list">${items}</ol>
</div>`;
}

function categoriesNoteHtml(current) {
  const items = [...CATEGORY_NAMES]
    .map(([value, name]) => {
      const cls = value === current ? 'contract-category-item active' : 'contract-category-item';
      return `<span class="${cls}">${name}</span>`;
    })
    .join('<span class="contract-category-sep">،</span>');
  return `<div class="contract-categories-note"><strong>فئات المركبات:</strong> ${items}</div>`;
}

function signaturesHtml() {
  const cell = (caption) =>
    `<td class="contract-sig-cell"><div class="contract-sig-space"></div><div class="contract-sig-line"></div><div class="contract-sig-label">${caption}</div></td>`;
  return `<table class="contract-signatures-table"><tbody><tr>${cell('توقيع البائع (الطرف الأول)')}${cell('توقيع المشتري (الطرف الثاني)')}${cell('ختم المعرض')}</tr></tbody></table>`;
}

function screenHtml(c, now) {
  const dateText = `${now.getFullYear()}/${pad2(now.getMonth() + 1)}/${pad2(now.getDate())}`;
  const timeText = `${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
  const serialText = c.serial_number ? String(c.serial_number) : '---';
  const category = categoryName(c.vehicle_category);
  const owner = c.legal_owner_name ? sheetRun(c.legal_owner_name) : '---';

  return `<div class="min-h-screen bg-gray-200">
  ${headerHtml({
    widthCls: 'max-w-5xl',
    sticky: true,
    start: [
      `<button type="button" id="back-btn" class="btn-secondary text-sm">${textRun(t('contract_preview.back'))}</button>`,
      `<button type="button" id="print-btn" class="btn-primary text-sm flex items-center gap-2">${ICON_PRINTER}${textRun(t('contract_preview.print'))}</button>`,
    ],
  })}
  <div class="contract-page-wrap">
    <div id="contract-printable" class="contract-page">
      <div class="contract-border-outer">
        <div class="contract-border-inner">
          <p class="contract-bismillah">بسم الله الرحمن الرحيم</p>
          <table class="contract-header-table"><tbody><tr>
            <td class="contract-header-right">
              <div class="contract-header-showroom">${sheetRun(c.showroom_name)}</div>
              <div class="contract-header-address">${sheetRun(c.showroom_address)}</div>
            </td>
            <td class="contract-header-center"><div class="contract-title-main">عقد بيع وشراء سيارة</div></td>
            <td class="contract-header-left"><div class="contract-header-serial">تسلسلي العقد: <strong>${escapeText(serialText)}</strong></div></td>
          </tr></tbody></table>
          <div class="contract-section-box"><strong>المالك القانوني:</strong> ${owner}</div>
          ${partiesHtml(c)}
          ${detailLineHtml([
            pairHtml('النوع:', sheetRun(c.vehicle_type)),
            pairHtml('الموديل:', sheetRun(c.vehicle_model, 'ltr')),
            pairHtml('اللون:', sheetRun(c.vehicle_color)),
            pairHtml('الفئة:', sheetRun(category)),
          ])}
          ${detailLineHtml([
            pairHtml('السنوية / المنافيست:', sheetRun(c.vehicle_registration_no, 'ltr')),
            pairHtml('رقم المحرك:', sheetRun(c.vehicle_engine_no, 'ltr')),
            pairHtml('رقم الشاسيه:', sheetRun(c.vehicle_chassis_no, 'ltr'), 'contract-chassis'),
          ])}
          ${detailLineHtml([
            pairHtml('بدل قدره:', sheetRun(amountText(c.total_amount)), 'contract-amount'),
            pairHtml('المبلغ المقبوض:', sheetRun(amountText(c.paid_amount))),
            pairHtml('الباقي:', sheetRun(amountText(c.remaining_amount))),
          ])}
          <p class="contract-creation-text">نُظم العقد المذكور أعلاه وتُعدّ نسخة منه للبائع ونسخة للمشتري ونسخة للمعرض، وذلك بتاريخ <strong>${escapeText(dateText)}</strong> في الساعة <strong>${escapeText(timeText)}</strong>.</p>
          ${conditionsHtml()}
          ${categoriesNoteHtml(c.vehicle_category)}
          ${signaturesHtml()}
        </div>
      </div>
    </div>
  </div>
</div>`;
}

export async function render(params) {
  const p = params || {};
  let record = null;

  if (p.data) {
    record = p.data;
  } else if (p.id) {
    try {
      record = await getContract(p.id);
    } catch (error) {
      console.error('Failed to load contract:', error);
      window.appNavigate('dashboard');
      return;
    }
  }

  if (!record) {
    window.appNavigate('dashboard');
    return;
  }

  document.getElementById('app').innerHTML = screenHtml(record, new Date());

  document.getElementById('back-btn').addEventListener('click', () => window.appNavigate('dashboard'));
  document.getElementById('print-btn').addEventListener('click', () => window.print());
  attachHeader();
}
