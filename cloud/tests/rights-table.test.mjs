// The server's rights on every path, one row per (role, request, expected status): the items
// routes, the checkout and loyalty actions and the flows refuse alike what a role may not do.
// A row may check what the request left behind; a new action gets one more row.

import assert from 'node:assert/strict';
import { randomBytes, randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant, loyalty } from './loyalty-peer.mjs';
import { accounts, admin, anonymous, call, graphqlOverSocket, overSocket, session, skip, tenant, uniqueText, userOf } from './peer.mjs';

const SERVER_NUMBER = /^SO-[0-9]{6}[0-9]{3,}$/;
const COST = 987654 + Math.floor(Math.random() * 1000);
// The server's bound on the installations one user registers.
const MAX_INSTALLATIONS = 20;

// A Pro shop of its own: two branches (the cashier holds the first), a programme of one point
// per rupiah, a member, and one item whose cost is COST.
async function shop() {
    const t = await freshTenant(['owner', 'admin', 'kasir']);
    const root = await admin();
    const branches = [];
    for (const name of ['Cabang Satu', 'Cabang Dua'])
        branches.push(await root.create('Branches', { name, subscription: t.tenant }));
    await t.owner.create('branch_access', { user: await userId(t.kasir), branch: branches[0] });
    const configured = await loyalty(t.owner, 'configure', {
        request_id: randomUUID(),
        expected_version: 0,
        enabled: true,
        earn_every: 1,
        redeem_value: 1,
        minimum_redeem: 1,
        maximum_percent: 100,
    });
    assert.equal(configured.status, 200, configured.text);
    const product = await t.owner.create('Products', { name: uniqueText('Kopi') });
    const item = await t.owner.create('Items', { product, name: 'Kopi', price: 1000, cost: COST });
    const table = await t.owner.create('DiningTables', { name: uniqueText('Meja'), branch: branches[0] });
    return { ...t, branches, item, table, version: configured.body.data.version };
}

async function userId(who) {
    return (await who.get('/users/me?fields=id')).body.data.id;
}

// A new member of the shop; answers its account id.
async function member(s) {
    const customer = await s.owner.create('Customers', { name: 'Sari', phone: uniqueText('08') });
    const enrolled = await loyalty(s.owner, 'enroll', { request_id: randomUUID(), customer });
    assert.equal(enrolled.status, 200, enrolled.text);
    return { customer, account: enrolled.body.data.id };
}

// The "complete" request of a loyalty sale of qty items at 1000, paid in full. It earns a point
// per rupiah left after the discount and the points redeemed.
function sale(s, m, { branch = s.branches[0], qty = 5, discount = 0, redeem = 0, status = 'Completed', table = null, booked = false } = {}) {
    const orderId = randomUUID();
    const subtotal = 1000 * qty;
    const total = subtotal - discount - redeem;
    const order = {
        customer: m.customer, subtotal, total, discount_type: discount ? 'amount' : null, discount_amount: discount, additional_cost_amount: 0,
        tax_percentage: 0, service_charge_percentage: 0, payment_amount: total, status,
        dining_table: table, created_at: new Date().toISOString(),
    };
    return {
        request_id: orderId,
        branch,
        account: m.account,
        program_version: s.version,
        redeem_points: redeem,
        offline: false,
        checkout: {
            version: 1,
            checkout_id: orderId,
            operations: [
                { collection: 'Orders', op: 'create', local_pk: orderId, branch, payload: order },
                {
                    collection: 'OrderItems', op: 'create', local_pk: randomUUID(), branch,
                    payload: { orders: orderId, item: s.item, price: 1000, qty, subtotal },
                },
                // A held order takes nothing out of stock.
                ...(status === 'Completed' ? [{
                    collection: 'Stocks', op: 'create', local_pk: '1', branch,
                    payload: {
                        item: s.item, type: 'Out', qty: -qty, orders: orderId, note: 'Penjualan SO-1',
                        local_id: `checkout:${orderId}:stock:1`,
                    },
                }] : []),
                ...(booked ? [{
                    collection: 'AccountStatements', op: 'create', local_pk: randomUUID(), branch,
                    payload: {
                        type: 'Debit', amount: total, entity: 'Orders', entity_id: orderId,
                        description: 'Penjualan SO-1',
                    },
                }] : []),
            ],
        },
    };
}

async function settle(s, who, body) {
    const done = await loyalty(who, 'complete', body);
    assert.equal(done.status, 200, done.text);
    return done.body.data.order;
}

const voidOf = (order, branch) => ({
    request_id: randomUUID(), branch, order, refund_payment: true, restore_stock: true,
});

const balanceOf = async (s, account) =>
    (await loyalty(s.owner, 'account', { account })).body.data.balance;

const rowOf = async (collection, id, fields = '*') =>
    (await (await admin()).get(`/items/${collection}/${id}?fields=${fields}`)).body.data;

