// A key ("local_id") names one row of a tenant in every business collection, so that a device
// that finds its row again by the key never finds another device's: a second row of a key is
// refused whatever the path, another tenant keeps keys of its own, and a server that already
// holds repeats keeps each key on its first row when it starts.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import knex from 'knex';

import { ensureLocalKeys } from '../lib/schema-steps.mjs';
import { businessCollections } from '../schema/collections.mjs';
import { session, skip, tenant, uniqueText, userOf } from './peer.mjs';

describe('a server that holds repeated keys', () => {
    test('keeps each key on its first row and renames the others once', async () => {
        const db = knex({
            client: 'sqlite3',
            connection: { filename: ':memory:' },
            useNullAsDefault: true,
        });
        try {
            await db.schema.createTable('Stocks', (t) => {
                t.uuid('id').primary();
                t.uuid('subscription');
                t.string('local_id');
                t.integer('qty');
            });
            const id = (n) => `00000000-0000-4000-8000-00000000000${n}`;
            // Two tills' row 5 of tenant a; tenant b's own row 5; rows without a key.
            const rows = [
                ['a', '5'], ['a', '5'], ['b', '5'], ['a', null], ['a', null], ['a', ''], ['a', ''],
            ];
            await db('Stocks').insert(
                rows.map(([subscription, key], i) => ({
                    id: id(i + 1), subscription, local_id: key, qty: i + 1,
                })),
            );
            const warned = [];
            const log = { warn: (text) => warned.push(text) };
            await ensureLocalKeys(db, log);
            await ensureLocalKeys(db, log);

            const kept = await db('Stocks').orderBy('id').select('local_id', 'qty');
            assert.deepEqual(kept, [
                { local_id: '5', qty: 1 },
                { local_id: `5#${id(2)}`, qty: 2 },
                { local_id: '5', qty: 3 },
                { local_id: null, qty: 4 },
                { local_id: null, qty: 5 },
                { local_id: '', qty: 6 },
                { local_id: '', qty: 7 },
            ]);
            assert.equal(warned.length, 1);
            await assert.rejects(
                db('Stocks').insert({ id: id(8), subscription: 'a', local_id: '5' }),
                /UNIQUE/,
            );
        } finally {
            await db.destroy();
        }
    });
});

describe('keys of the rows devices make', { skip }, () => {
    test('name one row of a tenant in every collection', async () => {
        const owner = await session(userOf('demo', 'owner'));
        const other = await session(userOf('other', 'owner'));
        const refusedAsRepeat = [];
        for (const { collection, fields } of businessCollections) {
            const scoped = fields.some((f) => f.field === 'branch');
            const row = (who, key) => ({
                local_id: key,
                ...(scoped ? { branch: tenant(who).branch } : {}),
            });
            const key = uniqueText('key');
            const first = await owner.post(`/items/${collection}`, row('demo', key));
            assert.equal(first.status, 200, `${collection}: ${first.text}`);
            const again = await owner.post(`/items/${collection}`, row('demo', key));
            if (again.status === 400 && again.body.errors[0].extensions.code === 'RECORD_NOT_UNIQUE')
                refusedAsRepeat.push(collection);
            const elsewhere = await other.post(`/items/${collection}`, row('other', key));
            assert.equal(elsewhere.status, 200, `${collection} of another tenant: ${elsewhere.text}`);
        }
        assert.deepEqual(
            refusedAsRepeat,
            businessCollections.map((c) => c.collection),
        );
    });
});
