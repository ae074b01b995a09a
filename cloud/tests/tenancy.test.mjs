// Rows and their references stay inside the tenant; a cashier writes only in the branches they
// hold and cannot rework a stored record, while a create sent again still goes through.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { session, skip, tenant, uniqueText, userOf } from './peer.mjs';

const refused = (answer) => answer.status === 403 || answer.status === 400;

describe('references stay in the tenant', { skip }, () => {
    let owner;
    let other;
    let foreign;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        other = await session(userOf('other', 'owner'));
        foreign = {
            customer: await other.create('Customers', { name: 'Pelanggan Lain' }),
            table: await other.create('DiningTables', {
                name: 'Meja Lain',
                branch: tenant('other').branch,
            }),
        };
    });

    test('a foreign or unknown row cannot be named, and both answer alike', async () => {
        const branch = tenant('demo').branch;
        const cases = [
            ['a customer of another tenant', { customer: foreign.customer }],
            ['a customer that does not exist', { customer: randomUUID() }],
            ['a branch of another tenant', { branch: tenant('other').branch }],
            ['a table of another tenant', { dining_table: foreign.table }],
        ];
        const answers = [];
        for (const [what, fields] of cases) {
            const order = { status: 'Saved', branch, ...fields };
            const answer = await owner.post('/items/Orders', order);
            assert.equal(answer.status, 403, `${what}: ${answer.text}`);
            answers.push(answer.body.errors[0].extensions.code);
        }
        assert.equal(new Set(answers).size, 1);
        // An update cannot point a stored row elsewhere either.
        const order = await owner.create('Orders', { status: 'Saved', branch });
        const moved = await owner.patch(`/items/Orders/${order}`, { customer: foreign.customer });
        assert.equal(moved.status, 403);
        const own = await owner.create('Customers', { name: 'Pelanggan Sendiri' });
        assert.equal((await owner.patch(`/items/Orders/${order}`, { customer: own })).status, 200);
    });

    test('an id the cloud cannot hold matches no row, and the read still answers', async () => {
        const branch = tenant('demo').branch;
        const local = uniqueText('lokal');
        const order = await owner.create('Orders', { status: 'Saved', branch, local_id: local });
        const cases = [
            ['its cloud id or the device\'s', 'Orders',
                { _or: [{ id: { _eq: local } }, { local_id: { _eq: local } }] }, [order]],
            ['a device\'s id as the branch', 'Orders', { branch: { _eq: local } }, []],
            ['a list holding a device\'s id', 'Orders', { id: { _in: [local, order] } }, [order]],
            ['anything but a device\'s id', 'Orders',
                { _and: [{ id: { _eq: order } }, { branch: { _neq: local } }] }, [order]],
            ['a device\'s id through a link', 'OrderItems',
                { orders: { branch: { _eq: local } } }, []],
        ];
        for (const [what, collection, filter, ids] of cases) {
            const query = `filter=${encodeURIComponent(JSON.stringify(filter))}&fields=id`;
            const answer = await owner.get(`/items/${collection}?${query}`);
            assert.equal(answer.status, 200, `${what}: ${answer.text}`);
            assert.deepEqual(answer.body.data.map((r) => r.id), ids, what);
        }
    });

    test('a branch access joins only a user and a branch of the caller\'s tenant', async () => {
        const kasir = userOf('demo', 'kasir').id;
        const stranger = userOf('other', 'owner').id;
        const branch = tenant('demo').branch;
        const mine = await owner.post('/items/branch_access', { user: kasir, branch });
        assert.equal(mine.status, 200, mine.text);
        const foreignUser = await owner.post('/items/branch_access', { user: stranger, branch });
        assert.equal(foreignUser.status, 403);
        const foreignBranch = await owner.post('/items/branch_access', {
            user: kasir,
            branch: tenant('other').branch,
        });
        assert.equal(foreignBranch.status, 403);
    });

    test('the server chooses ids, so an id of another tenant cannot be probed', async () => {
        const taken = await owner.post('/items/Customers', { id: foreign.customer, name: 'x' });
        const fresh = await owner.post('/items/Customers', { id: randomUUID(), name: 'x' });
        assert.equal(taken.status, 403);
        assert.deepEqual(taken.body, fresh.body);
    });

    test('a table claim names only the order\'s own table, one held order per table', async () => {
        const branch = tenant('demo').branch;
        const table = await owner.create('DiningTables', { name: uniqueText('meja'), branch });
        const foreignClaim = await owner.post('/items/Orders', {
            status: 'Saved',
            branch,
            dining_table: table,
            dining_table_claim_key: foreign.table,
        });
        assert.equal(foreignClaim.status, 403);
        const held = { status: 'Saved', branch, dining_table: table };
        held.dining_table_claim_key = table;
        assert.equal((await owner.post('/items/Orders', held)).status, 200);
        const second = await owner.post('/items/Orders', held);
        assert.equal(second.status, 400);
        assert.equal(second.body.errors[0].extensions.code, 'RECORD_NOT_UNIQUE');
        // The other tenant's claims never meet this one.
        const theirs = { ...held, branch: tenant('other').branch, dining_table: foreign.table };
        theirs.dining_table_claim_key = foreign.table;
        assert.equal((await other.post('/items/Orders', theirs)).status, 200);
    });

    test('a row cannot move to another tenant', async () => {
        const customer = await owner.create('Customers', { name: uniqueText('customer') });
        const moved = await owner.patch(`/items/Customers/${customer}`, {
            subscription: tenant('other').subscription,
        });
        assert.ok(refused(moved), moved.text);
    });
});

