// The self-order service: table QR tokens (owner and admin only, a digest no role can read),
// customer orders through a table's link priced by the branch, and their review, confined to
// the tenant. Also the name key of dining tables, which a removed table gives up.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { freshTenant } from './loyalty-peer.mjs';
import {
    admin as adminSession,
    baseUrl,
    call,
    session,
    skip,
    tenant,
    uniqueText,
    userOf,
} from './peer.mjs';

const tokenOf = (url) => new URL(url).searchParams.get('token');

// A till's realtime socket as the application opens it: signed in and subscribed to its
// tenant's orders. `created()` answers the ids of the orders it was told of, once a telling.
async function tillSocket(who, tenantId) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
    const heard = [];
    await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the socket did not subscribe')), 30000);
        const fail = (error) => {
            clearTimeout(timer);
            reject(error);
        };
        socket.on('error', fail);
        socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: who.token })));
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'ping') {
                socket.send(JSON.stringify({ type: 'pong' }));
            } else if (message.type === 'auth' && message.status === 'ok') {
                const query = { filter: { subscription: { _eq: tenantId } }, fields: ['id'], limit: 1 };
                socket.send(JSON.stringify({ type: 'subscribe', collection: 'Orders', uid: 'Orders', query }));
            } else if (message.type === 'auth') {
                fail(new Error(JSON.stringify(message)));
            } else if (message.type === 'subscription' && message.event === 'init') {
                clearTimeout(timer);
                resolve();
            } else if (message.type === 'subscription') {
                heard.push(message);
            }
        });
    });
    const idsOf = (message) => [message.data ?? []].flat().map((row) => String(row?.id ?? row));
    return {
        created: () => heard.filter((m) => m.event === 'create').flatMap(idsOf),
        close: () => socket.terminate(),
    };
}

