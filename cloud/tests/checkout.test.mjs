// The checkout endpoint: a sale completes once, a cashier's sale carries the true cost of what
// was sold, what is stored is checked first (refused with "INVALID_SALE", nothing written), and
// one request is bounded in size.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant } from './loyalty-peer.mjs';
import { admin, session, skip, tenant, uniqueText, userOf } from './peer.mjs';

const complete = (as, body) => as.post('/brindo-checkout/complete', body);

// The batch a till sends for one paid sale: the order, its lines, their stock rows and the
// payment statement. `lines` are {item, product, price, qty, cost?}; `order` overrides fields.
function saleBody({ branch, account, lines, order = {}, orderId = randomUUID() }) {
    const subtotal = lines.reduce((sum, l) => sum + l.price * l.qty, 0);
    const number = 'SO-991231001';
    const note = `Penjualan ${number}`;
    const orderPayload = {
        local_id: orderId, number, customer: null, subtotal,
        discount_type: null, discount_percentage: 0, discount_amount: 0,
        additional_cost_type: null, additional_cost_percentage: 0, additional_cost_amount: 0,
        order_type: 'Takeaway', tax_percentage: 0, tax_amount: 0,
        service_charge_percentage: 0, service_charge_amount: 0, total: subtotal,
        payment_method: 'cash', payment_amount: subtotal, payment_note: '-', note: '-',
        status: 'Completed', dining_table: null, created_at: new Date().toISOString(),
        is_deleted: false, ...order,
    };
    const op = (collection, localPk, payload) => ({
        collection, op: 'create', local_pk: localPk, branch, payload,
    });
    const operations = [op('Orders', orderId, orderPayload)];
    lines.forEach((l, i) => {
        const id = randomUUID();
        const costs = l.cost === undefined ? {} : { cost: l.cost, total_cost: l.cost * l.qty };
        operations.push(op('OrderItems', id, {
            local_id: id, orders: orderId, product: l.product, item: l.item, ...costs,
            price: l.price, qty: l.qty, subtotal: l.price * l.qty, note: null, is_deleted: false,
        }));
        const key = String(1000 + i + Math.floor(Math.random() * 1e6));
        operations.push(op('Stocks', key, {
            local_id: `checkout:${orderId}:stock:${key}`, item: l.item, orders: orderId,
            type: 'Out', qty: -l.qty, note, created_at: orderPayload.created_at, is_deleted: false,
        }));
    });
    if (account) {
        const id = randomUUID();
        operations.push(op('AccountStatements', id, {
            local_id: id, number: 'TRX/991231/001', type: 'Debit', account,
            amount: orderPayload.total, created_at: orderPayload.created_at, entity: 'Orders',
            entity_id: orderId, description: note, is_deleted: false,
        }));
    }
    return { orderId, body: { version: 1, checkout_id: orderId, operations } };
}

