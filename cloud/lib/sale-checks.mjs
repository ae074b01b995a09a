// What the checkout endpoint stores must make sense before anything is written: a bounded
// number of operations, values of their fields' types within bounds, and sales whose amounts
// follow from their lines the way the till computes them. A refusal is a 400 "INVALID_SALE".

import { createError } from '@directus/errors';

import { businessCollections } from '../schema/collections.mjs';

// Far above a real sale (an order, its lines, productions, materials, stock rows and a
// statement), low enough that one request holds the server's database only briefly.
export const MAX_OPERATIONS = 500;
// Whole rupiah: one trillion is beyond any sale of a small shop and far inside exact doubles.
export const MAX_MONEY = 1_000_000_000_000;
// Units of one sold line.
export const MAX_QTY = 1_000_000;
const MAX_INTEGER = 1_000_000_000_000;
const MAX_STRING = 255;
const MAX_TEXT = 10_000;

export const SaleRejectedError = createError(
    'INVALID_SALE',
    (extensions) => `The sale was refused: ${extensions.reason}`,
    400,
);

const reject = (reason) => {
    throw new SaleRejectedError({ reason });
};

const FIELD_TYPES = new Map(
    businessCollections.map((c) => [c.collection, new Map(c.fields.map((f) => [f.field, f.type]))]),
);

// Fields of a sale that are never negative, and quantities that are at least one.
const NON_NEGATIVE = {
    Orders: [
        'subtotal', 'discount_amount', 'additional_cost_amount', 'tax_amount',
        'service_charge_amount', 'total', 'payment_amount', 'loyalty_discount_amount',
    ],
    OrderItems: ['price', 'cost', 'subtotal', 'total_cost'],
    Productions: ['total_cost', 'unit_cost', 'previous_cost'],
    ProductionMaterials: ['unit_cost', 'total_cost'],
    AccountStatements: ['amount'],
};
const POSITIVE_QTY = {
    OrderItems: ['qty'],
    Productions: ['qty'],
};
// Material use may be large (grams of many units) but is never negative.
const NON_NEGATIVE_QTY = {
    ProductionMaterials: ['qty'],
};
const PERCENTAGES = {
    Orders: [
        'discount_percentage', 'additional_cost_percentage', 'tax_percentage',
        'service_charge_percentage',
    ],
};

const listed = (table, collection, field) => table[collection]?.includes(field) ?? false;
const isBlank = (v) => v === undefined || v === null;

function checkValue(where, collection, field, type, value) {
    const name = `${where}: "${field}"`;
    switch (type) {
        case 'string':
        case 'text':
            if (typeof value !== 'string') reject(`${name} must be a text`);
            if (value.length > (type === 'text' ? MAX_TEXT : MAX_STRING))
                reject(`${name} is too long`);
            return;
        case 'uuid': {
            const isKey = typeof value === 'string' && value.length <= MAX_STRING;
            if (!isKey && !Number.isSafeInteger(value)) reject(`${name} must name a record`);
            return;
        }
        case 'boolean':
            if (value !== true && value !== false && value !== 0 && value !== 1)
                reject(`${name} must be true or false`);
            return;
        case 'timestamp':
            if (typeof value !== 'string' || Number.isNaN(Date.parse(value)))
                reject(`${name} must be a time`);
            return;
        case 'float':
            if (typeof value !== 'number' || !Number.isFinite(value) || Math.abs(value) > MAX_MONEY)
                reject(`${name} must be a number within bounds`);
            return;
        case 'bigInteger':
            if (!Number.isSafeInteger(value) || Math.abs(value) > MAX_MONEY)
                reject(`${name} must be whole rupiah within bounds`);
            if (value < 0 && listed(NON_NEGATIVE, collection, field))
                reject(`${name} cannot be negative`);
            return;
        case 'integer':
            if (!Number.isSafeInteger(value)) reject(`${name} must be a whole number`);
            if (listed(POSITIVE_QTY, collection, field) && (value < 1 || value > MAX_QTY))
                reject(`${name} must be a whole number from 1 to ${MAX_QTY}`);
            if (listed(PERCENTAGES, collection, field) && (value < 0 || value > 100))
                reject(`${name} must be a percentage from 0 to 100`);
            if (listed(NON_NEGATIVE_QTY, collection, field) && value < 0)
                reject(`${name} cannot be negative`);
            if (Math.abs(value) > MAX_INTEGER) reject(`${name} is out of bounds`);
            return;
        default:
    }
}

