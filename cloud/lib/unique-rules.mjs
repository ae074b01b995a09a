// What names one live row of a tenant besides its key ("local_id"): a unit's name (in any ASCII
// letter case, as a till compares names), one conversion per product and unit, one price per
// branch and item, one recipe per item, one component per recipe and material. A till keeps each
// of these rules on its own rows, so two tills working offline would otherwise make two cloud
// rows that no till can hold together. A unique index per rule, on live rows, refuses the second
// row whatever the path (RECORD_NOT_UNIQUE), and the till pairs its own row with the one the
// cloud holds: made at every start by schema-steps.mjs. The till keeps the same list
// (data/local/cloud_unique_rules.cpp). (A dining table's name has its own key, "unique_key",
// made by the guard.)

export const uniqueRules = [
    { collection: 'Units', fields: ['name'], folded: 'name' },
    { collection: 'ProductUnitConversions', fields: ['product', 'unit'] },
    { collection: 'BranchItemPrice', fields: ['branch', 'item'] },
    { collection: 'ProductionRecipes', fields: ['item'] },
    { collection: 'ProductionRecipeItems', fields: ['recipe', 'material_item'] },
];