describe('checkout endpoint', { skip }, () => {
    let owner;
    let kasir;
    let root;
    let branch;
    let account;
    let goods;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        kasir = await session(userOf('demo', 'kasir'));
        root = await admin();
        branch = tenant('demo').branch;
        account = await owner.create('Accounts', { name: uniqueText('Kas'), branch });
        const product = await owner.create('Products', { name: uniqueText('Kopi') });
        // One item with a branch cost (it wins), one with its own cost only.
        const item = (name, price, cost) => owner.create('Items', { product, name, price, cost });
        const latte = await item('Latte', 25000, 9000);
        await owner.create('BranchItemPrice', { branch, item: latte, price: 25000, cost: 7000.4 });
        const tea = await item('Teh', 8000, 2000.5);
        goods = [
            { item: latte, product, price: 25000, qty: 2, ownerCost: 7000 },
            { item: tea, product, price: 8000, qty: 3, ownerCost: 2001 },
        ];
    });

    // What the tenant holds of one sale, as the administrator sees it.
    async function stored(orderId) {
        const orders = await root.get(
            `/items/Orders?filter[local_id][_eq]=${orderId}&fields=id,number,status,total`,
        );
        const ids = orders.body.data.map((o) => o.id);
        const count = async (collection, field) => {
            if (ids.length === 0) return 0;
            const rows = await root.get(
                `/items/${collection}?filter[${field}][_in]=${ids.join(',')}&fields=id&limit=-1`,
            );
            return rows.body.data.length;
        };
        return {
            orders: orders.body.data,
            items: await count('OrderItems', 'orders'),
            stocks: await count('Stocks', 'orders'),
            statements: await count('AccountStatements', 'entity_id'),
        };
    }

    test('a sale sent again answers with the first; one that adds rows is refused; neither writes', async () => {
        const lines = goods.map(({ item, product, price, qty, ownerCost }) => ({
            item, product, price, qty, cost: ownerCost,
        }));
        const { orderId, body } = saleBody({ branch, account, lines });
        const first = await complete(owner, body);
        assert.equal(first.status, 200, first.text);
        const before = await stored(orderId);
        assert.deepEqual(
            [before.orders.length, before.items, before.stocks, before.statements],
            [1, 2, 2, 1],
        );

        // The same request again gets the first answer whole; the same sale sent by another till
        // with its own side rows is refused, its new rows unwritten.
        const again = await complete(owner, structuredClone(body));
        assert.equal(again.status, 200, again.text);
        assert.deepEqual(again.body.data, first.body.data);
        const otherTill = await complete(owner, saleBody({ branch, account, lines, orderId }).body);
        assert.equal(otherTill.status, 409, otherTill.text);
        assert.equal(otherTill.body.errors[0].extensions.code, 'SALE_ALREADY_FINISHED');
        assert.deepEqual(await stored(orderId), before);
    });

    test('one sale sent by several tills at once is stored once', async () => {
        const lines = goods.map(({ item, product, price, qty }) => ({ item, product, price, qty }));
        const { orderId, body } = saleBody({ branch, account, lines });
        const answers = await Promise.all(
            [1, 2, 3, 4].map(() => complete(kasir, structuredClone(body))),
        );
        for (const answer of answers) assert.equal(answer.status, 200, answer.text);
        for (const answer of answers.slice(1)) assert.deepEqual(answer.body, answers[0].body);
        const rows = await stored(orderId);
        assert.deepEqual(
            [rows.orders.length, rows.items, rows.stocks, rows.statements],
            [1, 2, 2, 1],
        );
    });

    test('orders made at once get numbers of their own', async () => {
        const made = await Promise.all(
            Array.from({ length: 8 }, () =>
                kasir.post('/items/Orders', { status: 'Saved', branch, total: 0 }),
            ),
        );
        for (const answer of made) assert.equal(answer.status, 200, answer.text);
        const numbers = made.map((answer) => answer.body.data.number);
        assert.equal(new Set(numbers).size, numbers.length, numbers.join(', '));
    });

    test('a cashier\'s sale stores the costs of an owner\'s sale of the same goods', async () => {
        const lines = (withCost) =>
            goods.map(({ item, product, price, qty, ownerCost }) => ({
                item, product, price, qty, ...(withCost ? { cost: ownerCost } : {}),
            }));
        const costsOf = async (as, withCost) => {
            const { orderId, body } = saleBody({ branch, account, lines: lines(withCost) });
            const answer = await complete(as, body);
            assert.equal(answer.status, 200, answer.text);
            const order = (await stored(orderId)).orders[0].id;
            const rows = await root.get(
                `/items/OrderItems?filter[orders][_eq]=${order}` +
                    '&fields=item,cost,total_cost&sort=item',
            );
            return rows.body.data.map((r) => [r.item, Number(r.cost), Number(r.total_cost)]);
        };
        const ownerCosts = await costsOf(owner, true);
        assert.deepEqual(
            ownerCosts,
            [...goods]
                .sort((a, b) => (a.item < b.item ? -1 : 1))
                .map((g) => [g.item, g.ownerCost, g.ownerCost * g.qty]),
        );
        assert.deepEqual(await costsOf(kasir, false), ownerCosts);
    });

    test('what a sale stores is checked, and a refusal writes nothing', async () => {
        const [latte] = goods;
        const line = { item: latte.item, product: latte.product, price: 25000, qty: 2 };
        const setLine = (field, value) => (ops) => {
            ops[1].payload[field] = value;
        };
        const setOrder = (fields) => (ops) => Object.assign(ops[0].payload, fields);
        const cases = [
            ['a negative quantity', setLine('qty', -5)],
            ['a quantity beyond the bound', setLine('qty', 1e15)],
            ['a fractional quantity', setLine('qty', 1.5)],
            ['a quantity that is text', setLine('qty', 'abc')],
            ['a price beyond the bound', setLine('price', 1e300)],
            ['a price in fractions of a rupiah', setLine('price', 2500.5)],
            ['a line subtotal that is not price × qty', setLine('subtotal', 1)],
            ['a note that is not text', setLine('note', { text: 'x' })],
            ['an order number that is not text', setOrder({ number: 7 })],
            ['a total of 0 for lines worth 50 000', setOrder({ total: 0, payment_amount: 0 })],
            ['a subtotal that is not the sum of the lines', setOrder({ subtotal: 1, total: 1 })],
            ['a tax that does not follow', setOrder({ tax_percentage: 10, tax_amount: 1 })],
            ['a percentage above 100',
                setOrder({ discount_type: 'percentage', discount_percentage: 150 })],
        ];
        for (const [what, spoil] of cases) {
            const { orderId, body } = saleBody({ branch, account, lines: [line] });
            spoil(body.operations);
            const answer = await complete(owner, body);
            assert.equal(answer.status, 400, `${what}: ${answer.status} ${answer.text}`);
            assert.equal(answer.body.errors[0].extensions.code, 'INVALID_SALE', what);
            assert.equal((await stored(orderId)).orders.length, 0, what);
        }

        // The till's own arithmetic passes: 15 005 less 10 % (1 501), service 5 % and tax 10 %.
        const { orderId, body } = saleBody({
            branch,
            account,
            lines: [{ ...line, price: 15005, qty: 1 }],
            order: {
                discount_type: 'percentage', discount_percentage: 10, discount_amount: 1501,
                service_charge_percentage: 5, service_charge_amount: 675,
                tax_percentage: 10, tax_amount: 1418, total: 15597, payment_amount: 20000,
            },
        });
        const answer = await complete(owner, body);
        assert.equal(answer.status, 200, answer.text);
        assert.equal(Number((await stored(orderId)).orders[0].total), 15597);
    });

    test('a body over the cap is refused at once; another tenant reads meanwhile', async () => {
        const creates = (n) =>
            Array.from({ length: n }, () => {
                const id = randomUUID();
                return {
                    collection: 'Customers', op: 'create', local_pk: id, branch: null,
                    payload: { local_id: id, name: 'Pelanggan Massal' },
                };
            });
        const tag = uniqueText('massal');
        const tooMany = { version: 1, checkout_id: tag, operations: creates(501) };
        const refused = await complete(owner, tooMany);
        assert.equal(refused.status, 400, refused.text);
        assert.equal(refused.body.errors[0].extensions.code, 'INVALID_SALE');
        const written = await root.get(
            `/items/Customers?filter[local_id][_eq]=${tooMany.operations[0].local_pk}&fields=id`,
        );
        assert.deepEqual(written.body.data, []);

        // The largest legal body holds the database only briefly: another tenant's read that
        // starts while it runs ends soon after (generous bound for a busy machine).
        const other = await session(userOf('other', 'owner'));
        const largest = { version: 1, checkout_id: uniqueText('besar'), operations: creates(500) };
        const large = complete(owner, largest);
        const startedAt = Date.now();
        const read = await other.get('/items/Customers?limit=1&fields=id');
        const waited = Date.now() - startedAt;
        assert.equal(read.status, 200);
        assert.equal((await large).status, 200);
        assert.ok(waited < 20000, `another tenant's read waited ${waited} ms`);
    });
});

