// On SQLite a read outside a transaction does not wait for another request's write transaction,
// reads what was committed, and a transaction still reads and writes on its own connection.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import knex from 'knex';

import { journalAhead } from '../lib/engine.mjs';
import { withPreprocessBindings } from '@directus/api/database/run-ast/utils/with-preprocess-bindings';

import { readBesideWriter } from '../lib/sqlite-reader.mjs';

// The answer, or 'waited' when it is not there within the time.
const within = (promise, ms) =>
    Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve('waited'), ms))]);

// A database file of the test's own, read beside its writer; removed when the test ends.
async function besideWriter(t) {
    const dir = mkdtempSync(join(tmpdir(), 'brindo-reader-'));
    const db = knex({ client: 'sqlite3', connection: { filename: join(dir, 'data.db') }, useNullAsDefault: true });
    t.after(async () => {
        await db.destroy();
        rmSync(dir, { recursive: true, force: true });
    });
    await journalAhead(db);
    readBesideWriter(db);
    return db;
}

test('a read beside an open write transaction answers at once with what was committed', async (t) => {
    const db = await besideWriter(t);
    await db.schema.createTable('Customers', (table) => {
        table.increments('id');
        table.string('name');
    });
    await db('Customers').insert({ name: 'Ani' });

    let commit;
    const committed = new Promise((resolve) => {
        commit = resolve;
    });
    const writing = db.transaction(async (trx) => {
        await trx('Customers').insert({ name: 'Budi' });
        // The transaction reads its own write on its own connection.
        assert.deepEqual((await trx('Customers').pluck('name')).sort(), ['Ani', 'Budi']);
        await committed;
    });
    // Another request's reads while the transaction is open.
    const names = await within(db('Customers').pluck('name'), 2000);
    const first = await within(db('Customers').first('name'), 2000);
    commit();
    await writing;
    assert.deepEqual(names, ['Ani']);
    assert.deepEqual(first, { name: 'Ani' });
    assert.deepEqual((await db('Customers').pluck('name')).sort(), ['Ani', 'Budi']);

    // A write outside a transaction still goes to the one writer, and is read right after.
    await db('Customers').where({ name: 'Ani' }).update({ name: 'Ani S.' });
    assert.deepEqual((await db('Customers').orderBy('id').pluck('name')), ['Ani S.', 'Budi']);
    assert.equal((await db.raw('select count(*) as n from Customers'))[0].n, 2);
});

test('a count by a field, as the server builds it, answers beside an open write transaction', async (t) => {
    const db = await besideWriter(t);
    await db.schema.createTable('Orders', (table) => {
        table.increments('id');
        table.string('status');
    });
    await db('Orders').insert([{ status: 'Completed' }, { status: 'Completed' }, { status: 'Void' }]);

    let commit;
    const committed = new Promise((resolve) => {
        commit = resolve;
    });
    let holding;
    const held = new Promise((resolve) => {
        holding = resolve;
    });
    const writing = db.transaction(async (trx) => {
        await trx('Orders').insert({ status: 'Void' });
        holding();
        await committed;
    });
    await held;
    // The server's counts and groupings wrap their builder's client (its parameters prepared for
    // the engine): still a read of the server's own client.
    const counting = db.from('Orders').select('status').count({ count: 'id' }).groupBy('status').orderBy('status');
    withPreprocessBindings(db, counting);
    const counts = await within(counting.then((rows) => rows), 2000);
    commit();
    await writing;
    assert.deepEqual(counts, [{ status: 'Completed', count: 2 }, { status: 'Void', count: 1 }]);
});
