// Dictionary and the translation function `t`.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { translations } from '../src/i18n.js';

vi.mock('../src/components/dashboard.js', () => ({ render: async () => {} }));

// Every key of the pages with its Arabic and English text, in dictionary order.
const TABLE = [
  ['lang_toggle', 'English', 'العربية'],
  ['dashboard.title', 'لوحة التحكم', 'Dashboard'],
  ['dashboard.new_contract', 'عقد جديد', 'New Contract'],
  ['dashboard.recent_contracts', 'العقود الأخيرة', 'Recent Contracts'],
  ['dashboard.no_contracts', 'لا توجد عقود بعد', 'No contracts yet'],
  ['dashboard.search_placeholder', 'بحث بالشاسيه أو اسم البائع أو المشتري', 'Search by chassis, seller, or buyer name'],
  ['dashboard.edit', 'تعديل', 'Edit'],
  ['dashboard.delete', 'حذف', 'Delete'],
  ['dashboard.delete_confirm', 'هل أنت متأكد من حذف هذا العقد؟', 'Are you sure you want to delete this contract?'],
  ['dashboard.view_contract', 'عرض العقود', 'View Contract'],
  ['dashboard.modifications', 'التعديلات', 'Modifications'],
  ['dashboard.contracts_count', 'عقد', 'contracts'],
  ['dashboard.view', 'عرض', 'View'],
  ['contract_form.title', 'عقد بيع وشراء سيارة', 'Car Sales Contract'],
  ['contract_form.new_title', 'عقد جديد', 'New Contract'],
  ['contract_form.edit_title', 'تعديل العقد', 'Edit Contract'],
  ['contract_form.serial', 'التسلسلي', 'Serial No.'],
  ['contract_form.legal_owner', 'المالك القانوني', 'Legal Owner'],
  ['contract_form.legal_owner_placeholder', 'اسم المالك القانوني للسيارة', "Legal owner's full name"],
  ['contract_form.seller_info', 'بيانات البائع', 'Seller Information'],
  ['contract_form.seller_name', 'اسم البائع', 'Seller Name'],
  ['contract_form.seller_id', 'رقم البطاقة', 'ID Number'],
  ['contract_form.seller_id_place', 'جهة الإصدار', 'Issuing Place'],
  ['contract_form.seller_phone', 'رقم الهاتف', 'Phone'],
  ['contract_form.seller_address', 'العنوان', 'Address'],
  ['contract_form.buyer_info', 'بيانات المشتري', 'Buyer Information'],
  ['contract_form.buyer_name', 'اسم المشتري', 'Buyer Name'],
  ['contract_form.buyer_id', 'رقم البطاقة', 'ID Number'],
  ['contract_form.buyer_id_place', 'جهة الإصدار', 'Issuing Place'],
  ['contract_form.buyer_phone', 'رقم الهاتف', 'Phone'],
  ['contract_form.buyer_address', 'العنوان', 'Address'],
  ['contract_form.vehicle_info', 'بيانات السيارة', 'Vehicle Information'],
  ['contract_form.registration_no', 'السنوية / المنافيست', 'Registration / Manifest No.'],
  ['contract_form.category', 'الفئة', 'Category'],
  ['contract_form.categories.taxi', 'أجرة', 'Taxi'],
  ['contract_form.categories.private', 'خصوصي', 'Private'],
  ['contract_form.categories.cargo', 'حمل', 'Cargo'],
  ['contract_form.categories.motorcycle', 'دراجة', 'Motorcycle'],
  ['contract_form.categories.agricultural', 'زراعية', 'Agricultural'],
  ['contract_form.type', 'النوع', 'Type'],
  ['contract_form.model', 'الموديل', 'Model'],
  ['contract_form.color', 'اللون', 'Color'],
  ['contract_form.engine_no', 'رقم المحرك', 'Engine No.'],
  ['contract_form.chassis_no', 'رقم الشاسيه', 'Chassis No.'],
  ['contract_form.financials', 'المالية', 'Financial Details'],
  ['contract_form.total_amount', 'بدل قدره', 'Total Amount'],
  ['contract_form.paid_amount', 'المبلغ المقبوض', 'Paid Amount'],
  ['contract_form.remaining_amount', 'الباقي', 'Remaining'],
  ['contract_form.save', 'حفظ العقد', 'Save Contract'],
  ['contract_form.save_edit', 'تحديث العقد', 'Update Contract'],
  ['contract_form.cancel', 'إلغاء', 'Cancel'],
  ['contract_form.preview', 'معاينة الطباعة', 'Print Preview'],
  ['contract_form.required', 'هذا الحقل مطلوب', 'This field is required'],
  ['contract_form.invalid_amount', 'يجب أن يكون المبلغ صحيحاً', 'Amount must be a valid number'],
  ['contract_form.remaining_calculated', 'يحسب تلقائياً', 'Auto-calculated'],
  ['contract_form.quick_amounts.250', '250 د.ع', '250 IQD'],
  ['contract_form.quick_amounts.500', '500 د.ع', '500 IQD'],
  ['contract_form.quick_amounts.1000', '1,000 د.ع', '1,000 IQD'],
  ['contract_form.quick_amounts.10000', '10,000 د.ع', '10,000 IQD'],
  ['contract_form.quick_amounts.100000', '100,000 د.ع', '100,000 IQD'],
  ['contract_form.quick_amounts.1000000', '1,000,000 د.ع', '1,000,000 IQD'],
  ['contract_preview.print', 'طباعة', 'Print'],
  ['contract_preview.back', 'رجوع', 'Back'],
  ['contract_history.columns.serial', 'تسلسلي', 'Serial'],
  ['contract_history.columns.chassis', 'الشاسيه', 'Chassis'],
  ['contract_history.columns.seller', 'البائع', 'Seller'],
  ['contract_history.columns.buyer', 'المشتري', 'Buyer'],
  ['contract_history.columns.date', 'التاريخ', 'Date'],
  ['contract_history.columns.total', 'المبلغ', 'Amount'],
  ['contract_history.back', 'رجوع', 'Back'],
  ['nav.home', 'الرئيسية', 'Home'],
  ['showroom.name_label', 'المعرض', 'Showroom'],
  ['showroom.address_label', 'العنوان', 'Address'],
  ['loading', 'جاري التحميل...', 'Loading...'],
  ['currency', 'د.ع', 'IQD'],
  ['error.screen_load', 'خطأ في تحميل الشاشة', 'Screen Load Error'],
  ['error.retry', 'إعادة المحاولة', 'Retry'],
  ['pagination.next', 'التالي', 'Next'],
];

