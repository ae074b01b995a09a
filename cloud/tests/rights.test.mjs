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

// The seeded cashier holds this branch; every branch-scoped row here is written to it.
const branch = skip ? null : tenant('demo').branch;

// A request given the role's session; "made" makes the row to update with the owner's rights.
const get = (path) => (s) => s.get(path);
const post = (collection, body) => (s) => s.post(`/items/${collection}`, body);
const patch = (collection, made, body) => async (s) =>
    s.patch(`/items/${collection}/${await made()}`, body);

describe('rights per role', { skip }, () => {
    const as = {};
    before(async () => {
        for (const role of roles) as[role] = await session(userOf('demo', role));
    });

    // Rows the cases work on, made by the owner; each case gets its own.
    const owner = (collection, row) => as.owner.create(collection, row);
    const order = (status) => () => owner('Orders', { status, total: 50000, branch });
    const item = () => owner('Items', { name: uniqueText('item'), price: 1000, cost: 600 });
    const price = async () => owner('BranchItemPrice', { item: await item(), price: 1000, branch });
    const customer = () => owner('Customers', { name: uniqueText('customer') });
    const setting = () => owner('SettingGeneral', { name: 'receipt_header', value: 'A' });
    const account = () => owner('Accounts', { name: uniqueText('kas'), type: 'Asset', branch });
    // A voided sale that took one item out: the order and the item for its void's movement.
    const voidedSale = async () => {
        const [orders, sold] = [await order('Completed')(), await item()];
        await owner('Stocks', { orders, item: sold, qty: -1, type: 'Out', note: 'Penjualan SO-9', branch });
        await as.owner.patch(`/items/Orders/${orders}`, { status: 'Void' });
        return { orders, item: sold };
    };
    // A sale of one item: the order and the item its stock movement takes out.
    const soldOne = async () => {
        const [orders, sold] = [await order('Completed')(), await item()];
        await owner('OrderItems', { orders, item: sold, qty: 1, price: 1000, branch });
        return { orders, item: sold };
    };
    const stock = () =>
        owner('Stocks', { qty: -2, type: 'Out', note: 'Penjualan SO-1', branch });
    const statement = () =>
        owner('AccountStatements', {
            type: 'Debit',
            amount: 50000,
            entity: 'Orders',
            description: 'Penjualan SO-1',
            branch,
        });

    // [what, who may, the request]
    const cases = [
        ['read orders', ok, get('/items/Orders?limit=1')],
        ['read item costs', managers, get('/items/Items?fields=id,cost&limit=1')],
        ['read items without costs', ok, get('/items/Items?fields=id,name,price&limit=1')],
        ['create a sale', ok, post('Orders', { status: 'Completed', subtotal: 0, total: 0, branch })],
        // Owners keep the books: a sale moved to the cloud comes before its lines.
        ['create a sale its lines do not make', managers,
            post('Orders', { status: 'Completed', total: 1, branch })],
        ['create a held order', ok, post('Orders', { status: 'Saved', branch })],
        ['create an order line', ok, post('OrderItems', { qty: 1, price: 1, branch })],
        ['send an order line cost', managers, post('OrderItems', { qty: 1, cost: 5, branch })],
        ['change a held order', ok,
            patch('Orders', order('Saved'), { subtotal: 0, total: 0, status: 'Completed' })],
        ['void a sale', ok, patch('Orders', order('Completed'), { status: 'Void' })],
        ['change a sale total', managers, patch('Orders', order('Completed'), { total: 0 })],
        ['reopen a voided sale', managers, patch('Orders', order('Void'), { status: 'Saved' })],
        // The cloud migration empties the tenant's records before it sends the device's rows.
        ['delete an order for good', ownerOnly,
            async (s) => s.delete(`/items/Orders/${await order('Saved')()}`)],
        ['delete a supplier for good', nobody, async (s) =>
            s.delete(`/items/Suppliers/${await owner('Suppliers', { name: uniqueText('s') })}`)],
        ['record a sale stock movement', ok, async (s) => post('Stocks', {
            ...(await soldOne()), qty: -1, type: 'Out', note: 'Penjualan SO-9', branch })(s)],
        ['record a void stock movement', ok, async (s) => post('Stocks', {
            ...(await voidedSale()), qty: 1, type: 'In', note: 'Pembatalan SO-9', branch })(s)],
        ['adjust stock', managers,
            post('Stocks', { qty: 5, type: 'In', note: 'Penyesuaian', branch })],
        ['change a stock movement', managers, patch('Stocks', stock, { qty: -20 })],
        ['book a sale statement', ok, async (s) => post('AccountStatements', {
            type: 'Debit', amount: 50000, entity: 'Orders', entity_id: await order('Completed')(),
            branch })(s)],
        ['book a manual statement', managers,
            post('AccountStatements', { type: 'Credit', amount: 1, branch })],
        ['change a statement', managers, patch('AccountStatements', statement, { amount: 0 })],
        ['create an account', managers, post('Accounts', { name: uniqueText('bank'), branch })],
        ['rename an account', managers, patch('Accounts', account, { name: 'x' })],
        ['create an item', managers, post('Items', { name: uniqueText('item'), price: 1 })],
        ['change a price', managers, patch('Items', item, { price: 1 })],
        ['change a branch price', managers, patch('BranchItemPrice', price, { price: 1 })],
        ['create a category', managers, post('Categories', { name: uniqueText('cat') })],
        ['create a customer', ok, post('Customers', { name: uniqueText('customer') })],
        ['rename a customer', managers, patch('Customers', customer, { name: 'x' })],
        ['create a supplier', managers, post('Suppliers', { name: uniqueText('supplier') })],
        ['record a purchase', managers, post('Purchase', { total: 1, branch })],
        ['create a dining table', managers,
            post('DiningTables', { name: uniqueText('meja'), branch })],
        ['create a stock card', managers, post('StockCards', { title: 'x', branch })],
        ['produce on a held order', ok, async (s) =>
            post('Productions', { orders: await order('Saved')(), qty: 1, branch })(s)],
        ['produce on a paid sale', managers, async (s) =>
            post('Productions', { orders: await order('Completed')(), qty: 1, branch })(s)],
        ['produce for stock', managers, post('Productions', { qty: 1, branch })],
        ['write a setting', managers,
            post('SettingGeneral', { name: 'receipt_footer', value: 'x' })],
        ['change a setting', managers, patch('SettingGeneral', setting, { value: 'B' })],
        ['add a payment method', managers,
            post('SettingPaymentMethods', { name: uniqueText('qris') })],
        ['read the branches', ok, get('/items/Branches')],
        ['create a branch', ownerOnly, post('Branches', { name: uniqueText('cabang') })],
        ['assign a branch', ownerOnly, (s) =>
            post('branch_access', { user: userOf('demo', 'kasir').id, branch })(s)],
        ['change the tenant record', nobody,
            patch('Subscriptions', async () => tenant('demo').subscription, { package: 'Lite' })],
    ];

    for (const [what, allowed, request] of cases) {
        test(what, async () => {
            for (const role of roles) {
                const answer = await request(as[role]);
                const passed = answer.status >= 200 && answer.status < 300;
                assert.equal(passed, allowed[role], `${role}: ${answer.status} ${answer.text}`);
                const refusal = [400, 403, 409].includes(answer.status);
                if (!passed) assert.ok(refusal, `${role}: ${answer.status}`);
            }
        });
    }

    test('a cashier reads every field but the costs', async () => {
        const answer = await as.kasir.get(`/items/Items/${await item()}?fields=*`);
        assert.equal(answer.status, 200);
        assert.equal(answer.body.data.price, 1000);
        assert.equal('cost' in answer.body.data, false);
    });
});
