// The vehicle categories of the contract record: each value with its Arabic and English names
// and its place in the form's choice. The list is in the order of the printed sheet's note and
// of the dictionary; the printed sheet shows the Arabic name in either language.
export const VEHICLE_CATEGORIES = [
  { value: 'taxi', ar: 'أجرة', en: 'Taxi', formPlace: 2 },
  { value: 'private', ar: 'خصوصي', en: 'Private', formPlace: 1 },
  { value: 'cargo', ar: 'حمل', en: 'Cargo', formPlace: 3 },
  { value: 'motorcycle', ar: 'دراجة', en: 'Motorcycle', formPlace: 4 },
  { value: 'agricultural', ar: 'زراعية', en: 'Agricultural', formPlace: 5 },
];
