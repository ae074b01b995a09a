// The loyalty settlement actions: a loyalty sale written and its points settled once per
// request id, refusals that leave nothing, offline sales kept with their points rejected, and
// receipts confined to the tenant.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant, loyalty } from './loyalty-peer.mjs';
import { admin, skip, uniqueText } from './peer.mjs';

// A shop with a programme (1 point per 10 000), a member, a branch and one item at 25 000.
async function shop() {
    const t = await freshTenant(['owner']);
    const root = await admin();
    const branch = await root.create('Branches', { name: uniqueText('Cabang'), subscription: t.tenant });
    const configured = await loyalty(t.owner, 'configure', {
        request_id: randomUUID(),
        expected_version: 0,
        enabled: true,
        earn_every: 10000,
        redeem_value: 100,
        minimum_redeem: 10,
        maximum_percent: 50,
    });
    assert.equal(configured.status, 200, configured.text);
    const customer = await t.owner.create('Customers', { name: 'Sari', phone: uniqueText('08') });
    const enrolled = await loyalty(t.owner, 'enroll', { request_id: randomUUID(), customer });
    assert.equal(enrolled.status, 200, enrolled.text);
    const product = await t.owner.create('Products', { name: uniqueText('Kopi') });
    const item = await t.owner.create('Items', { product, name: 'Kopi', price: 25000 });
    return { ...t, branch, customer, item, account: enrolled.body.data.id, version: configured.body.data.version };
}

// The request the till sends for a sale of qty items at price, paid in full.
function sale(s, { price = 25000, qty = 2, offline = false, redeem = 0 } = {}) {
    const orderId = randomUUID();
    const subtotal = price * qty;
    const total = Math.max(0, subtotal - redeem * 100);
    const operations = [
        {
            collection: 'Orders', op: 'create', local_pk: orderId, branch: s.branch,
            payload: {
                number: 'SO-1', customer: s.customer, subtotal, total, discount_amount: 0,
                additional_cost_amount: 0, tax_percentage: 0, service_charge_percentage: 0,
                payment_amount: total, status: 'Completed', created_at: new Date().toISOString(),
            },
        },
        {
            collection: 'OrderItems', op: 'create', local_pk: randomUUID(), branch: s.branch,
            payload: { orders: orderId, item: s.item, price, qty, subtotal },
        },
        {
            collection: 'Stocks', op: 'create', local_pk: '7', branch: s.branch,
            payload: { item: s.item, type: 'Out', qty: -qty, orders: orderId, local_id: `checkout:${orderId}:stock:7` },
        },
    ];
    return {
        request_id: orderId,
        branch: s.branch,
        account: s.account,
        program_version: s.version,
        redeem_points: redeem,
        offline,
        checkout: { version: 1, checkout_id: orderId, operations },
    };
}

async function ordersWithLocalId(s, localId) {
    const root = await admin();
    const found = await root.get(`/items/Orders?filter[local_id][_eq]=${localId}&fields=id,loyalty_state,loyalty_reason,loyalty_earned`);
    assert.equal(found.status, 200, found.text);
    return found.body.data;
}

async function earnEvents(s) {
    const ledger = await loyalty(s.owner, 'ledger', { account: s.account });
    assert.equal(ledger.status, 200, ledger.text);
    return ledger.body.data.filter((e) => e.kind === 'earn');
}