describe('rights on every path', { skip }, () => {
    let s;
    let other;
    const as = {};
    before(async () => {
        s = await shop();
        for (const role of ['owner', 'admin', 'kasir']) as[role] = s[role];
        other = await session(userOf('other', 'owner'));
        // Another shop's owner, the server's administrator and a caller who has not signed in.
        Object.assign(as, { other, server: await admin(), public: anonymous() });
    });

    const branch = () => s.branches[0];
    const order = (who, fields) => who.create('Orders', { branch: branch(), ...fields });
    const paid = (who = s.owner) => order(who, { status: 'Completed', total: 3000 });
    // A sale with a line, paid, its stock taken out and its payment booked, by the owner.
    async function bookedSale(total = 2000) {
        const id = await paid();
        const line = await s.owner.create('OrderItems', { orders: id, item: s.item, qty: 2, price: 1000, branch: branch() });
        await s.owner.create('Stocks', { orders: id, item: s.item, qty: -2, type: 'Out', note: 'Penjualan SO-1', branch: branch() });
        await s.owner.create('AccountStatements', {
            type: 'Debit', amount: total, entity: 'Orders', entity_id: id, description: 'Penjualan SO-1', branch: branch(),
        });
        return { id, line };
    }
    const statement = (fields) => ({ type: 'Debit', entity: 'Orders', description: 'Penjualan SO-1', branch: branch(), ...fields });
    // A cashier's held order of qty items at 1000 with its one line, as the till stores it.
    async function heldOrder(who, qty = 5) {
        const localId = randomUUID();
        const id = await order(who, { status: 'Saved', local_id: localId, subtotal: 1000 * qty, total: 1000 * qty });
        const line = await who.create('OrderItems', { orders: id, item: s.item, qty, price: 1000, subtotal: 1000 * qty, branch: branch() });
        return { id, localId, line };
    }
    // A plain sale sent to "/complete": the order, one line and its stock row.
    const checkout = (qty = 5) => sale(s, { customer: null }, { qty }).checkout;
    // The completion of a stored held order through "/complete".
    const completion = (held, fields) => {
        const id = randomUUID();
        return {
            version: 1, checkout_id: id, operations: [{
                collection: 'Orders', op: 'create', local_pk: id, branch: branch(),
                payload: { local_id: held.localId, status: 'Completed', ...fields },
            }],
        };
    };
    // A sale of 3000 a cashier completed, its payment not booked yet.
    const paidBy = async (who) => {
        const done = await who.post('/brindo-checkout/complete', checkout(3));
        assert.equal(done.status, 200, done.text);
        return done.body.data.mappings[0].cloud_id;
    };
    const aYearAhead = () => new Date(Date.now() + 366 * 86400 * 1000).toISOString();
    const linesOf = async (orderId) =>
        (await (await admin()).get(`/items/OrderItems?filter[orders][_eq]=${orderId}&fields=qty,cost,total_cost`)).body.data;
    const orderByLocalId = async (localId) =>
        (await (await admin()).get(`/items/Orders?filter[local_id][_eq]=${localId}&fields=*`)).body.data[0];
    // Two answers that must not tell their cases apart.
    const alike = (first, second) => ({ status: first.status, text: first.text, first, second });
    const answeredAlike = async (answer) => {
        assert.equal(answer.second.status, answer.first.status, answer.second.text);
        assert.deepEqual(answer.second.body, answer.first.body);
    };
    const loyaltyFields = { loyalty_state: 'settled', loyalty_redeemed: 1000000, loyalty_earned: 0 };
    // A plain sale of qty × 1000 a cashier completed: its request and its order's cloud id.
    const plainSale = async (who, qty = 5) => {
        const body = checkout(qty);
        const done = await who.post('/brindo-checkout/complete', body);
        assert.equal(done.status, 200, done.text);
        return { body, id: done.body.data.mappings[0].cloud_id };
    };
    // The same sale sent again as a member's loyalty completion under a new request id, its rows
    // the ones the cloud holds.
    const asLoyalty = (m, body, redeem = 0) => {
        const requestId = randomUUID();
        const again = structuredClone(body);
        again.checkout_id = requestId;
        const [placed] = again.operations;
        placed.local_pk = requestId;
        const total = placed.payload.subtotal - redeem;
        Object.assign(placed.payload, { local_id: body.checkout_id, customer: m.customer, total, payment_amount: total });
        return {
            request_id: requestId, branch: branch(), account: m.account, program_version: s.version,
            redeem_points: redeem, offline: false, checkout: again,
        };
    };
    const graphql = (who, query, variables) => who.post('/graphql', { query, variables });
    const createLine = 'mutation ($data: create_OrderItems_input!) { create_OrderItems_item(data: $data) { id } }';
    const importRows = (who, collection, rows) => {
        const form = new FormData();
        form.append('file', new Blob([JSON.stringify(rows)], { type: 'application/json' }), 'rows.json');
        return call(who.token, 'POST', `/utils/import/${collection}`, form);
    };
    // A line whose order is created with it, finished and worth nothing; marked by its note.
    const nestedSale = (note) => ({
        orders: { status: 'Completed', subtotal: 0, total: 0, branch: branch(), note },
        item: s.item, qty: 1, price: 5000, subtotal: 5000, branch: branch(),
    });
    const ordersNoted = async (note) =>
        (await (await admin()).get(`/items/Orders?filter[note][_eq]=${note}&fields=id`)).body.data;
    const stockOutOf = async (orderId) => {
        const rows = (await (await admin()).get(`/items/Stocks?filter[orders][_eq]=${orderId}&fields=qty&limit=-1`)).body.data;
        return rows.reduce((sum, r) => sum - Math.min(0, Number(r.qty)), 0);
    };
    const farAhead = Date.UTC(2100, 0, 1);
    const register = `/flows/trigger/${accounts.flows.deviceRegister}`;
    const unregister = `/flows/trigger/${accounts.flows.deviceUnregister}`;
    const devicesOf = async (installation) =>
        (await (await admin()).get(`/items/PushDevices?filter[installation_id][_eq]=${installation}&fields=user,token&sort=token`)).body.data;
    // An id as sent in upper, mixed and lower letters.
    const spellingsOf = (id) => [id.toUpperCase(), [...id].map((c, i) => (i % 2 ? c.toUpperCase() : c)).join(''), id];
    // The amounts of the live statements naming the order by its id in any letters, smallest first.
    const amountsNaming = async (id) => {
        const rows = (await (await admin()).get(`/items/AccountStatements?filter[entity_id][_in]=${spellingsOf(id).join(',')}&filter[is_deleted][_eq]=false&fields=amount&limit=-1`)).body.data;
        return rows.map((r) => Number(r.amount)).sort((a, b) => a - b);
    };
    const customersNamed = async (name) =>
        (await (await admin()).get(`/items/Customers?filter[name][_eq]=${name}&fields=id&limit=-1`)).body.data;
    const createCustomer = 'mutation ($name: String) { create_Customers_item(data: {name: $name}) { id } }';
    const twoCreates = 'mutation ($a: [create_Customers_input!], $b: [create_Customers_input!]) { a: create_Customers_items(data: $a) { id } b: create_Customers_items(data: $b) { id } }';
    // An import of one file part per list.
    const importParts = (who, path, parts) => {
        const form = new FormData();
        parts.forEach((rows, i) => form.append('file', new Blob([JSON.stringify(rows)], { type: 'application/json' }), `rows-${i}.json`));
        return call(who.token, 'POST', path, form);
    };
    // About 10 MB of customers of one name (below the 10 MiB an import's request may carry).
    const bigRows = (name) => Array.from({ length: 125000 }, (_, i) => ({ name, phone: `08${String(i).padStart(40, '0')}` }));
    const settingsNamed = async (name) =>
        (await (await admin()).get(`/items/SettingGeneral?filter[subscription][_eq]=${s.tenant}&filter[name][_eq]=${name}&fields=id`)).body.data;
    const importAt = (who, path, rows, type = 'application/json') => {
        const csv = () => ['name', ...rows.map((r) => r.name)].join('\n');
        const form = new FormData();
        const text = type === 'text/csv' ? csv() : JSON.stringify(rows);
        form.append('file', new Blob([text], { type }), type === 'text/csv' ? 'rows.csv' : 'rows.json');
        return call(who.token, 'POST', path, form);
    };
    // "yyMMdd" of today in the shop's time zone.
    const jakartaDay = () => {
        const parts = new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Jakarta', year: '2-digit', month: '2-digit', day: '2-digit' }).formatToParts(new Date());
        const part = Object.fromEntries(parts.map((p) => [p.type, p.value]));
        return part.year + part.month + part.day;
    };

    // [what, role, request (who, s) -> answer, expected status, check (answer) of what it left]
    const rows = [
        // A cashier cannot mint points: the loyalty fields of an order are the server's.
        ...['owner', 'admin', 'kasir'].map((role) => [
            'an order sent with loyalty fields keeps none of them', role,
            async (who) => who.post('/items/Orders', {
                status: 'Saved', branch: branch(), loyalty_account: (await member(s)).account, ...loyaltyFields,
            }), 200,
            async (answer) => {
                const row = await rowOf('Orders', answer.body.data.id);
                assert.equal(row.loyalty_account, null);
                assert.equal(row.loyalty_state, null);
                const voided = await loyalty(s.kasir, 'void', voidOf(row.id, branch()));
                assert.equal(voided.status, 400, voided.text);
            },
        ]),
        ['a settled sale\'s loyalty fields cannot be changed', 'owner', async (who) => {
            const m = await member(s);
            const id = await settle(s, who, sale(s, m));
            return who.patch(`/items/Orders/${id}`, { loyalty_redeemed: 1000000, loyalty_account: randomUUID() });
        }, 200, async (answer) => {
            const row = await rowOf('Orders', answer.body.data.id);
            assert.equal(row.loyalty_redeemed, 0);
        }],
        ['a void gives back only what the ledger recorded', 'kasir', async (who) => {
            const m = await member(s);
            const id = await settle(s, who, sale(s, m));
            // Even a row changed behind the rules does not steer the reversal.
            await (await admin()).patch(`/items/Orders/${id}`, { loyalty_redeemed: 1000000, loyalty_earned: 1 });
            const answer = await loyalty(who, 'void', voidOf(id, branch()));
            return { ...answer, account: m.account };
        }, 200, async (answer) => assert.equal(await balanceOf(s, answer.account), 0)],

        // Order numbers are the server's, from the tenant's counter.
        ...['owner', 'admin', 'kasir'].map((role) => [
            'an order sent with its own number gets the server\'s', role,
            (who) => who.post('/items/Orders', { status: 'Saved', branch: branch(), number: 'SO-261215900000' }), 200,
            async (answer) => {
                assert.match(answer.body.data.number, SERVER_NUMBER);
                assert.notEqual(answer.body.data.number, 'SO-261215900000');
            },
        ]),
        ['a number chosen twice is given once, and a checkout follows the counter', 'kasir', async (who) => {
            const sent = { status: 'Saved', branch: branch(), number: 'SO-261215001', created_at: '2026-12-15T03:00:00Z' };
            const first = (await who.post('/items/Orders', sent)).body.data.number;
            const second = (await who.post('/items/Orders', sent)).body.data.number;
            const checkoutId = randomUUID();
            const answer = await who.post('/brindo-checkout/complete', {
                version: 1, checkout_id: checkoutId, operations: [{
                    collection: 'Orders', op: 'create', local_pk: checkoutId, branch: branch(),
                    payload: { status: 'Completed', total: 0, number: 'SO-261215900000', created_at: sent.created_at },
                }],
            });
            return { ...answer, numbers: [first, second, answer.body.data?.order_number] };
        }, 200, async (answer) => {
            const [first, second, third] = answer.numbers;
            assert.equal(new Set(answer.numbers).size, 3, answer.numbers.join());
            const part = (n) => Number(n.slice('SO-261215'.length));
            assert.deepEqual([part(second) - part(first), part(third) - part(second)], [1, 1]);
        }],
        ['a held order\'s number cannot be changed', 'kasir', async (who) => {
            const id = await order(who, { status: 'Saved' });
            return who.patch(`/items/Orders/${id}`, { number: 'SO-261215900000' });
        }, 200, async (answer) => {
            assert.match(answer.body.data.number, SERVER_NUMBER);
            assert.notEqual(answer.body.data.number, 'SO-261215900000');
        }],

        // A cashier never sees a cost, nor finds a row by one.
        ['checkout-context answers items without costs', 'kasir',
            (who) => loyalty(who, 'checkout-context', { branch: branch() }), 200,
            async (answer) => assert.equal('cost' in answer.body.data.Items[0], false)],
        ['checkout-context answers items with costs', 'owner',
            (who) => loyalty(who, 'checkout-context', { branch: branch() }), 200,
            async (answer) => assert.equal(Number(answer.body.data.Items[0].cost), COST)],
        ['a receipt answers lines without costs', 'kasir', async (who) => {
            const m = await member(s);
            const body = sale(s, m);
            body.checkout.operations[1].payload.cost = 400;
            await settle(s, s.owner, body);
            return loyalty(who, 'receipt', { request_id: body.request_id });
        }, 200, async (answer) => {
            const [line] = answer.body.data.OrderItems;
            assert.ok(line);
            assert.equal('cost' in line || 'total_cost' in line, false);
        }],
        // A search is no request of the application's: it would match on every field, costs and
        // secrets too.
        ...['kasir', 'owner'].flatMap((role) => [
            [`a search for a cost`, role, (who) => who.get(`/items/Items?search=${COST}&fields=id`), 400],
            [`a GraphQL search for a cost`, role,
                (who) => who.post('/graphql', { query: `{ Items(search: "${COST}") { id } }` }), 403],
        ]),

        // Voids and settlements hold to the caller's branches.
        ['a void of a loyalty sale of a branch not held', 'kasir', async (who) => {
            const id = await settle(s, s.owner, sale(s, await member(s), { branch: s.branches[1] }));
            return loyalty(who, 'void', voidOf(id, s.branches[1]));
        }, 403],
        ['a void named with a held branch of a sale of another', 'kasir', async (who) => {
            const id = await settle(s, s.owner, sale(s, await member(s), { branch: s.branches[1] }));
            return loyalty(who, 'void', voidOf(id, branch()));
        }, 403],
        ['a loyalty sale in a branch not held', 'kasir',
            async (who) => loyalty(who, 'complete', sale(s, await member(s), { branch: s.branches[1] })), 403],
        ['a void of an unsent sale in a branch not held', 'kasir', async (who) => {
            const pending = { ...sale(s, await member(s), { branch: s.branches[1] }), offline: true };
            return loyalty(who, 'void-pending', { ...voidOf(pending.request_id, s.branches[1]), pending });
        }, 403],
        ['checkout-context of a branch not held', 'kasir',
            (who) => loyalty(who, 'checkout-context', { branch: s.branches[1] }), 403],
        ['a void of a loyalty sale of the cashier\'s branch', 'kasir', async (who) => {
            const body = sale(s, await member(s), { booked: true });
            const id = await settle(s, who, body);
            const voided = await loyalty(who, 'void', voidOf(id, branch()));
            return { ...voided, receipt: await loyalty(who, 'receipt', { request_id: body.request_id }) };
        }, 200, async (answer) => {
            const rows = answer.receipt.body.data;
            assert.deepEqual(rows.AccountStatements.map((r) => Number(r.amount)).sort(), [-5000, 5000]);
            assert.deepEqual(rows.Stocks.map((r) => r.qty).sort(), [-5, 5]);
        }],
        ['a void of an unsent sale of the cashier\'s branch', 'kasir', async (who) => {
            const pending = { ...sale(s, await member(s), { booked: true }), offline: true };
            return loyalty(who, 'void-pending', { ...voidOf(pending.request_id, branch()), pending });
        }, 200, async (answer) => assert.equal(answer.body.data.loyalty.state, 'reversed')],

        // The lines of a finished sale stay as they were.
        ['a line of a paid sale', 'kasir',
            async (who) => who.patch(`/items/OrderItems/${(await bookedSale()).line}`, { qty: 0 }), 403],
        ['a line of a paid sale', 'owner',
            async (who) => who.patch(`/items/OrderItems/${(await bookedSale()).line}`, { qty: 0 }), 200],
        ['a line of a held order', 'kasir', async (who) => {
            const held = await order(who, { status: 'Saved' });
            const line = await who.create('OrderItems', { orders: held, qty: 1, price: 1000, branch: branch() });
            return who.patch(`/items/OrderItems/${line}`, { qty: 0 });
        }, 200],

        // A cashier's statements and stock movements are those of a sale or its void.
        ['a statement naming no order', 'kasir',
            (who) => who.post('/items/AccountStatements', statement({ amount: 1, entity_id: 'bogus' })), 403],
        ['a statement naming another tenant\'s order', 'kasir', async (who) => {
            const theirs = await other.create('Orders', { status: 'Completed', total: 1, branch: tenant('other').branch });
            return who.post('/items/AccountStatements', statement({ amount: 1, entity_id: theirs }));
        }, 403],
        ['a sale statement of another amount than the sale\'s', 'kasir',
            async (who) => who.post('/items/AccountStatements', statement({ amount: 999999, entity_id: await paidBy(who) })), 403],
        ['a sale statement of the sale\'s total', 'kasir',
            async (who) => who.post('/items/AccountStatements', statement({ amount: 3000, entity_id: await paidBy(who) })), 200],
        ['a second sale statement of one sale', 'kasir', async (who) => {
            const id = await paidBy(who);
            await who.create('AccountStatements', statement({ amount: 3000, entity_id: id }));
            return who.post('/items/AccountStatements', statement({ amount: 3000, entity_id: id }));
        }, 403],
        ['a refund of a sale not voided', 'kasir', async (who) =>
            who.post('/items/AccountStatements', statement({
                type: 'Credit', amount: -2000, entity_id: (await bookedSale()).id, description: 'Pembatalan SO-1',
            })), 403],
        ['the refund of a voided sale', 'kasir', async (who) => {
            const { id } = await bookedSale();
            await who.patch(`/items/Orders/${id}`, { status: 'Void' });
            return who.post('/items/AccountStatements', statement({
                type: 'Credit', amount: -2000, entity_id: id, description: 'Pembatalan SO-1',
            }));
        }, 200],
        ['a free statement', 'owner',
            (who) => who.post('/items/AccountStatements', statement({ amount: 5, entity: null, description: 'Modal' })), 200],
        ['a stock movement of no sale', 'kasir', (who) =>
            who.post('/items/Stocks', { item: s.item, qty: 1000, type: 'In', note: 'Pembatalan x', branch: branch() }), 403],
        ['a void bringing back more than the sale took', 'kasir', async (who) => {
            const { id } = await bookedSale();
            await who.patch(`/items/Orders/${id}`, { status: 'Void' });
            return who.post('/items/Stocks', { orders: id, item: s.item, qty: 1000, type: 'In', note: 'Pembatalan SO-1', branch: branch() });
        }, 403],
        ['a void bringing back what the sale took', 'kasir', async (who) => {
            const { id } = await bookedSale();
            await who.patch(`/items/Orders/${id}`, { status: 'Void' });
            return who.post('/items/Stocks', { orders: id, item: s.item, qty: 2, type: 'In', note: 'Pembatalan SO-1', branch: branch() });
        }, 200],
        ['a sale movement putting stock in', 'kasir', async (who) =>
            who.post('/items/Stocks', { orders: await paidBy(who), item: s.item, qty: 5, type: 'In', note: 'Penjualan SO-1', branch: branch() }), 403],

        // A void never takes a balance below zero, and frees the held order's table.
        ['a void of an earning sale whose points were spent', 'kasir', async (who) => {
            const m = await member(s);
            const earning = await settle(s, who, sale(s, m)); // earns 5000
            // Redeems 50 and earns nothing: 4950 left.
            await settle(s, who, sale(s, m, { qty: 1, discount: 950, redeem: 50 }));
            return { ...(await loyalty(who, 'void', voidOf(earning, branch()))), account: m.account };
        }, 200, async (answer) => {
            assert.equal(answer.body.data.loyalty.balance, 0);
            assert.equal(await balanceOf(s, answer.account), 0);
            const [last] = (await loyalty(s.owner, 'ledger', { account: answer.account })).body.data;
            assert.equal(last.kind, 'reverse_earn');
            assert.equal(last.points, -4950);
            assert.match(last.reason, /\b50 poin/);
        }],
        ['a loyalty void of a held order frees its table', 'kasir', async (who) => {
            const table = await s.owner.create('DiningTables', { name: uniqueText('Meja'), branch: branch() });
            const held = await settle(s, who, sale(s, await member(s), { status: 'Saved', table }));
            const voided = await loyalty(who, 'void', voidOf(held, branch()));
            assert.equal(voided.status, 200, voided.text);
            return who.post('/items/Orders', { status: 'Saved', branch: branch(), dining_table: table, dining_table_claim_key: table });
        }, 200],

        // A request id names one request, whatever its action.
        ['a sale under an enrolment\'s request id', 'kasir', async (who) => {
            const body = sale(s, await member(s));
            const customer = await s.owner.create('Customers', { name: 'Budi', phone: uniqueText('08') });
            const enrolled = await loyalty(who, 'enroll', { request_id: body.request_id, customer });
            assert.equal(enrolled.status, 200, enrolled.text);
            return loyalty(who, 'complete', body);
        }, 409],
        ['an enrolment under a sale\'s request id', 'kasir', async (who) => {
            const body = sale(s, await member(s));
            await settle(s, who, body);
            const customer = await s.owner.create('Customers', { name: 'Budi', phone: uniqueText('08') });
            return loyalty(who, 'enroll', { request_id: body.request_id, customer });
        }, 409],

        // A sale is final and counted once, on every path.
        ['a loyalty sale sent again under a new request id earns nothing more', 'kasir', async (who) => {
            const m = await member(s);
            const first = sale(s, m);
            await settle(s, who, first);
            const again = structuredClone(first);
            const id = randomUUID();
            Object.assign(again, { request_id: id });
            Object.assign(again.checkout, { checkout_id: id });
            Object.assign(again.checkout.operations[0], { local_pk: id });
            again.checkout.operations[0].payload.local_id = first.request_id;
            return { ...(await loyalty(who, 'complete', again)), account: m.account };
        }, 200, async (answer) => {
            assert.equal(await balanceOf(s, answer.account), 5000);
            const ledger = (await loyalty(s.owner, 'ledger', { account: answer.account })).body.data;
            assert.equal(ledger.filter((e) => e.kind === 'earn').length, 1);
        }],
        ['an offline loyalty sale whose total does not follow from its lines', 'kasir', async (who) => {
            const body = { ...sale(s, await member(s), { qty: 100 }), offline: true };
            const [placed, line] = body.checkout.operations;
            Object.assign(placed.payload, { subtotal: 500000, total: 1, payment_amount: 1 });
            Object.assign(line.payload, { price: 5000, subtotal: 500000 });
            return { ...(await loyalty(who, 'complete', body)), localId: body.request_id };
        }, 400, async (answer) => assert.equal(await orderByLocalId(answer.localId), undefined)],
        ['an offline loyalty sale carries the cost of what it sold', 'kasir', async (who) => {
            const body = { ...sale(s, await member(s), { qty: 3 }), offline: true };
            return { ...(await loyalty(who, 'complete', body)), localId: body.request_id };
        }, 200, async (answer) => {
            const [line] = await linesOf((await orderByLocalId(answer.localId)).id);
            assert.deepEqual([Number(line.cost), Number(line.total_cost)], [COST, COST * 3]);
        }],
        ['a line added to a paid sale', 'kasir', async (who) =>
            who.post('/items/OrderItems', { orders: (await bookedSale()).id, item: s.item, qty: 500, price: 1000, subtotal: 500000, branch: branch() }), 409],
        ['a line added to a voided sale', 'kasir', async (who) => {
            const { id } = await bookedSale();
            await who.patch(`/items/Orders/${id}`, { status: 'Void' });
            return who.post('/items/OrderItems', { orders: id, item: s.item, qty: 1, price: 1000, subtotal: 1000, branch: branch() });
        }, 409],
        ['a held line moved onto a paid sale', 'kasir', async (who) =>
            who.patch(`/items/OrderItems/${(await heldOrder(who)).line}`, { orders: (await bookedSale()).id }), 409],
        ['a checkout of only a line for a paid sale', 'kasir', async (who) => {
            const { id } = await bookedSale();
            const line = randomUUID();
            return who.post('/brindo-checkout/complete', {
                version: 1, checkout_id: randomUUID(), operations: [{
                    collection: 'OrderItems', op: 'create', local_pk: line, branch: branch(),
                    payload: { orders: id, item: s.item, qty: 500, price: 1000, subtotal: 500000 },
                }],
            });
        }, 409],
        ['a held order completed with the total of its old lines', 'kasir', async (who) => {
            const held = await heldOrder(who);
            await who.patch(`/items/OrderItems/${held.line}`, { qty: 100, subtotal: 100000 });
            return { ...(await who.patch(`/items/Orders/${held.id}`, { status: 'Completed', payment_amount: 5000 })), id: held.id };
        }, 400, async (answer) => assert.equal((await rowOf('Orders', answer.id)).status, 'Saved')],
        ['a held order completed through a checkout with the total of its old lines', 'kasir', async (who) => {
            const held = await heldOrder(who);
            await who.patch(`/items/OrderItems/${held.line}`, { qty: 100, subtotal: 100000 });
            return { ...(await who.post('/brindo-checkout/complete', completion(held, { subtotal: 5000, total: 5000 }))), id: held.id };
        }, 400, async (answer) => assert.equal((await rowOf('Orders', answer.id)).status, 'Saved')],
        ['a changed held order completed with its new total costs its final lines', 'kasir', async (who) => {
            const held = await heldOrder(who, 1);
            await who.patch(`/items/OrderItems/${held.line}`, { qty: 100, subtotal: 100000 });
            return { ...(await who.post('/brindo-checkout/complete', completion(held, { subtotal: 100000, total: 100000 }))), id: held.id };
        }, 200, async (answer) => {
            assert.equal((await rowOf('Orders', answer.id)).status, 'Completed');
            const [line] = await linesOf(answer.id);
            assert.deepEqual([Number(line.cost), Number(line.total_cost)], [COST, COST * 100]);
        }],
        ['a held order paid through a checkout with its lines replaced', 'kasir', async (who) => {
            const held = await heldOrder(who, 1);
            const op = (collection, verb, localPk, payload) => ({ collection, op: verb, local_pk: localPk, branch: branch(), payload });
            return { ...(await who.post('/brindo-checkout/complete', {
                version: 1, checkout_id: held.localId, operations: [
                    op('Orders', 'create', held.localId, { local_id: held.localId, status: 'Completed', subtotal: 2000, total: 2000, payment_amount: 2000 }),
                    op('OrderItems', 'delete', held.line, {}),
                    op('OrderItems', 'create', randomUUID(), { orders: held.localId, item: s.item, price: 1000, qty: 2, subtotal: 2000 }),
                ],
            })), id: held.id };
        }, 200, async (answer) => {
            const lines = (await (await admin()).get(`/items/OrderItems?filter[orders][_eq]=${answer.id}&filter[is_deleted][_eq]=false&fields=qty,total_cost`)).body.data;
            assert.deepEqual(lines.map((l) => [l.qty, Number(l.total_cost)]), [[2, COST * 2]]);
        }],
        ['stock taken out by a sale\'s note for an item it never had', 'kasir', async (who) => {
            const { id } = await bookedSale();
            const other = await s.owner.create('Items', { product: (await rowOf('Items', s.item, 'product')).product, name: 'Teh', price: 1 });
            return who.post('/items/Stocks', { orders: id, item: other, qty: -1000, type: 'Out', note: 'Penjualan SO-1', branch: branch() });
        }, 403],
        ['stock taken out beyond what the sale sold', 'kasir', async (who) => {
            const body = checkout(2);
            body.operations.pop();
            const done = await who.post('/brindo-checkout/complete', body);
            assert.equal(done.status, 200, done.text);
            const id = done.body.data.mappings[0].cloud_id;
            const out = (qty) => who.post('/items/Stocks', { orders: id, item: s.item, qty, type: 'Out', note: 'Penjualan SO-1', branch: branch() });
            assert.equal((await out(-2)).status, 200);
            return out(-1);
        }, 403],
        ['a second till completing a sale with rows of its own', 'kasir', async (who) => {
            const body = checkout();
            const first = await who.post('/brindo-checkout/complete', body);
            assert.equal(first.status, 200, first.text);
            const again = await who.post('/brindo-checkout/complete', structuredClone(body));
            assert.deepEqual(again.body, first.body);
            const second = structuredClone(body);
            const orderId = body.checkout_id;
            const placed = second.operations[0].payload;
            Object.assign(placed, { subtotal: 6000, total: 6000, payment_amount: 6000 });
            second.operations.push(
                { collection: 'Customers', op: 'create', local_pk: randomUUID(), branch: null, payload: { name: 'Budi' } },
                { collection: 'OrderItems', op: 'create', local_pk: randomUUID(), branch: branch(), payload: { orders: orderId, item: s.item, price: 1000, qty: 1, subtotal: 1000 } },
                { collection: 'Stocks', op: 'create', local_pk: '2', branch: branch(), payload: { item: s.item, type: 'Out', qty: -1, orders: orderId, note: 'Penjualan SO-1', local_id: `checkout:${orderId}:stock:2` } },
            );
            return { ...(await who.post('/brindo-checkout/complete', second)), id: first.body.data.mappings[0].cloud_id };
        }, 409, async (answer) => {
            assert.equal(answer.body.errors[0].extensions.code, 'SALE_ALREADY_FINISHED');
            assert.equal((await linesOf(answer.id)).length, 1);
        }],

        // What a write leaves is judged, whatever the shape of the request that made it.
        ['a line naming a paid sale as an object', 'kasir', async (who) => {
            const { id } = await plainSale(who, 3);
            return { ...(await who.post('/items/OrderItems', { orders: { id }, item: s.item, qty: 500, price: 1000, subtotal: 500000, branch: branch() })), id };
        }, 400, async (answer) => assert.equal((await linesOf(answer.id)).length, 1)],
        ['a held line moved onto a paid sale named as an object', 'kasir', async (who) => {
            const held = await heldOrder(who);
            const { id } = await plainSale(who, 3);
            return { ...(await who.patch(`/items/OrderItems/${held.line}`, { orders: { id } })), id };
        }, 400, async (answer) => assert.equal((await linesOf(answer.id)).length, 1)],
        ['a line naming a paid sale as an object through GraphQL', 'kasir', async (who) => {
            const { id } = await plainSale(who, 3);
            // GraphQL takes big integers as text.
            const data = { orders: { id }, item: s.item, qty: 500, price: '1000', subtotal: '500000', branch: branch() };
            return { ...(await graphql(who, createLine, { data })), id };
        }, 403, async (answer) => assert.equal((await linesOf(answer.id)).length, 1)],
        ['a production naming a paid sale as an object', 'kasir', async (who) => {
            const { id } = await plainSale(who, 3);
            return who.post('/items/Productions', { orders: { id }, item: s.item, qty: 100, branch: branch() });
        }, 400],
        ['stock taken out for materials added to a paid sale by an object', 'kasir', async (who) => {
            const { id } = await plainSale(who, 3);
            const run = await s.owner.create('Productions', { orders: id, item: s.item, qty: 1, branch: branch() });
            await who.post('/items/ProductionMaterials', { production: { id: run }, material_item: s.item, qty: 101, branch: branch() });
            return { ...(await who.post('/items/Stocks', { orders: id, item: s.item, qty: -101, type: 'Out', note: 'Penjualan SO-1', branch: branch() })), id };
        }, 403, async (answer) => assert.equal(await stockOutOf(answer.id), 3)],
        ['a line whose order is a finished sale created with it', 'kasir', async (who) => {
            const note = uniqueText('bersarang');
            return { ...(await who.post('/items/OrderItems', nestedSale(note))), note };
        }, 400, async (answer) => assert.deepEqual(await ordersNoted(answer.note), [])],
        ['a line whose order is a finished sale created with it, through GraphQL', 'kasir', async (who) => {
            const note = uniqueText('bersarang');
            const { orders, ...line } = nestedSale(note);
            const data = {
                ...line, price: '5000', subtotal: '5000', orders: { ...orders, subtotal: '0', total: '0' },
            };
            return { ...(await graphql(who, createLine, { data })), note };
        }, 403, async (answer) => assert.deepEqual(await ordersNoted(answer.note), [])],
        ['a line whose order is a finished sale created with it, by import', 'kasir', async (who) => {
            const note = uniqueText('bersarang');
            return { ...(await importRows(who, 'OrderItems', [nestedSale(note)])), note };
        }, 403, async (answer) => assert.deepEqual(await ordersNoted(answer.note), [])],
        ['a second order under a sale\'s local id', 'kasir', async (who) => {
            const localId = randomUUID();
            const first = await who.post('/items/Orders', { status: 'Saved', branch: branch(), local_id: localId });
            assert.equal(first.status, 200, first.text);
            return { ...(await who.post('/items/Orders', { status: 'Saved', branch: branch(), local_id: localId })), localId };
        }, 400, async (answer) => {
            const rows = (await (await admin()).get(`/items/Orders?filter[local_id][_eq]=${answer.localId}&fields=id`)).body.data;
            assert.equal(rows.length, 1);
        }],
        ['a loyalty completion of a paid plain sale earns nothing', 'kasir', async (who) => {
            const m = await member(s);
            const { body, id } = await plainSale(who);
            return { ...(await loyalty(who, 'complete', asLoyalty(m, body))), account: m.account, id };
        }, 200, async (answer) => {
            assert.equal(await balanceOf(s, answer.account), 0);
            assert.equal((await rowOf('Orders', answer.id)).loyalty_state, null);
        }],
        ['a loyalty completion of a voided plain sale earns nothing', 'kasir', async (who) => {
            const m = await member(s);
            const { body, id } = await plainSale(who);
            assert.equal((await who.patch(`/items/Orders/${id}`, { status: 'Void' })).status, 200);
            return { ...(await loyalty(who, 'complete', asLoyalty(m, body))), account: m.account };
        }, 200, async (answer) => assert.equal(await balanceOf(s, answer.account), 0)],
        ['a redemption on a paid plain sale takes nothing off it', 'kasir', async (who) => {
            const m = await member(s);
            await settle(s, who, sale(s, m)); // 5000 points
            const { body, id } = await plainSale(who);
            return { ...(await loyalty(who, 'complete', asLoyalty(m, body, 4000))), account: m.account, id };
        }, 200, async (answer) => {
            assert.equal(await balanceOf(s, answer.account), 5000);
            const order = await rowOf('Orders', answer.id);
            assert.equal(Number(order.loyalty_discount_amount ?? 0), 0);
            assert.equal(Number(order.total), 5000);
        }],
        ['stock taken out by a held line raised for it and set back', 'kasir', async (who) => {
            const held = await heldOrder(who, 1);
            await who.patch(`/items/OrderItems/${held.line}`, { qty: 100, subtotal: 100000 });
            const out = await who.post('/items/Stocks', { orders: held.id, item: s.item, qty: -100, type: 'Out', note: 'Penjualan SO-1', branch: branch() });
            await who.patch(`/items/OrderItems/${held.line}`, { qty: 1, subtotal: 1000 });
            await who.patch(`/items/Orders/${held.id}`, { status: 'Completed', payment_amount: 1000 });
            return { ...out, id: held.id };
        }, 403, async (answer) => assert.equal(await stockOutOf(answer.id), 0)],
        ['a held order dated by milliseconds far ahead', 'kasir',
            (who) => who.post('/items/Orders', { status: 'Saved', branch: branch(), created_at: farAhead }), 400],
        ['a held order moved ahead in time', 'kasir', async (who) => {
            const held = await heldOrder(who, 1);
            const before = (await rowOf('Orders', held.id)).created_at;
            return { ...(await who.patch(`/items/Orders/${held.id}`, { created_at: '2099-06-01T00:00:00Z' })), id: held.id, before };
        }, 400, async (answer) => assert.equal((await rowOf('Orders', answer.id)).created_at, answer.before)],
        ['a sale\'s stock row dated ahead', 'kasir', async (who) => {
            const { id } = await plainSale(who, 3);
            await who.patch(`/items/Orders/${id}`, { status: 'Void' });
            return who.post('/items/Stocks', { orders: id, item: s.item, qty: 1, type: 'In', note: 'Pembatalan SO-1', branch: branch(), created_at: '2099-06-01T00:00:00Z' });
        }, 400],
        ['a stock row dated ahead', 'owner', (who) =>
            who.post('/items/Stocks', { item: s.item, qty: 5, type: 'In', note: 'Koreksi', branch: branch(), created_at: new Date(farAhead).toISOString() }), 400],
        ['a batch above the cap', 'owner', async (who) => {
            const name = uniqueText('massal');
            return { ...(await who.post('/items/Customers', Array.from({ length: 201 }, () => ({ name })))), name };
        }, 400, async (answer) => {
            const stored = await (await admin()).get(`/items/Customers?filter[name][_eq]=${answer.name}&fields=id`);
            assert.deepEqual(stored.body.data, []);
        }],
        // A shared till: each of its users holds a registration of its installation of her own.
        ...[['owner', 'kasir'], ['kasir', 'owner']].map(([first, role]) => [
            `a till's installation the ${first} registered first`, role, async (who) => {
                const installation = randomUUID();
                const registered = await s[first].post(register, { installation_id: installation, token: `token-${first}` });
                assert.equal(registered.status, 200, registered.text);
                return { ...(await who.post(register, { installation_id: installation, token: `token-${role}` })), installation };
            }, 200, async (answer) => {
                const rows = await devicesOf(answer.installation);
                assert.deepEqual(rows, [
                    { user: await userId(s.kasir), token: 'token-kasir' },
                    { user: await userId(s.owner), token: 'token-owner' },
                ]);
                // Each takes back her own row only.
                const removed = await s.kasir.post(unregister, { installation_id: answer.installation, token: 'token-kasir' });
                assert.equal(removed.status, 200, removed.text);
                assert.deepEqual(await devicesOf(answer.installation), [{ user: await userId(s.owner), token: 'token-owner' }]);
            },
        ]),
        ['installations past the bound of one user', 'admin', async (who) => {
            const answers = [];
            for (let i = 0; i <= MAX_INSTALLATIONS; i += 1)
                answers.push(await who.post(register, { installation_id: randomUUID(), token: `token-${i}` }));
            assert.deepEqual(answers.slice(0, -1).map((a) => a.status), answers.slice(0, -1).map(() => 200));
            return answers.at(-1);
        }, 400, async () => {
            const rows = (await (await admin()).get(`/items/PushDevices?filter[user][_eq]=${await userId(s.admin)}&fields=id&limit=-1`)).body.data;
            assert.equal(rows.length, MAX_INSTALLATIONS);
        }],
        ['a push token of 4,000 characters', 'kasir', async (who) => {
            const installation = randomUUID();
            return { ...(await who.post(register, { installation_id: installation, token: 'x'.repeat(4000) })), installation };
        }, 400, async (answer) => assert.deepEqual(await devicesOf(answer.installation), [])],

        // An id in any letter case names the same sale: it is paid once and refunded once,
        // through every path.
        ['a sale\'s payment booked again under its id in other letters', 'kasir', async (who) => {
            const id = await paidBy(who);
            const answers = [];
            for (const spelled of spellingsOf(id))
                answers.push(await who.post('/items/AccountStatements', statement({ amount: 3000, entity_id: spelled })));
            answers.push(await who.post('/brindo-checkout/complete', {
                version: 1, checkout_id: randomUUID(), operations: [{
                    collection: 'AccountStatements', op: 'create', local_pk: randomUUID(), branch: branch(),
                    payload: { type: 'Debit', amount: 3000, entity: 'Orders', entity_id: id, description: 'Penjualan SO-1' },
                }],
            }));
            return { ...answers.at(-1), statuses: answers.map((a) => a.status), id };
        }, 403, async (answer) => {
            assert.deepEqual(answer.statuses, [200, 403, 403, 403]);
            assert.deepEqual(await amountsNaming(answer.id), [3000]);
        }],
        ['a voided sale refunded again under its id in other letters', 'kasir', async (who) => {
            const { id } = await bookedSale();
            assert.equal((await who.patch(`/items/Orders/${id}`, { status: 'Void' })).status, 200);
            const answers = [];
            for (const spelled of spellingsOf(id)) {
                answers.push(await who.post('/items/AccountStatements', statement({
                    type: 'Credit', amount: -2000, entity_id: spelled, description: 'Pembatalan SO-1',
                })));
            }
            return { ...answers.at(-1), statuses: answers.map((a) => a.status), id };
        }, 403, async (answer) => {
            assert.deepEqual(answer.statuses, [200, 403, 403]);
            assert.deepEqual(await amountsNaming(answer.id), [-2000, 2000]);
        }],
        ['a held order claiming its table under the table\'s id in other letters', 'kasir', async (who) => {
            const table = (await s.owner.create('DiningTables', { name: uniqueText('Meja'), branch: branch() }));
            const claim = (key) => who.post('/items/Orders', { status: 'Saved', branch: branch(), dining_table: key, dining_table_claim_key: key });
            const first = await claim(table);
            assert.equal(first.status, 200, first.text);
            return claim(table.toUpperCase());
        }, 400],

        // Every spelling of a route is the route: its refusals and its turns hold alike.
        ...['/GraphQL', '/graphql/', '/Graphql'].map((path) => [
            `a cashier's GraphQL write on "${path}"`, 'kasir', async (who) => {
                const name = uniqueText('ejaan');
                return { ...(await call(who.token, 'POST', path, { query: createCustomer, variables: { name } })), name };
            }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ['a cashier\'s GraphQL write on "/GRAPHQL/System/"', 'kasir', async (who) => {
            const name = uniqueText('ejaan');
            return { ...(await call(who.token, 'POST', '/GRAPHQL/System/', { query: `mutation { update_users_me(data: {first_name: "${name}"}) { id } }` })), name };
        }, 403, async (answer) => assert.notEqual((await s.kasir.get('/users/me?fields=first_name')).body.data.first_name, answer.name)],
        ...['/Utils/Import/Customers', '/utils/import/Customers/', '/UTILS/IMPORT/Customers'].map((path) => [
            `a cashier's import on "${path}"`, 'kasir', async (who) => {
                const name = uniqueText('ejaan');
                return { ...(await importAt(who, path, [{ name }])), name };
            }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ...['/items/Orders', '/Items/Orders', '/items/Orders/', '/ITEMS/Orders/'].map((path) => [
            `a batch above the cap on "${path}" is refused before its first row is written`, 'owner', async (who) => {
                // Its second row repeats the first's device id: written one by one, the second
                // would fail on it first.
                const localId = randomUUID();
                return call(who.token, 'POST', path, Array.from({ length: 201 }, () => ({ status: 'Saved', branch: branch(), local_id: localId })));
            }, 400, async (answer) => assert.match(answer.text, /at most 200 rows/),
        ]),

        // GraphQL and imports are the server's administrator's: a user of a tenant sends neither.
        ...['owner', 'admin'].map((role) => [
            'GraphQL creates within the cap over two aliases', role, async (who) => {
                const name = uniqueText('alias');
                const rows = Array.from({ length: 100 }, () => ({ name }));
                return { ...(await graphql(who, twoCreates, { a: rows, b: rows })), name };
            }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ...['owner', 'admin'].map((role) => [
            'an import of one row', role, async (who) => {
                const name = uniqueText('impor');
                return { ...(await importAt(who, '/utils/import/Customers', [{ name }])), name };
            }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        // The administrator's imports hold to the one cap on a request's rows.
        ...[['JSON', 'application/json'], ['CSV', 'text/csv']].map(([format, type]) => [
            `an import of 201 rows as ${format}`, 'server', async (who) => {
                const name = uniqueText('impor');
                const rows = Array.from({ length: 201 }, () => ({ name }));
                return { ...(await importAt(who, '/utils/import/Customers', rows, type)), name };
            }, 400, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ['an import of 200 rows', 'server', async (who) => {
            const name = uniqueText('impor');
            return { ...(await importAt(who, '/utils/import/Customers', Array.from({ length: 200 }, () => ({ name })))), name };
        }, 200, async (answer) => assert.equal((await customersNamed(answer.name)).length, 200)],

        // What another shop can learn or stall. A write names its rows by their ids: one "by
        // query" would find its rows before any right is applied, and its answer would tell
        // whether a row the caller may not read matched. A caller who has not signed in is
        // refused before the body is read.
        ...['owner', 'admin', 'kasir', 'public'].flatMap((role) => [
            ['PATCH', '/items/Customers', { query: { filter: { name: { _nnull: true } }, limit: 1 }, data: { phone: 'x' } }],
            ['DELETE', '/items/Customers', { query: { filter: { name: { _nnull: true } }, limit: 1 } }],
            ['PATCH', '/users', { query: { filter: { email: { _nnull: true } }, limit: 1 }, data: { first_name: 'x' } }],
            ['PATCH', '/files', { query: { filter: { id: { _nnull: true } }, limit: 1 }, data: { title: 'x' } }],
            ['DELETE', '/files', { query: { filter: { id: { _nnull: true } }, limit: 1 } }],
            ['PATCH', '/Items/PushDevices/', { query: { filter: { token: { _nnull: true } }, limit: 1 }, data: { token: 'x' } }],
        ].map(([method, path, body]) => [
            `a ${method} of ${path} by query`, role, (who) => call(who.token, method, path, body), role === 'public' ? 403 : 400,
        ])),
        ['an item\'s hidden cost guessed by a write by query', 'kasir', async (who) => {
            const guess = (cost) => who.patch('/items/Items', {
                query: { filter: { _and: [{ id: { _eq: s.item } }, { cost: { _eq: cost } }] }, limit: 1 }, data: { name: 'Kopi' },
            });
            return alike(await guess(COST), await guess(COST + 1));
        }, 400, answeredAlike],
        ['another shop\'s customer\'s phone guessed by a write by query', 'other', async (who) => {
            const phone = uniqueText('0812');
            await s.owner.create('Customers', { name: 'Rahasia', phone });
            const guess = (value) => who.patch('/items/Customers', {
                query: { filter: { phone: { _eq: value } }, limit: 1 }, data: { name: 'x' },
            });
            return alike(await guess(phone), await guess(`${phone}0`));
        }, 400, answeredAlike],
        ['another shop\'s push token guessed by a delete by query', 'other', async (who) => {
            const token = uniqueText('push');
            const registered = await s.kasir.post(register, { installation_id: randomUUID(), token });
            assert.equal(registered.status, 200, registered.text);
            const guess = (value) => who.delete('/items/PushDevices', {
                query: { filter: { token: { _eq: value } }, limit: 1 },
            });
            return alike(await guess(token), await guess(`${token}x`));
        }, 400, answeredAlike],
        ['an account\'s e-mail address guessed by a write by query', 'public', async (who) => {
            const guess = (email) => who.patch('/users', {
                query: { filter: { email: { _eq: email } }, limit: 1 }, data: { first_name: 'x' },
            });
            return alike(await guess(userOf('demo', 'owner').email), await guess('tidak-ada@contoh.example.com'));
        }, 403, answeredAlike],

        // An import is refused to every user of a tenant before its file is read; the
        // administrator's answers at once when it holds no row, and one file holds every row.
        ...['owner', 'admin', 'kasir'].map((role) => [
            'an import of an empty list', role, (who) => importParts(who, '/utils/import/Customers', [[]]), 403,
        ]),
        ['an import of an empty list', 'server',
            (who) => importParts(who, '/utils/import/Customers', [[]]), 200,
            async () => assert.equal((await call(null, 'GET', '/server/health', undefined, {}, { timeoutMs: 5000 })).status, 200)],
        ...[['owner', 403], ['server', 400]].map(([role, status]) => [
            'an import of two files of one row and 300', role, async (who) => {
                const name = uniqueText('impor');
                return { ...(await importParts(who, '/utils/import/Customers', [[{ name }], Array.from({ length: 300 }, () => ({ name }))])), name };
            }, status, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ['an import of two files of one row each', 'server', async (who) => {
            const name = uniqueText('impor');
            return { ...(await importParts(who, '/utils/import/Customers', [[{ name }], [{ name }]])), name };
        }, 400, async (answer) => assert.deepEqual(await customersNamed(answer.name), [])],
        ['an import of 10 MB', 'owner', async (who) => {
            const name = uniqueText('besar');
            return { ...(await importParts(who, '/utils/import/Customers', [bigRows(name)])), name };
        }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), [])],
        // Refused once its rows pass the cap: what follows them is never read.
        ['an import whose rows pass the cap before its end', 'server', async (who) => {
            const name = uniqueText('impor');
            const rows = JSON.stringify(Array.from({ length: 201 }, () => ({ name }))).slice(0, -1);
            const form = new FormData();
            form.append('file', new Blob([`${rows},{"name": tidak terbaca`], { type: 'application/json' }), 'rows.json');
            return { ...(await call(who.token, 'POST', '/utils/import/Customers', form)), name };
        }, 400, async (answer) => {
            assert.match(answer.text, /at most 200 rows/);
            assert.deepEqual(await customersNamed(answer.name), []);
        }],

        // A cashier writes no setting, on any path.
        ['a copy of the business name as a setting', 'kasir', async (who) => {
            const name = (await rowOf('Subscriptions', s.tenant, 'business_name')).business_name;
            return who.post('/items/SettingGeneral', { local_id: 'business_name', name: 'business_name', value: name });
        }, 403, async () => assert.deepEqual(await settingsNamed('business_name'), [])],
        ['a setting under another setting\'s key', 'kasir', async (who) => {
            const name = (await rowOf('Subscriptions', s.tenant, 'business_name')).business_name;
            const answer = await who.post('/items/SettingGeneral', { local_id: 'receipt_footer', name: 'business_name', value: name });
            const owners = await s.owner.post('/items/SettingGeneral', { local_id: 'receipt_footer', name: 'receipt_footer', value: 'Terima kasih' });
            return { ...answer, owners };
        }, 403, async (answer) => assert.equal(answer.owners.status, 200, answer.owners.text)],
        ...[['PATCH', { value: 'Toko Lain' }], ['PATCH', {}], ['DELETE', undefined]].map(([method, body]) => [
            `a ${method} of a setting`, 'kasir', async (who) => {
                const id = await s.owner.create('SettingGeneral', { local_id: uniqueText('setelan'), name: 'receipt_header', value: 'Halo' });
                return { ...(await call(who.token, method, `/items/SettingGeneral/${id}`, body)), id };
            }, 403, async (answer) => assert.equal((await rowOf('SettingGeneral', answer.id, 'value')).value, 'Halo'),
        ]),
        ['a payment method', 'kasir', (who) =>
            who.post('/items/SettingPaymentMethods', { local_id: uniqueText('qris'), name: 'qris', label: 'QRIS', type: 'Bank' }), 403],
        ['a setting sent with a sale', 'kasir', async (who) => {
            const body = checkout(1);
            const key = uniqueText('setelan');
            body.operations.push({ collection: 'SettingGeneral', op: 'create', local_pk: key, branch: null, payload: { local_id: key, name: key, value: 'x' } });
            return { ...(await who.post('/brindo-checkout/complete', body)), key };
        }, 403, async (answer) => assert.deepEqual(await settingsNamed(answer.key), [])],

        ...['kasir', 'owner'].map((role) => [
            'a write through the realtime socket', role, async (who) => {
                const name = uniqueText('soket');
                return { ...(await overSocket(who, { type: 'items', collection: 'Customers', action: 'create', data: { name } })), name };
            }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), []),
        ]),
        ['a GraphQL write through the realtime socket', 'kasir', async (who) => {
            const name = uniqueText('soket');
            return { ...(await graphqlOverSocket(who, createCustomer, { name })), name };
        }, 403, async (answer) => assert.deepEqual(await customersNamed(answer.name), [])],

        // Statements are held like orders: a time ahead is refused, and a number is the
        // server's unless it is the one the server would give (or a free one below it).
        ['a cashier\'s payment dated far ahead', 'kasir', async (who) => {
            const id = await paidBy(who);
            return { ...(await who.post('/items/AccountStatements', statement({ amount: 3000, entity_id: id, created_at: '2099-12-31T00:00:00Z' }))), id };
        }, 400, async (answer) => assert.deepEqual(await amountsNaming(answer.id), [])],
        ['an owner\'s statement moved ahead', 'owner', async (who) => {
            const id = await who.create('AccountStatements', statement({ amount: 5, entity: null, description: 'Modal', created_at: new Date().toISOString() }));
            const before = (await rowOf('AccountStatements', id)).created_at;
            return { ...(await who.patch(`/items/AccountStatements/${id}`, { created_at: '2099-12-31T00:00:00Z' })), id, before };
        }, 400, async (answer) => assert.equal((await rowOf('AccountStatements', answer.id)).created_at, answer.before)],
        ['a cashier\'s payment numbered far along its day', 'kasir', async (who) => {
            const day = jakartaDay();
            const sent = `TRX/${day}/999999999`;
            const answer = await who.post('/items/AccountStatements?fields=number', statement({
                amount: 3000, entity_id: await paidBy(who), number: sent, created_at: new Date().toISOString(),
            }));
            const next = await s.owner.post('/items/AccountStatements?fields=number', statement({ amount: 5, entity: null, description: 'Modal', created_at: new Date().toISOString() }));
            return { ...answer, numbers: [answer.body.data?.number, next.body.data?.number], day };
        }, 200, async (answer) => {
            for (const number of answer.numbers) {
                assert.match(number, new RegExp(`^TRX/${answer.day}/[0-9]{3}$`));
            }
        }],
        ['a cashier\'s payment numbered as a refund of another day', 'kasir', async (who) =>
            who.post('/items/AccountStatements?fields=number', statement({
                amount: 3000, entity_id: await paidBy(who), number: 'VOID/991231/001', created_at: new Date().toISOString(),
            })), 200, async (answer) => assert.match(answer.body.data.number, new RegExp(`^TRX/${jakartaDay()}/[0-9]{3}$`))],

        // A held order's lines take their turn beside other writes of it.
        ['line edits beside note edits of one held order', 'kasir', async (who) => {
            const held = await heldOrder(who, 1);
            const answers = [];
            for (let i = 0; i < 8; i += 1) {
                answers.push(...await Promise.all([
                    who.patch(`/items/OrderItems/${held.line}`, { qty: i + 2, subtotal: 1000 * (i + 2) }),
                    s.owner.patch(`/items/Orders/${held.id}`, { note: `catatan ${i}` }),
                    who.patch(`/items/OrderItems/${held.line}`, { price: 1000 }),
                ]));
            }
            return answers.find((a) => a.status !== 200) ?? answers[0];
        }, 200],
        // A refusal tells nothing the caller may not read.
        ...[
            ['OrderItems', 'cost', async () => s.owner.create('OrderItems', { orders: await paid(), item: s.item, qty: 1, price: 1000, cost: COST, branch: branch() })],
            ['Productions', 'previous_cost', async () => s.owner.create('Productions', { orders: await paid(), item: s.item, qty: 1, previous_cost: COST, branch: branch() })],
            ['ProductionMaterials', 'unit_cost', async () => s.owner.create('ProductionMaterials', { material_item: s.item, qty: 1, unit_cost: COST, branch: branch() })],
        ].map(([collection, field, made]) => [
            `a guess of a hidden ${collection} ${field}`, 'kasir', async (who) => {
                const id = await made();
                const stored = Number((await rowOf(collection, id, field))[field]);
                const guess = (value) => who.patch(`/items/${collection}/${id}`, { [field]: value });
                return alike(await guess(stored), await guess(stored + 1));
            }, 403, answeredAlike,
        ]),
        ...['owner', 'kasir'].map((role) => [
            'a line of another tenant and a line that does not exist', role, async (who) => {
                const theirs = await other.create('Orders', { status: 'Saved', branch: tenant('other').branch });
                const line = await other.create('OrderItems', { orders: theirs, qty: 1, price: 1, branch: tenant('other').branch });
                const change = (id) => who.patch(`/items/OrderItems/${id}`, { qty: 2 });
                return alike(await change(line), await change(randomUUID()));
            }, 403, answeredAlike,
        ]),
        // An order's number carries its own day, never one ahead.
        ['a held order dated a year ahead', 'kasir',
            (who) => who.post('/items/Orders', { status: 'Saved', branch: branch(), created_at: aYearAhead() }), 400],
        ['a sale dated a year ahead', 'kasir', async (who) => {
            const body = checkout(1);
            body.operations[0].payload.created_at = aYearAhead();
            return who.post('/brindo-checkout/complete', body);
        }, 400],
        ['a sale of an earlier day keeps its day', 'kasir', async (who) => {
            const body = checkout(1);
            body.operations[0].payload.created_at = '2026-03-04T20:00:00Z';
            return who.post('/brindo-checkout/complete', body);
        }, 200, async (answer) => assert.match(answer.body.data.order_number, /^SO-260305/)],
        // References stay in the tenant, the statement's order too.
        ...['owner', 'admin'].map((role) => [
            'a statement naming another tenant\'s order', role, async (who) => {
                const theirs = await other.create('Orders', { status: 'Completed', total: 0, branch: tenant('other').branch });
                return who.post('/items/AccountStatements', statement({ amount: 1, entity_id: theirs }));
            }, 403,
        ]),
        ['a void of a sale that earned no points answers the member\'s balance', 'kasir', async (who) => {
            const m = await member(s);
            await settle(s, who, sale(s, m, { qty: 2 })); // 2000 points
            const free = await settle(s, who, sale(s, m, { qty: 1, discount: 1000 })); // earns none
            return { ...(await loyalty(who, 'void', voidOf(free, branch()))), account: m.account };
        }, 200, async (answer) => assert.equal(answer.body.data.loyalty.balance, 2000)],

        // Keys and messages stay in the tenant.
        ['a table key another tenant took first', 'owner', async (who) => {
            const key = `${branch()}:${uniqueText('meja')}`;
            await other.create('DiningTables', { name: 'x', unique_key: key, branch: tenant('other').branch });
            return who.post('/items/DiningTables', { name: 'x', unique_key: key, branch: branch() });
        }, 200],
        ['a table key taken in the same tenant', 'owner', async (who) => {
            const key = `${branch()}:${uniqueText('meja')}`;
            await who.create('DiningTables', { name: 'x', unique_key: key, branch: branch() });
            return who.post('/items/DiningTables', { name: 'x', unique_key: key, branch: branch() });
        }, 400],
        ['a device of another user', 'kasir', async (who) => {
            const installation = randomUUID();
            const register = `/flows/trigger/${accounts.flows.deviceRegister}`;
            const registered = await s.owner.post(register, { installation_id: installation, token: 't' });
            assert.equal(registered.status, 200, registered.text);
            const answer = await who.post(`/flows/trigger/${accounts.flows.deviceUnregister}`, { installation_id: installation });
            return { ...answer, installation };
        }, 200, async (answer) => {
            const left = await (await admin()).get(`/items/PushDevices?filter[installation_id][_eq]=${answer.installation}`);
            assert.equal(left.body.data.length, 1);
        }],
        ...['owner', 'kasir'].map((role) => [
            'a draft help article', role,
            (who) => who.get('/items/help_articles?filter[slug][_eq]=draf&fields=slug'), 200,
            async (answer) => assert.deepEqual(answer.body.data, []),
        ]),
        ...['owner', 'kasir'].map((role) => [
            'a draft help category', role,
            (who) => who.get('/items/help_categories?filter[slug][_eq]=rahasia&fields=slug'), 200,
            async (answer) => assert.deepEqual(answer.body.data, []),
        ]),
    ];

    for (const [what, role, request, status, check] of rows) {
        test(`${role}: ${what}`, async () => {
            const answer = await request(as[role], s);
            assert.equal(answer.status, status, answer.text);
            if (check) await check(answer);
        });
    }

    test('a staff invite of an address of another tenant answers as a malformed one', async () => {
        const invite = `/flows/trigger/${accounts.flows.staffInvite}`;
        const body = (email) => ({
            name: 'Budi', email, password: randomBytes(12).toString('base64url'), role: accounts.roles.kasir,
        });
        const taken = await s.owner.post(invite, body(userOf('other', 'owner').email));
        const malformed = await s.owner.post(invite, body('bukan-alamat'));
        assert.equal(taken.status, 400, taken.text);
        assert.deepEqual(taken.body, malformed.body);
        assert.equal(JSON.stringify(taken.body).includes('unique'), false);
    });
});
