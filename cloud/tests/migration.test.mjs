// The cloud migration on the server: the owner empties the tenant's own records of the migrated
// collections for good (nobody else, and never another tenant's), and the completion flow marks
// the caller's own tenant as moved to the cloud, for the owner alone.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { migratedCollections } from '../schema/rights.mjs';
import { accounts, admin, call, session, skip, tenant, userOf } from './peer.mjs';

const branchScoped = new Set([
    'Accounts', 'StockCards', 'Orders', 'Productions', 'ProductionMaterials', 'Stocks',
    'OrderItems', 'Purchase', 'PurchaseItems', 'AccountStatements',
]);

describe('cloud migration on the server', { skip }, () => {
    const as = {};
    let other;
    let root;
    const home = 'migrationRights';

    before(async () => {
        for (const role of ['owner', 'admin', 'kasir']) as[role] = await session(userOf(home, role));
        other = await session(userOf('other', 'owner'));
        root = await admin();
    });

    // A record of the migration tenant, made by its owner.
    const record = (collection) =>
        as.owner.create(collection, {
            local_id: randomUUID(),
            ...(branchScoped.has(collection) ? { branch: tenant(home).branch } : {}),
        });
    // Whether the record is still stored, looked at with the administrator's rights.
    const stored = async (collection, id) =>
        (await root.get(`/items/${collection}?filter[id][_eq]=${id}&fields=id`)).body.data.length;

    test('the owner deletes the tenant\'s records of every migrated collection in batches', async () => {
        assert.equal(migratedCollections.length, 20);
        for (const collection of migratedCollections) {
            const ids = [await record(collection), await record(collection)];
            const answer = await as.owner.delete(`/items/${collection}`, ids);
            assert.equal(answer.status, 204, `${collection}: ${answer.text}`);
            for (const id of ids) assert.equal(await stored(collection, id), 0, collection);
        }
    });

    test('nobody else deletes them, and another tenant\'s owner cannot either', async () => {
        const cases = [
            ['admin of the tenant', () => as.admin],
            ['cashier of the tenant', () => as.kasir],
            ['owner of another tenant', () => other],
        ];
        for (const collection of ['Orders', 'Customers', 'SettingGeneral']) {
            const id = await record(collection);
            for (const [who, caller] of cases) {
                const one = await caller().delete(`/items/${collection}/${id}`);
                assert.equal(one.status, 403, `${who}, ${collection}: ${one.text}`);
                const batch = await caller().delete(`/items/${collection}`, [id]);
                assert.equal(batch.status, 403, `${who}, ${collection}: ${batch.text}`);
                assert.equal(await stored(collection, id), 1, `${who}, ${collection}`);
            }
        }
    });

    test('a batch naming another tenant\'s record deletes nothing', async () => {
        const mine = await record('Customers');
        const theirs = await other.create('Customers', { local_id: randomUUID() });
        const answer = await as.owner.delete('/items/Customers', [mine, theirs]);
        assert.equal(answer.status, 403, answer.text);
        assert.equal(await stored('Customers', mine), 1);
        assert.equal(await stored('Customers', theirs), 1);
    });

    test('collections outside the migration keep their records', async () => {
        const id = await as.owner.create('Suppliers', { local_id: randomUUID() });
        assert.equal((await as.owner.delete(`/items/Suppliers/${id}`)).status, 403);
        assert.equal(await stored('Suppliers', id), 1);
    });

    test('the completion flow marks the owner\'s own tenant migrated, for the owner alone', async () => {
        const flow = `/flows/trigger/${accounts.flows.migrationComplete}`;
        const migrated = async (name) =>
            (await root.get(`/items/Subscriptions/${tenant(name).subscription}`)).body.data
                .has_cloud_migration;
        // An earlier run against the same server left the flag set.
        const reset = await root.patch(`/items/Subscriptions/${tenant(home).subscription}`, {
            has_cloud_migration: false,
        });
        assert.equal(reset.status, 200, reset.text);
        assert.equal(await migrated(home), false);

        for (const [who, token] of [
            ['anonymous', null],
            ['cashier', as.kasir.token],
            ['admin', as.admin.token],
        ]) {
            const answer = await call(token, 'POST', flow, {});
            assert.equal(answer.status, 403, `${who}: ${answer.text}`);
        }
        assert.equal(await migrated(home), false);

        // The tenant comes from the caller, whatever the request names.
        const answer = await as.owner.post(flow, { subscription: tenant('other').subscription });
        assert.equal(answer.status, 200, answer.text);
        assert.equal(await migrated(home), true);
        assert.equal(await migrated('other'), false);
    });
});
