// Statement numbers are the server's: a number the tenant holds already is never given again,
// whichever till sent it, however many at once; a free one is kept as sent, and an update never
// changes a stored number.

import assert from 'node:assert/strict';
import { randomInt, randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant } from './loyalty-peer.mjs';
import { admin as root, session, skip, tenant, userOf } from './peer.mjs';

// A day of its own for each run ("yyMMdd" form, no real date), so earlier numbers never count.
const day = () => `9${String(randomInt(0, 100000)).padStart(5, '0')}`;

describe('statement numbers', { skip }, () => {
    let owner;
    let admin;
    let other;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        admin = await session(userOf('demo', 'admin'));
        other = await session(userOf('other', 'owner'));
    });

    const statement = (who, number, fields = {}) =>
        who.post('/items/AccountStatements?fields=id,number', {
            type: 'Debit',
            amount: 1000,
            entity: 'Manual',
            created_at: '2025-01-15T03:00:00.000Z',
            branch: tenant(who === other ? 'other' : 'demo').branch,
            ...(number === undefined ? {} : { number }),
            ...fields,
        });
    const numberOf = async (who, number, fields) => {
        const answer = await statement(who, number, fields);
        assert.equal(answer.status, 200, answer.text);
        return answer.body.data.number;
    };

    test('two tills sending the same number of a day get two numbers', async () => {
        const d = day();
        const cases = [
            ['the first till keeps its number', owner, `TRX/${d}/001`, `TRX/${d}/001`],
            ['the second till sends the same', admin, `TRX/${d}/001`, `TRX/${d}/002`],
            ['a number taken meanwhile', owner, `TRX/${d}/002`, `TRX/${d}/003`],
            ['a free number further on is kept', admin, `TRX/${d}/007`, `TRX/${d}/007`],
            ['the next one follows it', owner, `TRX/${d}/001`, `TRX/${d}/008`],
            ['a refund of the day counts apart', owner, `VOID/${d}/001`, `VOID/${d}/001`],
            ['another tenant keeps its own', other, `TRX/${d}/001`, `TRX/${d}/001`],
        ];
        for (const [what, who, sent, stored] of cases)
            assert.equal(await numberOf(who, sent), stored, what);
    });

    test('statements sent at once all get numbers of their own', async () => {
        const d = day();
        const answers = await Promise.all(
            Array.from({ length: 12 }, (_, i) =>
                statement(i % 2 ? owner : admin, `TRX/${d}/001`),
            ),
        );
        for (const answer of answers) assert.equal(answer.status, 200, answer.text);
        const numbers = answers.map((a) => a.body.data.number).sort();
        assert.deepEqual(
            numbers,
            Array.from({ length: 12 }, (_, i) => `TRX/${d}/${String(i + 1).padStart(3, '0')}`),
        );
    });

    test('a statement without a number, or with a taken one of no running part, gets one of its day', async () => {
        const free = `Modal awal ${day()}`;
        const cases = [
            ['no number', undefined, /^TRX\/250116\/[0-9]{3,}$/],
            ['an empty number', '', /^TRX\/250116\/[0-9]{3,}$/],
            ['a free number of another form', free, new RegExp(`^${free}$`)],
            ['the same again', free, /^TRX\/250116\/[0-9]{3,}$/],
        ];
        for (const [what, sent, stored] of cases) {
            // 20:00 UTC is the next day in Jakarta.
            const number = await numberOf(owner, sent, { created_at: '2025-01-15T20:00:00.000Z' });
            assert.match(number, stored, what);
        }
    });

    test('an update keeps the stored number', async () => {
        const answer = await statement(owner, `TRX/${day()}/001`);
        const { id, number } = answer.body.data;
        const taken = await numberOf(admin, `TRX/${day()}/001`);
        for (const [who, change] of [
            [owner, { number: taken }],
            [owner, { number: 'bebas', description: 'Diubah' }],
            [admin, { number: `TRX/${day()}/005` }],
        ]) {
            const patched = await who.patch(`/items/AccountStatements/${id}?fields=number`, change);
            assert.equal(patched.status, 200, patched.text);
            assert.equal(patched.body.data.number, number);
        }
    });
});

