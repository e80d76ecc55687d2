export function helper() { return "loaded"; }
