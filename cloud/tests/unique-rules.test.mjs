// What names one live row of a tenant besides its key (a unit's name in any ASCII letter case,
// a conversion's product and unit, a price's branch and item, a recipe's item, a component's
// recipe and material) names one row in the cloud too: a second live row is refused whatever the
// path, a deleted row and another tenant's rows do not count, and a server that already holds
// repeats still starts, keeping every row.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import knex from 'knex';

import { ensureUniqueRules } from '../lib/schema-steps.mjs';
import { uniqueRules } from '../lib/unique-rules.mjs';
import { session, skip, tenant, uniqueText, userOf } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
const engineFile = join(runDir, 'engine');
const postgres = existsSync(engineFile) && readFileSync(engineFile, 'utf8').trim() === 'postgres';

// The rule tables as the server has them, in a database of the test's own.
async function makeTables(db) {
    for (const { collection, fields } of uniqueRules) {
        await db.schema.createTable(collection, (t) => {
            t.uuid('id').primary();
            t.uuid('subscription');
            t.string('local_id');
            for (const field of fields) {
                if (field === 'name') t.string(field);
                else t.uuid(field);
            }
            t.boolean('is_deleted');
            t.timestamp('date_created');
            t.timestamp('date_updated');
        });
    }
}

const tenantA = '00000000-0000-4000-8000-00000000000a';
const tenantB = '00000000-0000-4000-8000-00000000000b';
const item = '00000000-0000-4000-8000-0000000000f1';

// Rows that repeat a rule, as two tills made them before the server kept it, and what the server
// keeps of them: the oldest as it was, a later unit under a free name, any other later row
// marked deleted; deleted rows, rows of another tenant and rows of another name stay.
async function holdsRepeatsAndStarts(db) {
    const at = (n) => new Date(Date.UTC(2025, 0, 1, 0, n));
    const row = (subscription, minute, extra) => ({
        id: randomUUID(), subscription, local_id: randomUUID(), is_deleted: false,
        date_created: at(minute), date_updated: at(minute), ...extra,
    });
    const units = [
        row(tenantA, 2, { name: 'gelas' }),
        row(tenantA, 1, { name: 'Gelas' }),
        row(tenantA, 3, { name: 'Gelas (2)' }),
        row(tenantA, 4, { name: 'GELAS', is_deleted: true }),
        row(tenantA, 5, { name: 'Gelás' }),
        row(tenantB, 6, { name: 'Gelas' }),
    ];
    const recipes = [
        row(tenantA, 2, { item }),
        row(tenantA, 1, { item }),
        row(tenantA, 3, { item, is_deleted: true }),
        row(tenantB, 4, { item }),
    ];
    await db('Units').insert(units);
    await db('ProductionRecipes').insert(recipes);
    const warned = [];
    const log = { warn: (text) => warned.push(text) };
    await ensureUniqueRules(db, log);
    await ensureUniqueRules(db, log);

    const stored = async (collection, rows, field) => {
        const byId = new Map(
            (await db(collection).select('id', field, 'is_deleted')).map((r) => [r.id, r]),
        );
        return rows.map((r) => [byId.get(r.id)[field], Boolean(byId.get(r.id).is_deleted)]);
    };
    assert.deepEqual(await stored('Units', units, 'name'), [
        ['gelas (3)', false],
        ['Gelas', false],
        ['Gelas (2)', false],
        ['GELAS', true],
        ['Gelás', false],
        ['Gelas', false],
    ]);
    assert.deepEqual(await stored('ProductionRecipes', recipes, 'item'), [
        [item, true],
        [item, false],
        [item, true],
        [item, false],
    ]);
    // Changed rows carry a new change time, so that every till's next mirror brings them.
    const changed = await db('Units').where({ id: units[0].id }).first('date_updated');
    assert.ok(new Date(changed.date_updated).getTime() > at(10).getTime());
    assert.equal(warned.length, 2, warned.join('\n'));

    const insert = (collection, values) =>
        db(collection).insert({ id: randomUUID(), is_deleted: false, ...values });
    await assert.rejects(insert('Units', { subscription: tenantA, name: 'GeLaS' }), /unique/i);
    await assert.rejects(insert('ProductionRecipes', { subscription: tenantA, item }), /unique/i);
    await insert('Units', { subscription: tenantA, name: 'Gelas', is_deleted: true });
    await insert('Units', { subscription: tenantB, name: 'gelas (3)' });
    await insert('ProductionRecipes', { subscription: tenantA, item, is_deleted: true });
}

