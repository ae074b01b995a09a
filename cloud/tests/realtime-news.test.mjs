// The realtime socket's news of changes: a subscriber hears of her own shop's new and changed
// rows, through "/items" and the checkout alike, and of no other shop's; the server's
// administrator hears of every shop's.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { admin, session, skip, tenant, until, userOf } from './peer.mjs';

// A socket signed in as `who`, subscribed to orders (filtered to `shop` when given, as the
// application subscribes); answers the ids it hears of, by event, and a function that closes it.
async function listener(who, shop) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${process.env.BRINDO_TEST_CLOUD_URL.replace(/^http/, 'ws')}/websocket`);
    const heard = { create: new Set(), update: new Set() };
    await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no subscription')), 10000);
        socket.on('error', reject);
        socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: who.token })));
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'ping') socket.send(JSON.stringify({ type: 'pong' }));
            else if (message.type === 'auth' && message.status === 'ok') {
                const query = { fields: ['id'], limit: 1, ...(shop ? { filter: { subscription: { _eq: shop } } } : {}) };
                socket.send(JSON.stringify({ type: 'subscribe', collection: 'Orders', uid: 'Orders', query }));
            } else if (message.type === 'subscription' && message.event === 'init') {
                clearTimeout(timer);
                resolve();
            } else if (message.type === 'subscription' && heard[message.event]) {
                for (const row of [message.data].flat()) heard[message.event].add(String(row?.id ?? row));
            }
        });
    });
    return { heard, close: () => socket.terminate() };
}

// A one-line paid sale through the checkout endpoint; answers the order's cloud id.
async function sale(who, { branch, item, product }) {
    const orderId = randomUUID();
    const created = new Date().toISOString();
    const op = (collection, localPk, payload) => ({ collection, op: 'create', local_pk: localPk, branch, payload });
    const line = randomUUID();
    const answer = await who.post('/brindo-checkout/complete', {
        version: 1,
        checkout_id: orderId,
        operations: [
            op('Orders', orderId, {
                local_id: orderId, subtotal: 5000, total: 5000, payment_method: 'cash', payment_amount: 5000,
                order_type: 'Takeaway', status: 'Completed', created_at: created, is_deleted: false,
                discount_percentage: 0, discount_amount: 0, additional_cost_percentage: 0, additional_cost_amount: 0,
                tax_percentage: 0, tax_amount: 0, service_charge_percentage: 0, service_charge_amount: 0,
            }),
            op('OrderItems', line, {
                local_id: line, orders: orderId, product, item, price: 5000, qty: 1, subtotal: 5000, is_deleted: false,
            }),
        ],
    });
    assert.equal(answer.status, 200, answer.text);
    return answer.body.data.mappings.find((m) => m.collection === 'Orders').cloud_id;
}

describe('realtime news of changes', { skip }, () => {
    const shops = {};
    before(async () => {
        for (const name of ['demo', 'other']) {
            const owner = await session(userOf(name, 'owner'));
            const product = await owner.create('Products', { name: `Kopi ${randomUUID().slice(0, 6)}` });
            const item = await owner.create('Items', { product, name: 'Kopi', price: 5000 });
            shops[name] = { owner, goods: { branch: tenant(name).branch, item, product }, id: tenant(name).subscription };
        }
    });

    test('each subscriber hears of her own shop\'s changes and of no other\'s; the administrator of all', async () => {
        const listeners = {
            demo: await listener(shops.demo.owner, shops.demo.id),
            other: await listener(shops.other.owner, shops.other.id),
            // Without a filter of her shop: her rights alone keep other shops' rows from her.
            demoUnfiltered: await listener(await session(userOf('demo', 'kasir'))),
            administrator: await listener(await admin()),
        };
        try {
            const made = {};
            for (const name of ['demo', 'other']) {
                const { owner, goods } = shops[name];
                const created = await owner.create('Orders', { status: 'Saved', branch: goods.branch });
                const changed = await owner.patch(`/items/Orders/${created}`, { note: 'diubah' });
                assert.equal(changed.status, 200, changed.text);
                made[name] = { created, sold: await sale(owner, goods) };
            }
            const hearsAll = (who, ids) => ids.every((id) => who.heard.create.has(id) || who.heard.update.has(id));
            const cases = [
                ['demo', 'demo', 'other'],
                ['other', 'other', 'demo'],
                ['demoUnfiltered', 'demo', 'other'],
            ];
            await until(() => cases.every(([who, own]) => hearsAll(listeners[who], Object.values(made[own]))) &&
                hearsAll(listeners.administrator, [...Object.values(made.demo), ...Object.values(made.other)]),
            'every subscriber told of her shop\'s changes', 15000);
            // A created order is heard of as created and changed; the sale's order at least once.
            for (const [who, own] of cases) {
                assert.ok(listeners[who].heard.create.has(made[own].created), who);
                assert.ok(listeners[who].heard.update.has(made[own].created), who);
            }
            // Another shop's news would have come with its own; a moment more for any late one.
            await new Promise((resolve) => setTimeout(resolve, 500));
            for (const [who, , foreign] of cases) {
                for (const id of Object.values(made[foreign])) {
                    assert.equal(listeners[who].heard.create.has(id) || listeners[who].heard.update.has(id), false,
                        `${who} heard of ${foreign}'s order`);
                }
            }
        } finally {
            for (const one of Object.values(listeners)) one.close();
        }
    });
});
