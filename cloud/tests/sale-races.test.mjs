// Conflicting writes of one sale sent at once: whichever lands first, what the sale stores adds
// up, and one device sale is one order. Each case runs twenty rounds.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant } from './loyalty-peer.mjs';
import { admin, skip, uniqueText } from './peer.mjs';

const ROUNDS = 20;
// A refusal is fine; a server failure or a success that breaks the sale is not.
const ANSWERS = new Set([200, 400, 403, 409]);

describe('conflicting writes of one sale at once', { skip }, () => {
    let t;
    let root;
    let branch;
    let item;
    before(async () => {
        t = await freshTenant(['owner', 'kasir']);
        root = await admin();
        branch = await root.create('Branches', { name: 'Cabang Satu', subscription: t.tenant });
        const kasir = (await t.kasir.get('/users/me?fields=id')).body.data.id;
        await t.owner.create('branch_access', { user: kasir, branch });
        const product = await t.owner.create('Products', { name: uniqueText('Kopi') });
        item = await t.owner.create('Items', { product, name: 'Kopi', price: 1000, cost: 400 });
    });

    // A cashier's held order of two at 1000, as the till stores it.
    async function heldOrder() {
        const localId = randomUUID();
        const id = await t.kasir.create('Orders', {
            status: 'Saved', branch, local_id: localId, subtotal: 2000, total: 2000,
        });
        const line = await t.kasir.create('OrderItems', {
            orders: id, item, qty: 2, price: 1000, subtotal: 2000, branch,
        });
        return { id, localId, line };
    }

    // What the order holds now: its figures and the sum of its live lines.
    async function storedSale(id) {
        const order = (await root.get(`/items/Orders/${id}?fields=status,subtotal,total`)).body.data;
        const lines = (await root.get(
            `/items/OrderItems?filter[orders][_eq]=${id}&filter[is_deleted][_eq]=false&fields=price,qty&limit=-1`,
        )).body.data;
        const sum = lines.reduce((s, l) => s + Number(l.price) * Number(l.qty), 0);
        return { status: order.status, subtotal: Number(order.subtotal), total: Number(order.total), sum };
    }

    const ordersWithLocalId = async (localId) =>
        (await root.get(`/items/Orders?filter[local_id][_eq]=${localId}&fields=id,status`)).body.data;

    // Runs the rounds; each answers what went wrong in it, or nothing.
    async function rounds(round) {
        const wrong = [];
        for (let i = 0; i < ROUNDS; i += 1) {
            const problem = await round(i);
            if (problem) wrong.push(`round ${i + 1}: ${problem}`);
        }
        assert.deepEqual(wrong, []);
    }

    const unexpected = (answers) =>
        answers.filter((a) => !ANSWERS.has(a.status)).map((a) => `${a.status} ${a.text}`)[0];

    // The held order paid in full beside another change of it.
    const completedBeside = (change) => rounds(async () => {
        const held = await heldOrder();
        const answers = await Promise.all([
            t.kasir.patch(`/items/Orders/${held.id}`, { status: 'Completed', payment_amount: 2000 }),
            change(held),
        ]);
        const failed = unexpected(answers);
        if (failed) return failed;
        const sale = await storedSale(held.id);
        if (sale.status === 'Completed' && (sale.subtotal !== sale.sum || sale.total !== sale.sum))
            return `a Completed sale of ${sale.total} (subtotal ${sale.subtotal}) holds lines worth ${sale.sum}`;
        return null;
    });

    test('a held order completed while its total changes', () =>
        completedBeside((held) => t.kasir.patch(`/items/Orders/${held.id}`, { total: 1 })));

    test('a held order completed while its line\'s price changes', () =>
        completedBeside((held) =>
            t.kasir.patch(`/items/OrderItems/${held.line}`, { price: 1, subtotal: 2 })));

    test('a held order completed while a line is added', () =>
        completedBeside((held) =>
            t.kasir.post('/items/OrderItems', {
                orders: held.id, item, qty: 1, price: 1000, subtotal: 1000, branch,
            })));

    // A held order's line edits while another till and the owner edit its note: every write
    // waits its turn and lands.
    test('line edits beside note edits of one held order all land', () => rounds(async (i) => {
        const held = await heldOrder();
        const qty = 3 + (i % 5);
        const answers = await Promise.all([
            t.kasir.patch(`/items/OrderItems/${held.line}`, { qty, subtotal: 1000 * qty }),
            t.kasir.patch(`/items/Orders/${held.id}`, { note: `till ${i}` }),
            t.owner.patch(`/items/Orders/${held.id}`, { note: `owner ${i}` }),
            t.kasir.patch(`/items/OrderItems/${held.line}`, { price: 1000 }),
            t.kasir.post('/items/OrderItems', { orders: held.id, item, qty: 1, price: 1000, subtotal: 1000, branch }),
        ]);
        const refused = answers.filter((a) => a.status !== 200).map((a) => `${a.status} ${a.text}`);
        if (refused.length) return refused[0];
        const sale = await storedSale(held.id);
        return sale.sum === 1000 * qty + 1000 ? null : `lines worth ${sale.sum} after the edits`;
    }));

    test('a held order completed beside several line edits still adds up', () =>
        completedBeside((held) => Promise.all([
            t.kasir.patch(`/items/OrderItems/${held.line}`, { qty: 3, subtotal: 3000 }),
            t.owner.patch(`/items/Orders/${held.id}`, { note: 'dibayar' }),
            t.kasir.patch(`/items/OrderItems/${held.line}`, { price: 2000, subtotal: 4000 }),
        ]).then((answers) => answers.find((a) => !ANSWERS.has(a.status)) ?? answers[0])));

    // The till's checkout of one sale of one at 1000, under the given checkout id.
    function checkout(orderLocalId, checkoutId, lineId) {
        const op = (collection, localPk, payload) => ({
            collection, op: 'create', local_pk: localPk, branch, payload,
        });
        return {
            version: 1,
            checkout_id: checkoutId,
            operations: [
                op('Orders', checkoutId, {
                    local_id: orderLocalId, status: 'Completed', subtotal: 1000, total: 1000,
                    payment_amount: 1000, created_at: new Date().toISOString(),
                }),
                op('OrderItems', lineId, {
                    local_id: lineId, orders: checkoutId, item, price: 1000, qty: 1, subtotal: 1000,
                }),
            ],
        };
    }

    const oneOrderEach = (second) => rounds(async () => {
        const localId = randomUUID();
        const lineId = randomUUID();
        const answers = await Promise.all([
            t.kasir.post('/brindo-checkout/complete', checkout(localId, localId, lineId)),
            second(localId, lineId),
        ]);
        const failed = unexpected(answers);
        if (failed) return failed;
        const orders = await ordersWithLocalId(localId);
        return orders.length === 1 ? null : `${orders.length} orders carry one local id`;
    });

    test('one sale completed under two checkout ids at once is one order', () =>
        oneOrderEach((localId, lineId) =>
            t.kasir.post('/brindo-checkout/complete', checkout(localId, randomUUID(), lineId))));

    test('a checkout beside a plain create of its order is one order', () =>
        oneOrderEach((localId) =>
            t.kasir.post('/items/Orders', { status: 'Saved', branch, local_id: localId })));
});