// The endpoint writes a sale's rows itself instead of through one item service call per row; it
// must judge and record each row as a write through "/items" is judged and recorded.
describe('rows written by the checkout endpoint', { skip }, () => {
    let t;
    let root;
    let branches;
    let item;
    let product;
    before(async () => {
        t = await freshTenant(['owner', 'kasir']);
        root = await admin();
        branches = [];
        for (const name of ['Cabang Satu', 'Cabang Dua'])
            branches.push(await root.create('Branches', { name, subscription: t.tenant }));
        const kasirId = (await t.kasir.get('/users/me?fields=id')).body.data.id;
        await t.owner.create('branch_access', { user: kasirId, branch: branches[0] });
        product = await t.owner.create('Products', { name: uniqueText('Kopi') });
        item = await t.owner.create('Items', { product, name: 'Kopi', price: 1000, cost: 400 });
    });

    const rowsWithLocalId = async (collection, localId) =>
        (await root.get(`/items/${collection}?filter[local_id][_eq]=${localId}&fields=id`)).body
            .data;
    const codeOf = (answer) => answer.body?.errors?.[0]?.extensions?.code ?? null;

    test('each row is refused or stored as "/items" refuses or stores it', async () => {
        const line = {
            product: () => product, item: () => item, price: 1000, qty: 1, branch: () => branches[0],
        };
        // [what, role, collection, payload, status]
        const cases = [
            ['a line with its cost', 'kasir', 'OrderItems', { ...line, cost: 400 }, 403],
            ['a field the collection lacks', 'kasir', 'OrderItems', { ...line, bogus: 1 }, 400],
            ['a collection the role may not create in', 'kasir', 'Accounts', { name: 'Kas' }, 403],
            ['an order in a branch not held', 'kasir', 'Orders',
                { status: 'Saved', branch: () => branches[1] }, 403],
            ['an order of a status not allowed', 'kasir', 'Orders',
                { status: 'Void', branch: () => branches[0] }, 400],
            ['a stock movement of no sale', 'kasir', 'Stocks',
                { item: () => item, qty: 5, type: 'In', note: 'Koreksi', branch: () => branches[0] },
                403],
            ['a held order', 'kasir', 'Orders', { status: 'Saved', branch: () => branches[0] }, 200],
            ['a line without cost', 'kasir', 'OrderItems', line, 200],
            ['a line with its cost', 'owner', 'OrderItems', { ...line, cost: 400 }, 200],
            ['a field the collection lacks', 'owner', 'Customers', { name: 'x', bogus: 1 }, 400],
        ];
        for (const [what, role, collection, fields, status] of cases) {
            const payload = () =>
                Object.fromEntries(
                    Object.entries(fields).map(([k, v]) => [k, typeof v === 'function' ? v() : v]),
                );
            const viaItems = await t[role].post(`/items/${collection}`, payload());
            const localId = randomUUID();
            const viaCheckout = await complete(t[role], {
                version: 1,
                checkout_id: randomUUID(),
                operations: [{
                    collection, op: 'create', local_pk: localId, branch: null,
                    payload: { ...payload(), local_id: localId },
                }],
            });
            const label = `${role}: ${what}`;
            assert.equal(viaItems.status, status, `${label} through /items: ${viaItems.text}`);
            assert.equal(viaCheckout.status, status, `${label} at checkout: ${viaCheckout.text}`);
            assert.equal(codeOf(viaCheckout), codeOf(viaItems), label);
            const stored = await rowsWithLocalId(collection, localId);
            assert.equal(stored.length, status === 200 ? 1 : 0, label);
        }
    });

    // A sale's lines and stock rows are written together; each is judged against the ones before
    // it all the same, and a row that leaves a field out gets its default.
    test('rows of a sale written together are judged one after another', async () => {
        const rowsOf = async (id) => ({
            stocks: (await root.get(`/items/Stocks?filter[orders][_eq]=${id}&fields=qty&limit=-1`))
                .body.data.map((r) => Number(r.qty)).sort(),
            lines: (await root.get(
                `/items/OrderItems?filter[orders][_eq]=${id}&fields=is_deleted&limit=-1`,
            )).body.data.map((r) => r.is_deleted),
        });
        // [what, stock taken out per row of a sale of three, status]
        const cases = [
            ['rows taking what was sold', [-1, -1, -1], 200],
            ['a second row taking more than is left', [-3, -1], 403],
            ['a third row taking more than is left', [-2, -1, -1], 403],
        ];
        for (const [what, outs, status] of cases) {
            const line = { item, product, price: 1000, qty: 1 };
            const { orderId, body } = saleBody({ branch: branches[0], lines: [line, line, line] });
            const stocks = body.operations.filter((o) => o.collection === 'Stocks');
            body.operations = body.operations.filter((o) => o.collection !== 'Stocks');
            body.operations.push(...outs.map((qty, i) => ({
                ...stocks[i], payload: { ...stocks[i].payload, qty },
            })));
            // One line leaves its flag to the column's default.
            delete body.operations.find((o) => o.collection === 'OrderItems').payload.is_deleted;
            const answer = await complete(t.kasir, body);
            assert.equal(answer.status, status, `${what}: ${answer.text}`);
            const id = (await rowsWithLocalId('Orders', orderId))[0]?.id;
            if (status !== 200) {
                assert.equal(id, undefined, what);
                continue;
            }
            assert.deepEqual(await rowsOf(id), {
                stocks: outs.slice().sort(),
                lines: [false, false, false],
            }, what);
        }
    });

    // row-writer.js does per row what ItemsService.createOne of this version does, with its
    // internal modules, and the sale rules of the guard follow the rows of one checkout by the
    // transaction its filters are given. Another version must be read again before it is taken.
    test('the server is the version the row writer and the guard were written against', async () => {
        const info = await root.get('/server/info');
        assert.equal(info.body.data.version, '11.3.5', 'read row-writer.js and lib/sale-rules.mjs again');
    });

    test('each row of a sale leaves its activity and revision, as "/items" does', async () => {
        const account = await t.owner.create('Accounts', { name: 'Kas', branch: branches[0] });
        const lines = [{ item, product, price: 1000, qty: 2 }, { item, product, price: 1000, qty: 1 }];
        const { body } = saleBody({ branch: branches[0], account, lines });
        const answer = await complete(t.kasir, body);
        assert.equal(answer.status, 200, answer.text);
        const { mappings } = answer.body.data;
        assert.equal(mappings.length, body.operations.length);
        const kasirId = (await t.kasir.get('/users/me?fields=id')).body.data.id;
        const viaItems = await t.kasir.create('Customers', { name: 'Sari' });
        const recordsOf = async (id) => {
            const activity = (await root.get(
                `/activity?filter[item][_eq]=${id}&fields=id,action,user,collection,item`,
            )).body.data;
            const revisions = (await root.get(
                `/revisions?filter[item][_eq]=${id}&fields=activity,collection,item,data,delta`,
            )).body.data;
            return { activity, revisions };
        };
        const reference = await recordsOf(viaItems);
        assert.deepEqual(reference.activity.map((a) => [a.action, a.user]), [['create', kasirId]]);
        for (const { collection, local_pk: localPk, cloud_id: id } of mappings) {
            const { activity, revisions } = await recordsOf(id);
            const what = `${collection} ${localPk}`;
            // The order is stored held, and completed once its lines are stored.
            const actions = collection === 'Orders' ? ['create', 'update'] : ['create'];
            assert.deepEqual(
                activity.map((a) => [a.action, a.user, a.collection, a.item]).sort(),
                actions.map((action) => [action, kasirId, collection, id]),
                what,
            );
            assert.equal(revisions.length, actions.length, what);
            const creation = activity.find((a) => a.action === 'create');
            const created = revisions.find((r) => r.activity === creation.id);
            assert.ok(created, what);
            assert.deepEqual(created.delta, created.data, what);
            const sent = body.operations.find((o) => o.local_pk === localPk).payload;
            assert.equal(created.data.local_id, sent.local_id ?? localPk, what);
        }
    });
});
