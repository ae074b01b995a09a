// What each role may do on the server, case by case, as the app lets it: owners and admins keep
// the books, a cashier sells (sales, held orders, their stock movements and statements, new
// customers) and may void a sale, but changes no finished record, account, setting or price.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { session, skip, tenant, uniqueText, userOf } from './peer.mjs';

const roles = ['owner', 'admin', 'kasir'];
const ok = { owner: true, admin: true, kasir: true };
const managers = { owner: true, admin: true, kasir: false };
const ownerOnly = { owner: true, admin: false, kasir: false };
const nobody = { owner: false, admin: false, kasir: false };

describe('rights per role', { skip }, () => {
    const as = {};
    let branch;
    before(async () => {
        for (const role of roles) as[role] = await session(userOf('demo', role));
        branch = tenant('demo').branch;
    });

    // Rows the cases work on, made by the owner; each case gets its own.
    const make = {
        order: (status) => as.owner.create('Orders', { status, total: 50000, branch }),
        statement: () =>
            as.owner.create('AccountStatements', {
                type: 'Debit',
                amount: 50000,
                entity: 'Orders',
                description: 'Penjualan SO-1',
                branch,
            }),
        item: () => as.owner.create('Items', { name: uniqueText('item'), price: 1000, cost: 600 }),
        price: async () =>
            as.owner.create('BranchItemPrice', { item: await make.item(), price: 1000, branch }),
        customer: () => as.owner.create('Customers', { name: uniqueText('customer') }),
        setting: () => as.owner.create('SettingGeneral', { name: 'receipt_header', value: 'A' }),
        account: () => as.owner.create('Accounts', { name: uniqueText('kas'), type: 'Asset', branch }),
        stock: () => as.owner.create('Stocks', { qty: -2, type: 'Out', note: 'Penjualan SO-1', branch }),
    };

    // [what, who may, the request given the role's session]
    const cases = [
        ['read orders', ok, (s) => s.get('/items/Orders?limit=1')],
        ['read item costs', managers, (s) => s.get('/items/Items?fields=id,cost&limit=1')],
        ['read items without costs', ok, (s) => s.get('/items/Items?fields=id,name,price&limit=1')],
        ['create a sale', ok, (s) => s.post('/items/Orders', { status: 'Completed', total: 1, branch })],
        ['create a held order', ok, (s) => s.post('/items/Orders', { status: 'Saved', branch })],
        ['create an order line', ok, (s) => s.post('/items/OrderItems', { qty: 1, price: 1, branch })],
        ['send an order line cost', managers, (s) => s.post('/items/OrderItems', { qty: 1, cost: 5, branch })],
        ['change a held order', ok, async (s) =>
            s.patch(`/items/Orders/${await make.order('Saved')}`, { total: 7000, status: 'Completed' })],
        ['void a sale', ok, async (s) =>
            s.patch(`/items/Orders/${await make.order('Completed')}`, { status: 'Void' })],
        ['change a sale total', managers, async (s) =>
            s.patch(`/items/Orders/${await make.order('Completed')}`, { total: 0 })],
        ['reopen a voided sale', managers, async (s) =>
            s.patch(`/items/Orders/${await make.order('Void')}`, { status: 'Saved' })],
        ['delete an order for good', nobody, async (s) => s.delete(`/items/Orders/${await make.order('Saved')}`)],
        ['record a sale stock movement', ok, (s) =>
            s.post('/items/Stocks', { qty: -1, type: 'Out', note: 'Penjualan SO-9', branch })],
        ['record a void stock movement', ok, (s) =>
            s.post('/items/Stocks', { qty: 1, type: 'In', note: 'Pembatalan SO-9', branch })],
        ['adjust stock', managers, (s) =>
            s.post('/items/Stocks', { qty: 5, type: 'In', note: 'Penyesuaian', branch })],
        ['change a stock movement', managers, async (s) => s.patch(`/items/Stocks/${await make.stock()}`, { qty: -20 })],
        ['book a sale statement', ok, (s) =>
            s.post('/items/AccountStatements', { type: 'Debit', amount: 1, entity: 'Orders', branch })],
        ['book a manual statement', managers, (s) =>
            s.post('/items/AccountStatements', { type: 'Credit', amount: 1, branch })],
        ['change a statement', managers, async (s) =>
            s.patch(`/items/AccountStatements/${await make.statement()}`, { amount: 0 })],
        ['create an account', managers, (s) => s.post('/items/Accounts', { name: uniqueText('bank'), branch })],
        ['rename an account', managers, async (s) => s.patch(`/items/Accounts/${await make.account()}`, { name: 'x' })],
        ['create an item', managers, (s) => s.post('/items/Items', { name: uniqueText('item'), price: 1 })],
        ['change a price', managers, async (s) => s.patch(`/items/Items/${await make.item()}`, { price: 1 })],
        ['change a branch price', managers, async (s) =>
            s.patch(`/items/BranchItemPrice/${await make.price()}`, { price: 1 })],
        ['create a category', managers, (s) => s.post('/items/Categories', { name: uniqueText('cat') })],
        ['create a customer', ok, (s) => s.post('/items/Customers', { name: uniqueText('customer') })],
        ['rename a customer', managers, async (s) =>
            s.patch(`/items/Customers/${await make.customer()}`, { name: 'x' })],
        ['create a supplier', managers, (s) => s.post('/items/Suppliers', { name: uniqueText('supplier') })],
        ['record a purchase', managers, (s) => s.post('/items/Purchase', { total: 1, branch })],
        ['create a dining table', managers, (s) => s.post('/items/DiningTables', { name: uniqueText('meja'), branch })],
        ['create a stock card', managers, (s) => s.post('/items/StockCards', { title: 'x', branch })],
        ['produce on a sale', ok, async (s) =>
            s.post('/items/Productions', { orders: await make.order('Completed'), qty: 1, branch })],
        ['produce for stock', managers, (s) => s.post('/items/Productions', { qty: 1, branch })],
        ['write a setting', managers, (s) => s.post('/items/SettingGeneral', { name: 'receipt_footer', value: 'x' })],
        ['change a setting', managers, async (s) => s.patch(`/items/SettingGeneral/${await make.setting()}`, { value: 'B' })],
        ['add a payment method', managers, (s) => s.post('/items/SettingPaymentMethods', { name: uniqueText('qris') })],
        ['read the branches', ok, (s) => s.get('/items/Branches')],
        ['create a branch', ownerOnly, (s) => s.post('/items/Branches', { name: uniqueText('cabang') })],
        ['assign a branch', ownerOnly, (s) =>
            s.post('/items/branch_access', { user: userOf('demo', 'kasir').id, branch })],
        ['change the tenant record', nobody, (s) =>
            s.patch(`/items/Subscriptions/${tenant('demo').subscription}`, { package: 'Lite' })],
    ];

    for (const [what, allowed, request] of cases) {
        test(what, async () => {
            for (const role of roles) {
                const answer = await request(as[role]);
                const passed = answer.status >= 200 && answer.status < 300;
                assert.equal(passed, allowed[role], `${role}: ${answer.status} ${answer.text}`);
                if (!passed) assert.ok([400, 403].includes(answer.status), `${role}: ${answer.status}`);
            }
        });
    }

    test('a cashier reads every field but the costs', async () => {
        const item = await make.item();
        const answer = await as.kasir.get(`/items/Items/${item}?fields=*`);
        assert.equal(answer.status, 200);
        assert.equal(answer.body.data.price, 1000);
        assert.equal('cost' in answer.body.data, false);
    });
});
