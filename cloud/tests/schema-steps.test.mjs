// What the server makes of a database set up by an earlier version at start: the rights it must
// lose are taken away, and only those.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import knex from 'knex';

import { peer } from '../lib/tenancy.mjs';
import { cashierWritesNoSetting } from '../lib/schema-steps.mjs';

test('a cashier seeded with a right to write a setting loses it, and only that', async () => {
    const db = knex({ client: 'sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
    try {
        await db.schema.createTable('directus_access', (t) => {
            t.string('role');
            t.string('policy');
        });
        await db.schema.createTable('directus_permissions', (t) => {
            t.increments('id');
            t.string('policy');
            t.string('collection');
            t.string('action');
        });
        await db('directus_access').insert([
            { role: peer.roles.kasir, policy: 'kasir' },
            { role: peer.roles.owner, policy: 'owner' },
        ]);
        const rights = [];
        for (const policy of ['kasir', 'owner']) {
            for (const collection of ['SettingGeneral', 'SettingPaymentMethods', 'Orders']) {
                for (const action of ['read', 'create', 'update', 'delete'])
                    rights.push({ policy, collection, action });
            }
        }
        await db('directus_permissions').insert(rights);
        assert.equal(await cashierWritesNoSetting(db), true);
        const kept = await db('directus_permissions').select('policy', 'collection', 'action');
        const lost = (r) => r.policy === 'kasir' && r.collection.startsWith('Setting') && r.action !== 'read';
        assert.deepEqual(kept, rights.filter((r) => !lost(r)));
        // Once taken away, nothing is left to take.
        assert.equal(await cashierWritesNoSetting(db), false);
    } finally {
        await db.destroy();
    }
});