// A cashier's statement is a sale's payment ("TRX/") or its void's refund ("VOID/"): its number
// is kept only when it is of that prefix and of the statement's own day, and its running part is
// the one the server would give next or a free one below it.
describe('a cashier\'s statement numbers', { skip }, () => {
    let t;
    let branch;
    let item;
    before(async () => {
        t = await freshTenant(['owner', 'kasir']);
        branch = await (await root()).create('Branches', { name: 'Cabang Satu', subscription: t.tenant });
        const kasir = (await t.kasir.get('/users/me?fields=id')).body.data.id;
        await t.owner.create('branch_access', { user: kasir, branch });
        const product = await t.owner.create('Products', { name: 'Kopi' });
        item = await t.owner.create('Items', { product, name: 'Kopi', price: 1000, cost: 400 });
    });

    const at = '2025-01-15T03:00:00.000Z'; // 250115 in the shop's time zone
    // A sale of one at 1000 the cashier completed; answers its cloud id.
    const paidSale = async () => {
        const id = randomUUID();
        const op = (collection, payload) => ({ collection, op: 'create', local_pk: collection === 'Orders' ? id : randomUUID(), branch, payload });
        const done = await t.kasir.post('/brindo-checkout/complete', {
            version: 1, checkout_id: id, operations: [
                op('Orders', { status: 'Completed', subtotal: 1000, total: 1000, payment_amount: 1000, created_at: at }),
                op('OrderItems', { orders: id, item, price: 1000, qty: 1, subtotal: 1000 }),
            ],
        });
        assert.equal(done.status, 200, done.text);
        return done.body.data.mappings[0].cloud_id;
    };
    const book = async (who, fields) => {
        const answer = await who.post('/items/AccountStatements?fields=number', {
            type: 'Debit', amount: 1000, entity: 'Orders', description: 'Penjualan SO-1', created_at: at, branch, ...fields,
        });
        assert.equal(answer.status, 200, answer.text);
        return answer.body.data.number;
    };
    const pay = async (number) => book(t.kasir, { entity_id: await paidSale(), number });
    const refund = async (number) => {
        const id = await paidSale();
        await book(t.kasir, { entity_id: id });
        assert.equal((await t.kasir.patch(`/items/Orders/${id}`, { status: 'Void' })).status, 200);
        return book(t.kasir, { type: 'Credit', amount: -1000, entity_id: id, description: 'Pembatalan SO-1', number });
    };

    test('a number is kept only where the server would give it', async () => {
        const cases = [
            ['the next number of its day', () => pay('TRX/250115/001'), 'TRX/250115/001'],
            ['a number far along the day', () => pay('TRX/250115/500'), 'TRX/250115/002'],
            // The owner keeps a free number further on; the numbers below it stay free.
            ['the owner\'s number further on', () => book(t.owner, { entity: null, number: 'TRX/250115/010' }), 'TRX/250115/010'],
            ['a free number below the next', () => pay('TRX/250115/005'), 'TRX/250115/005'],
            ['that number again', () => pay('TRX/250115/005'), 'TRX/250115/011'],
            ['a number of another day', () => pay('TRX/250116/001'), 'TRX/250115/012'],
            ['a number of a day it never had', () => pay('TRX/991231/001'), 'TRX/250115/013'],
            ['a payment numbered as a refund', () => pay('VOID/250115/001'), 'TRX/250115/014'],
            ['a running part written otherwise', () => pay('TRX/250115/15'), 'TRX/250115/015'],
            ['a number of another form', () => pay('Bayar kopi'), 'TRX/250115/016'],
            ['no number', () => pay(undefined), 'TRX/250115/017'],
            ['a refund\'s next number', () => refund('VOID/250115/001'), 'VOID/250115/001'],
            ['a refund numbered as a payment', () => refund('TRX/250115/018'), 'VOID/250115/002'],
        ];
        for (const [what, send, stored] of cases) assert.equal(await send(), stored, what);
    });
});