describe('loyalty settlement', { skip }, () => {
    let a;
    let b;
    before(async () => {
        a = await shop();
        b = await shop();
    });

    test('an online sale is written once, earns its points and comes back through receipt', async () => {
        const body = sale(a);
        const first = await loyalty(a.owner, 'complete', body);
        assert.equal(first.status, 200, first.text);
        assert.deepEqual(first.body.data.loyalty, { state: 'settled', earned: 5, redeemed: 0, balance: 5 });
        const again = await loyalty(a.owner, 'complete', body);
        assert.deepEqual(again.body, first.body);
        assert.equal((await ordersWithLocalId(a, body.request_id)).length, 1);
        assert.equal((await earnEvents(a)).length, 1);

        const status = await loyalty(a.owner, 'status', { request_id: body.request_id });
        assert.deepEqual(status.body.data, { state: 'confirmed', result: first.body.data });
        const receipt = await loyalty(a.owner, 'receipt', { request_id: body.request_id });
        assert.equal(receipt.status, 200, receipt.text);
        assert.equal(receipt.body.data.Orders.length, 1);
        assert.equal(receipt.body.data.Orders[0].loyalty_account, a.account);
        assert.equal(receipt.body.data.OrderItems.length, 1);
        assert.equal(receipt.body.data.Stocks[0].local_id, `checkout:${body.request_id}:stock:7`);
        assert.equal(receipt.body.data.Customers[0].id, a.customer);

        // Another tenant learns nothing of it.
        const foreign = await loyalty(b.owner, 'status', { request_id: body.request_id });
        assert.deepEqual(foreign.body.data, { state: 'unknown' });
        const foreignReceipt = await loyalty(b.owner, 'receipt', { request_id: body.request_id });
        assert.equal(foreignReceipt.status, 403, foreignReceipt.text);
    });

    test('online refusals answer 409 with their code and store nothing', async () => {
        const cases = [
            ['a changed price', sale(a, { price: 20000 }), 'LOYALTY_PRICE_CHANGED'],
            ['old rules', { ...sale(a), program_version: a.version + 5 }, 'LOYALTY_RULES_CHANGED'],
            ['too many points', sale(a, { redeem: 100000 }), 'REDEMPTION_NOT_ALLOWED'],
        ];
        for (const [name, body, code] of cases) {
            const answer = await loyalty(a.owner, 'complete', body);
            assert.equal(answer.status, 409, `${name}: ${answer.text}`);
            assert.equal(answer.code, code, name);
            assert.equal((await ordersWithLocalId(a, body.request_id)).length, 0, name);
            const status = await loyalty(a.owner, 'status', { request_id: body.request_id });
            assert.deepEqual(status.body.data, { state: 'unknown' }, name);
        }
        const malformed = await loyalty(a.owner, 'complete', { ...sale(a), offline: 'no' });
        assert.equal(malformed.status, 400, malformed.text);
        assert.equal(malformed.code, 'INVALID_LOYALTY_INPUT');
    });

    test('an offline sale with a changed price is kept with its points rejected', async () => {
        const body = sale(a, { price: 20000, offline: true });
        const answer = await loyalty(a.owner, 'complete', body);
        assert.equal(answer.status, 200, answer.text);
        assert.equal(answer.body.data.loyalty.state, 'rejected');
        assert.equal(answer.body.data.loyalty.earned, 0);
        const [order] = await ordersWithLocalId(a, body.request_id);
        assert.equal(order.loyalty_state, 'rejected');
        assert.equal(order.loyalty_reason, 'LOYALTY_PRICE_CHANGED');
    });

    test('two concurrent sends of one request make one order', async () => {
        const body = sale(b);
        const answers = await Promise.all([loyalty(b.owner, 'complete', body), loyalty(b.owner, 'complete', body)]);
        for (const answer of answers) assert.equal(answer.status, 200, answer.text);
        assert.deepEqual(answers[0].body, answers[1].body);
        assert.equal((await ordersWithLocalId(b, body.request_id)).length, 1);
        assert.equal((await earnEvents(b)).length, 1);
    });

    test('sales of one member settled at once each add their points', async () => {
        const s = await shop();
        const answers = await Promise.all(
            [1, 2, 3, 4].map(() => loyalty(s.owner, 'complete', sale(s))),
        );
        for (const answer of answers) assert.equal(answer.status, 200, answer.text);
        // Each sale of 50 000 earns 5 points; the balances after each sale follow one another.
        const account = await loyalty(s.owner, 'account', { account: s.account });
        assert.equal(account.body.data.balance, 20);
        const after = (await earnEvents(s)).map((e) => e.balance_after).sort((x, y) => x - y);
        assert.deepEqual(after, [5, 10, 15, 20]);
    });

    test('a void gives the points back and a void of an unsent offline sale leaves one voided order', async () => {
        const before = (await loyalty(a.owner, 'account', { account: a.account })).body.data.balance;
        const body = sale(a);
        const done = await loyalty(a.owner, 'complete', body);
        assert.equal(done.status, 200, done.text);
        const voided = await loyalty(a.owner, 'void', {
            request_id: randomUUID(), branch: a.branch, order: done.body.data.order,
            refund_payment: true, restore_stock: true,
        });
        assert.equal(voided.status, 200, voided.text);
        assert.equal(voided.body.data.loyalty.state, 'reversed');
        assert.equal(voided.body.data.loyalty.balance, before);
        const ledger = await loyalty(a.owner, 'ledger', { account: a.account });
        assert.equal(ledger.body.data[0].kind, 'reverse_earn');
        const receipt = await loyalty(a.owner, 'receipt', { request_id: body.request_id });
        assert.equal(receipt.body.data.Orders[0].status, 'Void');
        assert.equal(receipt.body.data.Stocks.filter((r) => r.type === 'In').length, 1);

        const offline = sale(a, { offline: true });
        const voidPending = {
            request_id: randomUUID(), branch: a.branch, order: offline.request_id,
            refund_payment: true, restore_stock: true, pending: offline,
        };
        const first = await loyalty(a.owner, 'void-pending', voidPending);
        assert.equal(first.status, 200, first.text);
        assert.equal(first.body.data.settled_request, offline.request_id);
        assert.equal(first.body.data.checkout_result.loyalty.state, 'settled');
        const again = await loyalty(a.owner, 'void-pending', voidPending);
        assert.deepEqual(again.body, first.body);
        const orders = await ordersWithLocalId(a, offline.request_id);
        assert.equal(orders.length, 1);
        assert.equal(orders[0].loyalty_state, 'reversed');
        const status = await loyalty(a.owner, 'status', { request_id: offline.request_id });
        assert.equal(status.body.data.state, 'confirmed');
        assert.equal((await loyalty(a.owner, 'account', { account: a.account })).body.data.balance, before);
    });

    test('checkout-context answers the tenant\'s products and items for its own branch only', async () => {
        const context = await loyalty(a.owner, 'checkout-context', { branch: a.branch });
        assert.equal(context.status, 200, context.text);
        assert.deepEqual(context.body.data.Items.map((i) => i.id), [a.item]);
        assert.equal(context.body.data.Products.length, 1);
        const foreign = await loyalty(b.owner, 'checkout-context', { branch: a.branch });
        assert.equal(foreign.status, 403, foreign.text);
    });
});
