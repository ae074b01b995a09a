// The Pro demo is a shop: its cashier reads goods with stock in their branch, the payment
// methods and customers, and can sell one of those goods at once.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { session, skip, tenant, userOf } from './peer.mjs';

describe('demo Pro shop', { skip }, () => {
    let kasir;
    let owner;
    let branches;
    before(async () => {
        kasir = await session(userOf('demoPro', 'kasir'));
        owner = await session(userOf('demoPro', 'owner'));
        branches = tenant('demoPro').branches;
    });

    // Latest balance per item in a branch, from the stock rows the reader may see.
    async function balances(as, branch) {
        const rows = await as.get(
            `/items/Stocks?filter[branch][_eq]=${branch}&fields=item,stock,date_created,id` +
                '&sort=date_created,id&limit=-1',
        );
        assert.equal(rows.status, 200, rows.text);
        const latest = new Map();
        for (const row of rows.body.data) latest.set(row.item, row.stock);
        return latest;
    }

    test('the cashier reads goods in stock in their branch and the payment methods', async () => {
        const items = await kasir.get('/items/Items?fields=id,name,price,stock_enabled&limit=-1');
        assert.equal(items.status, 200, items.text);
        assert.ok(items.body.data.length >= 10, `${items.body.data.length} items`);
        const stock = await balances(kasir, branches[0]);
        const inStock = items.body.data.filter((i) => (stock.get(i.id) ?? 0) > 0);
        assert.ok(inStock.length >= 10, `${inStock.length} items in stock`);

        const methods = await kasir.get(
            '/items/SettingPaymentMethods?fields=name,status,receipt_account',
        );
        assert.equal(methods.status, 200, methods.text);
        const active = methods.body.data.filter((m) => m.status === 'Active');
        assert.ok(active.some((m) => m.name === 'cash' && m.receipt_account));
        const customers = await kasir.get('/items/Customers?fields=id&limit=-1');
        assert.ok(customers.body.data.length > 0);

        // The owner sees stock in the other branch and earlier sales too.
        assert.ok((await balances(owner, branches[1])).size > 0);
        const sales = await owner.get(
            '/items/Orders?filter[status][_eq]=Completed&fields=id&limit=-1',
        );
        assert.ok(sales.body.data.length > 0);
    });

    test('the cashier sells a demo item at once', async () => {
        const [item] = (await kasir.get('/items/Items?fields=id,product,price&limit=1')).body.data;
        const orderId = randomUUID();
        const price = Number(item.price);
        const answer = await kasir.post('/brindo-checkout/complete', {
            version: 1,
            checkout_id: orderId,
            operations: [
                {
                    collection: 'Orders', op: 'create', local_pk: orderId, branch: branches[0],
                    payload: {
                        local_id: orderId, subtotal: price, total: price, payment_method: 'cash',
                        payment_amount: price, status: 'Completed',
                        created_at: new Date().toISOString(),
                    },
                },
                {
                    collection: 'OrderItems', op: 'create', local_pk: randomUUID(),
                    branch: branches[0],
                    payload: {
                        orders: orderId, product: item.product, item: item.id, price, qty: 1,
                        subtotal: price,
                    },
                },
            ],
        });
        assert.equal(answer.status, 200, answer.text);
        assert.match(answer.body.data.order_number, /^SO-/);
    });
});