describe('branches of a cashier', { skip }, () => {
    let owner;
    let admin;
    let kasir;
    let second;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        admin = await session(userOf('demo', 'admin'));
        kasir = await session(userOf('demo', 'kasir'));
        const answer = await owner.post('/items/Branches', { name: uniqueText('cabang') });
        second = answer.body.data.id;
    });

    test('a cashier writes only in a branch they hold', async () => {
        const sale = { status: 'Completed', subtotal: 0, total: 0 };
        assert.equal((await kasir.post('/items/Orders', { ...sale, branch: second })).status, 403);
        assert.equal((await kasir.post('/items/Orders', sale)).status, 403);
        // Owners and admins write in every branch of the tenant.
        assert.equal((await owner.post('/items/Orders', { ...sale, branch: second })).status, 200);
        assert.equal((await admin.post('/items/Orders', { ...sale, branch: second })).status, 200);
        const order = await owner.create('Orders', { status: 'Saved', branch: second });
        assert.equal((await kasir.patch(`/items/Orders/${order}`, { note: 'x' })).status, 403);
        const mine = tenant('demo').branch;
        const own = await kasir.create('Orders', { status: 'Saved', branch: mine });
        assert.equal((await kasir.patch(`/items/Orders/${own}`, { branch: second })).status, 403);
        // Nor may a row of the cashier's branch name a row of another branch.
        const line = { orders: order, qty: 1, branch: mine };
        assert.equal((await kasir.post('/items/OrderItems', line)).status, 403);

        await owner.create('branch_access', { user: userOf('demo', 'kasir').id, branch: second });
        assert.equal((await kasir.post('/items/Orders', { ...sale, branch: second })).status, 200);
        assert.equal((await kasir.patch(`/items/Orders/${order}`, { note: 'x' })).status, 200);
    });
});

describe('what a cashier may change later', { skip }, () => {
    let kasir;
    let owner;
    const branch = () => tenant('demo').branch;
    before(async () => {
        kasir = await session(userOf('demo', 'kasir'));
        owner = await session(userOf('demo', 'owner'));
    });

    test('a create sent again changes nothing and passes', async () => {
        const sale = await owner.create('Orders', { status: 'Completed', total: 25000, branch: branch() });
        const statement = {
            local_id: randomUUID(),
            number: uniqueText('TRX'),
            type: 'Debit',
            amount: 25000,
            created_at: '2026-01-05T10:00:00.000Z',
            entity: 'Orders',
            entity_id: sale,
            description: 'Penjualan SO-2601050001',
            is_deleted: false,
            branch: branch(),
        };
        const id = await kasir.create('AccountStatements', statement);
        const again = await kasir.patch(`/items/AccountStatements/${id}`, statement);
        assert.equal(again.status, 200, again.text);
        // The sale's final number may reach the description.
        const renumbered = { ...statement, description: 'Penjualan SO-2601050007' };
        assert.equal((await kasir.patch(`/items/AccountStatements/${id}`, renumbered)).status, 200);
        for (const change of [{ amount: 1 }, { is_deleted: true }, { description: 'bebas' }]) {
            const changed = { ...statement, ...change };
            const answer = await kasir.patch(`/items/AccountStatements/${id}`, changed);
            assert.equal(answer.status, 403, JSON.stringify(change));
        }
    });

    // The status of a cashier's change of one row.
    const change = async (collection, id, fields) =>
        (await kasir.patch(`/items/${collection}/${id}`, fields)).status;

    test('a sale can only be voided; a void is final', async () => {
        const sale = await kasir.create('Orders', { status: 'Saved', total: 0, branch: branch() });
        const production = await kasir.create('Productions', {
            orders: sale,
            status: 'Completed',
            qty: 2,
            branch: branch(),
        });
        assert.equal(await change('Orders', sale, { status: 'Completed' }), 200);
        assert.equal(await change('Orders', sale, { status: 'Saved' }), 403);
        assert.equal(await change('Orders', sale, { status: 'Void' }), 200);
        assert.equal(await change('Orders', sale, { status: 'Completed' }), 403);
        assert.equal(await change('Productions', production, { qty: 1 }), 403);
        assert.equal(await change('Productions', production, { status: 'Void' }), 200);
    });

    test('a held order stays the cashier\'s to change until it is paid', async () => {
        const order = { status: 'Saved', subtotal: 1500, total: 1500, branch: branch() };
        const held = await kasir.create('Orders', order);
        const line = (price) => ({ orders: held, qty: 1, price, subtotal: price, branch: branch() });
        const kept = await kasir.create('OrderItems', line(1000));
        const dropped = await kasir.create('OrderItems', line(500));
        assert.equal(await change('OrderItems', dropped, { is_deleted: true }), 200);
        assert.equal(await change('OrderItems', kept, { qty: 2, subtotal: 2000 }), 200);
        const paid = { subtotal: 2000, total: 2000, status: 'Completed' };
        assert.equal(await change('Orders', held, paid), 200);
        assert.equal(await change('Orders', held, { total: 0 }), 403);
        assert.equal(await change('OrderItems', kept, { qty: 3 }), 403);
    });

    test('a cashier\'s device stores no setting, not even the tenant\'s own business name', async () => {
        const tenantRecord = await owner.get(`/items/Subscriptions/${tenant('demo').subscription}`);
        const name = tenantRecord.body.data.business_name;
        const setting = (value) => ({ name: 'business_name', value });
        const copied = await kasir.post('/items/SettingGeneral', setting(name));
        assert.equal(copied.status, 403, copied.text);
        const other = await kasir.post('/items/SettingGeneral', setting('Toko Saya'));
        assert.equal(other.status, 403);
    });
});