function leafKeys(group, prefix = '') {
  return Object.entries(group).flatMap(([name, value]) => {
    const key = prefix + name;
    if (typeof value === 'string') return [key];
    return leafKeys(value, `${key}.`);
  });
}

let shell;
let t; // the fresh text module that the fresh shell uses
beforeEach(async () => {
  vi.resetModules();
  document.documentElement.lang = 'ar';
  document.body.innerHTML = '<div id="app"></div>';
  shell = await import('../src/main.js');
  ({ t } = await import('../src/text.js'));
});

describe('dictionary', () => {
  it('holds the 78 keys in both halves, in the same order, and no other', () => {
    const keys = TABLE.map(([key]) => key);
    expect(keys).toHaveLength(78);
    expect(leafKeys(translations.ar)).toEqual(keys);
    expect(leafKeys(translations.en)).toEqual(keys);
  });

  it('gives every key its Arabic text, then after the toggle its English text', async () => {
    for (const [key, ar] of TABLE) expect(t(key), key).toBe(ar);
    await shell.appToggleLang();
    for (const [key, , en] of TABLE) expect(t(key), key).toBe(en);
  });

  it('keeps every leaf a plain text without markup or placeholders', () => {
    for (const half of [translations.ar, translations.en]) {
      for (const key of leafKeys(half)) {
        const text = key.split('.').reduce((group, part) => group[part], half);
        expect(text, key).not.toMatch(/[<>{}]|\$\{/);
        expect(text.length, key).toBeGreaterThan(0);
      }
    }
  });
});

describe('t', () => {
  it.each([
    'dashboard.missing',
    'missing',
    'dashboard.title.more',
    'dashboard.title.length',
    'lang_toggle.0',
    'contract_form.quick_amounts.2000',
    'contract_form.categories.constructor',
    'toString',
    '__proto__.x',
    '',
    'dashboard..title',
  ])('gives %j unchanged when it leads to no text', (key) => {
    expect(t(key)).toBe(key);
  });

  it('has no fallback to the other language', async () => {
    await shell.appToggleLang();
    expect(t('dashboard.title')).toBe('Dashboard');
    expect(t('dashboard.title.en')).toBe('dashboard.title.en');
  });
});
