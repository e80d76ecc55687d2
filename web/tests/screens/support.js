// Helpers of the screen tests. The screens use the real `t` and `escapeText`; `setLang` is the
// real language switch, so a test picks the language the screen is drawn in.
export { setLanguage as setLang } from '../../src/text.js';

// Lets pending promise callbacks (replies, awaited confirmations) run.
export async function settle() {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

// A stored contract as the back end returns it; `over` replaces fields.
export function contract(over = {}) {
  return {
    id: 1,
    serial_number: 1,
    showroom_id: 1,
    showroom_name: 'Al Noor Cars',
    showroom_address: 'Baghdad, Karrada',
    legal_owner_name: 'Owner One',
    seller_name: 'Seller One',
    seller_id_number: 'S-100',
    seller_id_issuing_place: 'Baghdad',
    seller_phone: '07700000001',
    seller_address: 'Mansour',
    buyer_name: 'Buyer One',
    buyer_id_number: 'B-200',
    buyer_id_issuing_place: 'Basra',
    buyer_phone: '07700000002',
    buyer_address: 'Ashar',
    vehicle_registration_no: 'REG-1',
    vehicle_category: 'private',
    vehicle_type: 'Toyota',
    vehicle_model: '2020',
    vehicle_color: 'White',
    vehicle_engine_no: 'ENG-1',
    vehicle_chassis_no: 'JTDBR32E540012345',
    total_amount: 1500000,
    paid_amount: 500000,
    remaining_amount: 1000000,
    created_at: '2025-02-03 09:05:00',
    updated_at: '2025-02-03 09:05:00',
    ...over,
  };
}