// Refuses at once a body with more operations than a sale can have.
export function checkOperationCount(operations) {
    if (Array.isArray(operations) && operations.length > MAX_OPERATIONS)
        reject(`a checkout holds at most ${MAX_OPERATIONS} operations`);
}

// Each known field of a payload holds a value of its type, within bounds; null clears it.
export function checkPayload(where, collection, payload) {
    const types = FIELD_TYPES.get(collection);
    if (!types) return;
    for (const [field, value] of Object.entries(payload)) {
        const type = types.get(field);
        if (type && !isBlank(value)) checkValue(where, collection, field, type, value);
    }
}

// round(value × percent / 100), halves away from zero, as the till rounds.
const percentOf = (base, percent) => {
    const exact = (base * percent) / 100;
    return Math.sign(exact) * Math.round(Math.abs(exact));
};

function adjustment(order, type, percentField, amountField) {
    const amount = order[amountField] ?? 0;
    if (type === 'percentage') return percentOf(order.subtotal, order[percentField] ?? 0);
    if (type === 'amount') return amount;
    return 0;
}

// The amounts of one order row agree with each other: the discount, extra cost, service charge
// and tax on its subtotal, and the total they make.
function checkOrderAmounts(where, order) {
    const discountType = order.discount_type ?? null;
    const additionalType = order.additional_cost_type ?? null;
    const discount = adjustment(order, discountType, 'discount_percentage', 'discount_amount');
    const additional = adjustment(
        order,
        additionalType,
        'additional_cost_percentage',
        'additional_cost_amount',
    );
    if ((order.discount_amount ?? 0) !== discount)
        reject(`${where}: "discount_amount" does not follow from the subtotal`);
    if ((order.additional_cost_amount ?? 0) !== additional)
        reject(`${where}: "additional_cost_amount" does not follow from the subtotal`);
    const redeemed = order.loyalty_discount_amount ?? 0;
    const base = Math.max(0, order.subtotal - discount - redeemed + additional);
    const service = percentOf(base, order.service_charge_percentage ?? 0);
    const tax = percentOf(base + service, order.tax_percentage ?? 0);
    if ((order.service_charge_amount ?? 0) !== service)
        reject(`${where}: "service_charge_amount" does not follow from the subtotal`);
    if ((order.tax_amount ?? 0) !== tax)
        reject(`${where}: "tax_amount" does not follow from the subtotal`);
    if (order.total !== base + service + tax)
        reject(`${where}: "total" does not follow from the lines and charges`);
}

// The sales of one checkout agree with their lines: each line's subtotal is price × qty, and an
// order sent with its lines has the sum of them as its subtotal and a total that follows from
// it. An order sent alone (a held order, or an older sale moved to the cloud), or with a line
// that carries no amount, has nothing here to agree with and keeps the bounds of checkPayload.
// Call after checkPayload, so every amount is a bounded whole number.
export function checkSaleTotals(operations) {
    const lineSums = new Map(); // order key -> sum of its lines in this checkout, null if unknown
    for (const { where, collection, op, payload } of operations) {
        if (collection !== 'OrderItems' || op !== 'create') continue;
        const { price, qty, subtotal, cost, total_cost: totalCost } = payload;
        let amount = isBlank(subtotal) ? null : subtotal;
        if (!isBlank(price) && !isBlank(qty)) {
            if (price * qty > MAX_MONEY) reject(`${where}: the line is too large`);
            if (amount !== null && amount !== price * qty)
                reject(`${where}: "subtotal" is not price × qty`);
            amount = price * qty;
        }
        if (!isBlank(cost) && !isBlank(qty) && !isBlank(totalCost) && totalCost !== cost * qty)
            reject(`${where}: "total_cost" is not cost × qty`);
        if (isBlank(payload.orders)) continue;
        const key = String(payload.orders);
        const sum = lineSums.has(key) ? lineSums.get(key) : 0;
        lineSums.set(key, sum === null || amount === null ? null : sum + amount);
    }
    for (const { where, collection, localPk, payload } of operations) {
        if (collection !== 'Orders') continue;
        const keys = [localPk, payload.local_id].filter((k) => !isBlank(k)).map(String);
        const sums = keys.filter((k) => lineSums.has(k)).map((k) => lineSums.get(k));
        if (sums.length === 0 || sums[0] === null) continue;
        if (!isBlank(payload.subtotal) && payload.subtotal !== sums[0])
            reject(`${where}: "subtotal" is not the sum of the order's lines`);
        if (!isBlank(payload.total)) checkOrderAmounts(where, { ...payload, subtotal: sums[0] });
    }
}
