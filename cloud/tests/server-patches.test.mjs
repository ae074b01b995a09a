// The two patches of the server's internals (the schema kept parsed, SQLite's statements kept
// prepared) start only on what they know: a cache or a driver without what they replace or use
// stops the server at start, instead of running unpatched or half patched.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import knex from 'knex';

import { keepSchemaParsed } from '../lib/schema-cache.mjs';
import { keepStatementsPrepared } from '../lib/sqlite-statements.mjs';

test('the schema is kept parsed only in the cache this knows', () => {
    const serializers = { serialize: () => '', deserialize: () => ({}) };
    for (const cache of [null, {}, { get() {}, opts: {} }, { opts: serializers }, { get() {}, opts: { serialize() {} } }])
        assert.throws(() => keepSchemaParsed(cache), /not starting/, JSON.stringify(cache));
    assert.doesNotThrow(() => keepSchemaParsed());
});

test('statements are kept prepared only by the driver this knows', async () => {
    const driver = (statement) => ({
        Database: { prototype: { prepare() {}, close() {} } },
        Statement: { prototype: statement },
    });
    // Named as the dialect is, so the server takes it for SQLite.
    const dialect = (query) => {
        const Client_SQLite3 = class {};
        if (query) Client_SQLite3.prototype._query = query;
        return Client_SQLite3;
    };
    const knexOf = (Dialect, withDriver) => ({ client: Object.assign(new Dialect(), { driver: withDriver }) });
    const cases = [
        ['no query of its own', knexOf(dialect(null), driver({ all() {}, finalize() {} }))],
        ['another query', knexOf(dialect((sql) => sql), driver({ all() {}, finalize() {} }))],
        ['statements that cannot be finalized', knexOf(dialect((c, o) => o), driver({ all() {} }))],
        ['no driver', knexOf(dialect((c, o) => o), undefined)],
    ];
    for (const [what, fake] of cases) assert.throws(() => keepStatementsPrepared(fake), /not starting/, what);

    const db = knex({ client: 'sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
    try {
        assert.doesNotThrow(() => keepStatementsPrepared(db));
        assert.deepEqual(await db.raw('SELECT 1 AS one'), [{ one: 1 }]);
    } finally {
        await db.destroy();
    }
});