describe('self-order service', { skip }, () => {
    let owner;
    let admin;
    let kasir;
    let other;
    let branch;
    let coffee;
    let tea;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        admin = await session(userOf('demo', 'admin'));
        kasir = await session(userOf('demo', 'kasir'));
        other = await session(userOf('other', 'owner'));
        branch = tenant('demo').branch;
        const product = await owner.create('Products', { name: 'Kopi', type: 'Single' });
        coffee = await owner.create('Items', { product, name: 'Kopi', price: 15000 });
        tea = await owner.create('Items', { product, name: 'Teh', price: 8000 });
        // A branch holds one live price per item; a removed one no longer counts.
        const removed = await owner.create('BranchItemPrice', { branch, item: coffee, price: 16000 });
        await owner.patch(`/items/BranchItemPrice/${removed}`, { is_deleted: true });
        await owner.create('BranchItemPrice', { branch, item: coffee, price: 17000 });
    });

    const newTable = () => owner.create('DiningTables', { branch, name: uniqueText('Meja') });
    const token = (as, table, action) =>
        as.post('/api/internal/table-token', { table_id: table, action });
    const submit = (raw, lines, extra = {}) =>
        call(null, 'POST', '/api/public/self-order', {
            token: raw,
            customer_name: 'Budi',
            lines,
            ...extra,
        });
    const review = (as, order, action, reason) =>
        as.post('/api/internal/order-review', { order_id: order, action, reason });

    async function issuedTable() {
        const table = await newTable();
        const issued = await token(owner, table, 'issue');
        assert.equal(issued.status, 200, issued.text);
        return { table, raw: tokenOf(issued.body.data.url), answer: issued.body.data };
    }

    test('owners and admins issue, rotate and disable; only a hint is readable', async () => {
        const { table, raw, answer } = await issuedTable();
        assert.equal(answer.ok, true);
        assert.equal(answer.self_order_enabled, true);
        assert.equal(answer.self_order_token_hint, raw.slice(-4));
        assert.ok(raw.length >= 40);

        const read = await owner.get(`/items/DiningTables/${table}`);
        assert.equal(read.status, 200);
        assert.equal(read.body.data.self_order_token_hint, raw.slice(-4));
        assert.ok(!('self_order_token_digest' in read.body.data));
        const asked = await owner.get(`/items/DiningTables/${table}?fields=self_order_token_digest`);
        assert.equal(asked.status, 403);
        const forged = await owner.patch(`/items/DiningTables/${table}`, {
            self_order_enabled: true,
            self_order_token_digest: 'x',
        });
        assert.equal(forged.status, 403);

        const rotated = await token(admin, table, 'rotate');
        assert.equal(rotated.status, 200, rotated.text);
        assert.notEqual(tokenOf(rotated.body.data.url), raw);
        const disabled = await token(owner, table, 'disable');
        assert.equal(disabled.body.data.ok, true);
        assert.equal(disabled.body.data.self_order_enabled, false);
        assert.equal(disabled.body.data.url, undefined);

        const byCashier = await token(kasir, table, 'issue');
        assert.equal(byCashier.status, 403);
        assert.ok(byCashier.body.error.message);
        const byOtherTenant = await token(other, table, 'issue');
        assert.equal(byOtherTenant.status, 404);
        const anonymous = await call(null, 'POST', '/api/internal/table-token', {
            table_id: table,
            action: 'issue',
        });
        assert.equal(anonymous.status, 403);
    });

    test('a customer order is priced by the branch and waits for review', async () => {
        const { table, raw } = await issuedTable();
        const placed = await submit(raw, [
            { item: coffee, qty: 2, note: 'panas' },
            { item: tea, qty: 1 },
        ], { note: 'cepat' });
        assert.equal(placed.status, 200, placed.text);
        assert.equal(placed.body.data.total, 2 * 17000 + 8000);

        const row = (await owner.get(`/items/Orders/${placed.body.data.order_id}`)).body.data;
        assert.equal(row.dining_table, table);
        assert.equal(row.source, 'SelfOrder');
        assert.equal(row.status, 'Incoming');
        // A table's guest eats in: the till's lists read the type the order carries.
        assert.equal(row.order_type, 'DineIn');
        assert.equal(row.self_order_payment_status, 'Unpaid');
        assert.equal(row.self_order_customer_name, 'Budi');
        assert.equal(row.note, 'cepat');
        assert.equal(row.branch, branch);
        assert.ok(row.incoming_at);
        const lines = await owner.get(
            `/items/OrderItems?filter[orders][_eq]=${row.id}&fields=item,qty,price,subtotal,note&sort=price`,
        );
        assert.deepEqual(
            lines.body.data.map((l) => [l.item, l.qty, Number(l.price), Number(l.subtotal), l.note]),
            [
                [tea, 1, 8000, 8000, null],
                [coffee, 2, 17000, 34000, 'panas'],
            ],
        );
    });

    test('bad, rotated or disabled links cannot order', async () => {
        const { table, raw } = await issuedTable();
        const rotated = await token(owner, table, 'rotate');
        const fresh = tokenOf(rotated.body.data.url);
        assert.equal((await submit(raw, [{ item: coffee, qty: 1 }])).status, 403);
        assert.equal((await submit(fresh, [{ item: coffee, qty: 1 }])).status, 200);
        await token(owner, table, 'disable');
        assert.equal((await submit(fresh, [{ item: coffee, qty: 1 }])).status, 403);

        const { raw: live } = await issuedTable();
        const foreignItem = await other.create('Items', { name: 'Lain', price: 1 });
        for (const lines of [[], [{ item: coffee, qty: 0 }], [{ item: coffee, qty: 1.5 }], 'x']) {
            const answer = await submit(live, lines);
            assert.equal(answer.status, 400, JSON.stringify(lines));
        }
        const foreign = await submit(live, [{ item: foreignItem, qty: 1 }]);
        assert.equal(foreign.status, 400);
    });

    test('approve holds the table once; reject voids with the reason; tenants stay apart', async () => {
        const { table, raw } = await issuedTable();
        const first = (await submit(raw, [{ item: coffee, qty: 1 }])).body.data.order_id;
        const second = (await submit(raw, [{ item: tea, qty: 1 }])).body.data.order_id;

        assert.equal((await review(other, first, 'approve')).status, 404);
        const approved = await review(kasir, first, 'approve');
        assert.equal(approved.status, 200, approved.text);
        assert.deepEqual(
            [approved.body.data.ok, approved.body.data.applied],
            [true, true],
        );
        const again = await review(owner, first, 'approve');
        assert.deepEqual([again.body.data.ok, again.body.data.applied], [true, false]);
        const stored = (await owner.get(`/items/Orders/${first}`)).body.data;
        assert.equal(stored.status, 'Saved');
        assert.equal(stored.dining_table, table);
        assert.equal(stored.order_type, 'DineIn');
        // Keyed as a till's own rows are, so that a till's sale completes it in place.
        assert.equal(stored.local_id, first);
        const lines = await owner.get(
            `/items/OrderItems?filter[orders][_eq]=${first}&fields=id,local_id`,
        );
        assert.equal(lines.body.data.length, 1);
        for (const line of lines.body.data) assert.equal(line.local_id, line.id);

        // The table is held by the first order now.
        const clash = await review(owner, second, 'approve');
        assert.equal(clash.status, 200);
        assert.equal(clash.body.data.ok, false);
        assert.match(clash.body.data.message, /Meja/);
        assert.equal((await owner.get(`/items/Orders/${second}`)).body.data.status, 'Incoming');

        assert.equal((await review(owner, second, 'reject')).status, 400);
        const rejected = await review(owner, second, 'reject', 'Stok habis');
        assert.equal(rejected.body.data.applied, true);
        const voided = (await owner.get(`/items/Orders/${second}`)).body.data;
        assert.equal(voided.status, 'Void');
        assert.equal(voided.self_order_rejection_reason, 'Stok habis');
        assert.equal((await review(owner, second, 'approve')).body.data.applied, false);
    });

    test('an order that waited without its type takes it when approved', async () => {
        const { raw } = await issuedTable();
        const waiting = (await submit(raw, [{ item: tea, qty: 1 }])).body.data.order_id;
        // As an order placed before the server set the type is stored.
        const root = await adminSession();
        assert.equal((await root.patch(`/items/Orders/${waiting}`, { order_type: null })).status, 200);
        assert.equal((await review(owner, waiting, 'approve')).body.data.applied, true);
        assert.equal((await owner.get(`/items/Orders/${waiting}`)).body.data.order_type, 'DineIn');
    });

    test('every guest order reaches a subscribed till once', async () => {
        // A tenant of its own: no other test's orders reach the socket.
        const shop = await freshTenant(['owner']);
        const root = await adminSession();
        const shopBranch = await root.create('Branches', {
            name: uniqueText('Cabang'), subscription: shop.tenant,
        });
        const product = await shop.owner.create('Products', { name: 'Kopi' });
        const item = await shop.owner.create('Items', { product, name: 'Kopi', price: 5000 });
        const table = await shop.owner.create('DiningTables', {
            branch: shopBranch, name: uniqueText('Meja'),
        });
        const raw = tokenOf((await token(shop.owner, table, 'issue')).body.data.url);
        const till = await tillSocket(shop.owner, shop.tenant);
        try {
            const placed = [];
            for (let i = 0; i < 10; i += 1) {
                const answer = await submit(raw, [{ item, qty: 1 }]);
                assert.equal(answer.status, 200, answer.text);
                placed.push(answer.body.data.order_id);
            }
            const deadline = Date.now() + 15000;
            while (till.created().length < placed.length && Date.now() < deadline)
                await new Promise((resolve) => setTimeout(resolve, 50));
            // Time for a second telling of any order to arrive too.
            await new Promise((resolve) => setTimeout(resolve, 500));
            assert.deepEqual([...till.created()].sort(), [...placed].sort());
        } finally {
            till.close();
        }
    });

    test('orders per table link are bounded, in parallel too; other tables order', async () => {
        const { raw } = await issuedTable();
        const answers = await Promise.all(
            Array.from({ length: 30 }, () => submit(raw, [{ item: tea, qty: 1 }])),
        );
        const count = (status) => answers.filter((a) => a.status === status).length;
        assert.deepEqual([count(200), count(429)], [20, 10]);
        assert.match(answers.find((a) => a.status === 429).body.error.message, /Terlalu banyak/);
        const { raw: next } = await issuedTable();
        assert.equal((await submit(next, [{ item: tea, qty: 1 }])).status, 200);
    });

    test('only live, sellable items can be ordered', async () => {
        const { table, raw } = await issuedTable();
        const product = await owner.create('Products', { name: uniqueText('Bahan') });
        const sugar = await owner.create('Items', {
            product, name: 'Gula', price: 0, item_role: 'raw_material',
        });
        const removed = await owner.create('Items', { product, name: 'Lama', price: 5000 });
        await owner.patch(`/items/Items/${removed}`, { is_deleted: true });
        const oldProduct = await owner.create('Products', { name: uniqueText('Lama') });
        const orphan = await owner.create('Items', { product: oldProduct, name: 'X', price: 5000 });
        await owner.patch(`/items/Products/${oldProduct}`, { is_deleted: true });
        for (const [what, item] of [['a material', sugar], ['a removed item', removed],
            ['an item of a removed product', orphan]]) {
            const answer = await submit(raw, [{ item: tea, qty: 1 }, { item, qty: 1 }]);
            assert.equal(answer.status, 400, `${what}: ${answer.text}`);
        }
        const placed = await owner.get(
            `/items/Orders?filter[dining_table][_eq]=${table}&fields=id`,
        );
        assert.deepEqual(placed.body.data, []);
    });

    test('a self-order takes a sale number only when approved', async () => {
        // A tenant of its own, so that no other test takes numbers in between.
        const shop = await freshTenant(['owner']);
        const root = await adminSession();
        const shopBranch = await root.create('Branches', {
            name: uniqueText('Cabang'), subscription: shop.tenant,
        });
        const product = await shop.owner.create('Products', { name: 'Kopi' });
        const item = await shop.owner.create('Items', { product, name: 'Kopi', price: 5000 });
        const material = await shop.owner.create('Items', {
            product, name: 'Biji', price: 0, item_role: 'raw_material',
        });
        const linkOf = async () => {
            const table = await shop.owner.create('DiningTables', {
                branch: shopBranch, name: uniqueText('Meja'),
            });
            return tokenOf((await token(shop.owner, table, 'issue')).body.data.url);
        };
        const place = async (raw) => (await submit(raw, [{ item, qty: 1 }])).body.data.order_id;
        const numberOf = async (id) =>
            (await shop.owner.get(`/items/Orders/${id}?fields=number`)).body.data.number;

        const first = await linkOf();
        const rejected = await place(first);
        assert.equal(await numberOf(rejected), null);
        assert.equal((await review(shop.owner, rejected, 'reject', 'Habis')).status, 200);
        assert.equal(await numberOf(rejected), null);
        assert.equal((await submit(first, [{ item: material, qty: 1 }])).status, 400);
        const approved = await place(first);
        assert.equal((await review(shop.owner, approved, 'approve')).body.data.applied, true);
        const firstNumber = await numberOf(approved);
        assert.match(firstNumber, /^SO-[0-9]{6}[0-9]{3,}$/);

        const second = await linkOf();
        await review(shop.owner, await place(second), 'reject', 'Tutup');
        const next = await place(second);
        await review(shop.owner, next, 'approve');
        const running = (number) => Number(number.slice(9));
        assert.equal(running(await numberOf(next)), running(firstNumber) + 1);
    });

    test('a removed table gives up its name key', async () => {
        const key = `${branch}:${uniqueText('meja')}`;
        const table = await owner.create('DiningTables', { branch, name: 'Meja', unique_key: key });
        const twin = await owner.post('/items/DiningTables', { branch, name: 'Meja', unique_key: key });
        assert.equal(twin.status, 400);
        const removed = await owner.patch(`/items/DiningTables/${table}`, {
            unique_key: `deleted:${table}`,
            is_deleted: true,
        });
        assert.equal(removed.status, 200, removed.text);
        await owner.create('DiningTables', { branch, name: 'Meja', unique_key: key });
    });
});
