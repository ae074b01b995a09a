// What the server makes of a database set up by an earlier version at start: the rights it must
// lose are taken away, and only those.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import knex from 'knex';

import { peer } from '../lib/tenancy.mjs';
import { cashierWritesNoSetting, keyApprovedSelfOrders } from '../lib/schema-steps.mjs';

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

test('approved guest orders held by an earlier version take their own ids as keys, once', async () => {
    const db = knex({ client: 'sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
    try {
        await db.schema.createTable('Orders', (t) => {
            t.string('id');
            t.string('subscription');
            t.string('local_id');
            t.string('source');
            t.string('status');
        });
        await db.schema.createTable('OrderItems', (t) => {
            t.string('id');
            t.string('subscription');
            t.string('local_id');
            t.string('orders');
        });
        await db('Orders').insert([
            { id: 'o1', subscription: 't', local_id: null, source: 'SelfOrder', status: 'Saved' },
            { id: 'o2', subscription: 't', local_id: '', source: 'SelfOrder', status: 'Saved' },
            { id: 'o3', subscription: 't', local_id: 'till', source: 'SelfOrder', status: 'Saved' },
            { id: 'o4', subscription: 't', local_id: null, source: 'SelfOrder', status: 'Pending' },
            { id: 'o5', subscription: 't', local_id: null, source: 'POS', status: 'Saved' },
        ]);
        await db('OrderItems').insert([
            { id: 'l1', subscription: 't', local_id: null, orders: 'o1' },
            { id: 'l2', subscription: 't', local_id: 'kept', orders: 'o1' },
            { id: 'l3', subscription: 't', local_id: null, orders: 'o4' },
            // Its id is a key another line of the tenant holds already.
            { id: 'l4', subscription: 't', local_id: null, orders: 'o2' },
            { id: 'l5', subscription: 't', local_id: 'l4', orders: 'o5' },
        ]);
        assert.equal(await keyApprovedSelfOrders(db), 3);
        const keys = async (table) =>
            Object.fromEntries((await db(table).select('id', 'local_id')).map((r) => [r.id, r.local_id]));
        assert.deepEqual(await keys('Orders'), { o1: 'o1', o2: 'o2', o3: 'till', o4: null, o5: null });
        assert.deepEqual(await keys('OrderItems'), { l1: 'l1', l2: 'kept', l3: null, l4: null, l5: 'l4' });
        assert.equal(await keyApprovedSelfOrders(db), 0);
    } finally {
        await db.destroy();
    }
});