describe('a server that holds repeats of what names one row', () => {
    test('keeps every row and makes its rules (SQLite)', async () => {
        const db = knex({ client: 'sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
        try {
            await makeTables(db);
            await holdsRepeatsAndStarts(db);
        } finally {
            await db.destroy();
        }
    });

    test('keeps every row and makes its rules (PostgreSQL)', { skip: skip || (!postgres && 'the test server runs on SQLite') }, async () => {
        const secrets = readFileSync(join(runDir, 'secrets.env'), 'utf8');
        const schema = `repeats_${randomUUID().slice(0, 8)}`;
        const connection = {
            host: '127.0.0.1',
            port: Number(readFileSync(join(runDir, 'db-port'), 'utf8')),
            database: 'brindo',
            user: 'brindo',
            password: /^DB_PASSWORD=(.*)$/m.exec(secrets)[1],
        };
        const db = knex({ client: 'pg', connection, searchPath: [schema] });
        try {
            await db.raw(`CREATE SCHEMA ${schema}`);
            await makeTables(db);
            await holdsRepeatsAndStarts(db);
        } finally {
            await db.raw(`DROP SCHEMA IF EXISTS ${schema} CASCADE`);
            await db.destroy();
        }
    });
});

describe('what names one row of a tenant', { skip }, () => {
    test('is refused a second live row, kept apart from another tenant and from deleted rows', async () => {
        const owner = await session(userOf('demo', 'owner'));
        const other = await session(userOf('other', 'owner'));
        // The rows each rule refers to, in the tenant of the caller.
        const parents = async (who, name) => {
            const product = await who.create('Products', { name: uniqueText('Produk') });
            return {
                product,
                unit: await who.create('Units', { name: uniqueText('Satuan') }),
                item: await who.create('Items', { product, name: uniqueText('Item') }),
                material: await who.create('Items', { product, name: uniqueText('Bahan') }),
                recipe: await who.create('ProductionRecipes', {
                    item: await who.create('Items', { product, name: uniqueText('Hasil') }),
                    mode: 'stock',
                }),
                branch: tenant(name).branch,
            };
        };
        const unitName = uniqueText('Gelas');
        const rows = (p) => ({
            Units: [{ name: unitName }, { name: unitName.toUpperCase() }],
            ProductUnitConversions: [{ product: p.product, unit: p.unit, factor: 6 }],
            BranchItemPrice: [{ branch: p.branch, item: p.item, price: 20000 }],
            ProductionRecipes: [{ item: p.item, mode: 'stock' }],
            ProductionRecipeItems: [{ recipe: p.recipe, material_item: p.material, qty: 2 }],
        });
        const ours = rows(await parents(owner, 'demo'));
        const theirs = rows(await parents(other, 'other'));
        for (const { collection } of uniqueRules) {
            const [first, again = first] = ours[collection];
            const id = await owner.create(collection, { ...first, local_id: randomUUID() });
            const repeat = await owner.post(`/items/${collection}`, { ...again, local_id: randomUUID() });
            assert.equal(repeat.status, 400, `${collection}: ${repeat.text}`);
            assert.equal(repeat.body.errors[0].extensions.code, 'RECORD_NOT_UNIQUE', collection);
            await other.create(collection, { ...theirs[collection][0], ...(collection === 'Units' ? { name: unitName } : {}) });
            // Once the first is deleted, the name or pair is free again.
            const removed = await owner.patch(`/items/${collection}/${id}`, { is_deleted: true });
            assert.equal(removed.status, 200, `${collection}: ${removed.text}`);
            await owner.create(collection, again);
        }
    });
});
