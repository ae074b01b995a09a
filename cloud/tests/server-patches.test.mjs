// The patches of the server's internals (the schema kept parsed, SQLite's statements kept
// prepared, PostgreSQL's statements of a shop's request bounded and written whole, the token
// keys made once, the callers' rights kept near, the caller's row read once a request) start
// only on what they know: a cache or a driver without what they replace or
// use stops the server at start, instead of running unpatched or half patched.

import assert from 'node:assert/strict';
import { generateKeyPairSync } from 'node:crypto';
import { createRequire } from 'node:module';
import { Duplex } from 'node:stream';
import { test } from 'node:test';

import { createCache } from '@directus/memory';
import Redis from 'ioredis';
import knex from 'knex';
import pg from 'pg';

import { callerRowsChanged, readCallerRowOnce } from '../lib/caller-row.mjs';
import { keepPermissionsNear } from '../lib/permission-cache.mjs';
import { writeStatementsWhole } from '../lib/pg-writes.mjs';
import { keepSchemaParsed } from '../lib/schema-cache.mjs';
import { keepStatementsPrepared } from '../lib/sqlite-statements.mjs';
import { asServerRequest, asTenantRequest, boundTenantStatements } from '../lib/statement-bounds.mjs';
import { makeTokenKeysOnce } from '../lib/token-keys.mjs';
import { until } from './peer.mjs';
import { noRedis, startRedis } from './redis.mjs';

const serverRequire = createRequire(new URL('../node_modules/@directus/api/package.json', import.meta.url));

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

test('a shop\'s request runs its statements under the time bound, the administrator\'s under none', async () => {
    // Named as the dialect is, so the server takes it for PostgreSQL.
    const sent = [];
    const Client_PG = class {};
    Client_PG.prototype._query = function (connection, obj) {
        sent.push(obj.sql);
        return Promise.resolve(obj);
    };
    boundTenantStatements({ client: new Client_PG() }, 1500);
    const db = new Client_PG();
    const [one, two] = [{}, {}];
    const run = (connection, sql) => db._query(connection, { sql });
    const steps = [
        [() => run(one, 'select 1'), ['select 1']],
        [() => asTenantRequest(() => run(one, 'select 2')), ['SET statement_timeout = 1500', 'select 2']],
        [() => asTenantRequest(() => run(one, 'select 3')), ['select 3']],
        [() => run(one, 'select 4'), ['select 4']],
        [() => asServerRequest(() => run(one, 'select 5')), ['SET statement_timeout = 0', 'select 5']],
        // In a transaction the bound is the transaction's alone, whatever its end.
        [() => asTenantRequest(async () => {
            await run(two, 'BEGIN;');
            await run(two, 'insert 6');
            await run(two, 'insert 7');
            await run(two, 'ROLLBACK');
        }), ['BEGIN;', 'SET LOCAL statement_timeout = 1500', 'insert 6', 'insert 7', 'ROLLBACK']],
        [() => asServerRequest(() => run(two, 'select 8')), ['select 8']],
        [() => asTenantRequest(() => run(two, 'select 9')), ['SET statement_timeout = 1500', 'select 9']],
    ];
    for (const [step, expected] of steps) {
        sent.length = 0;
        await step();
        assert.deepEqual(sent, expected);
    }

    const Other = class Client_PG {};
    assert.throws(() => boundTenantStatements({ client: new Other() }), /not starting/);
});

test('a statement\'s messages reach PostgreSQL as the driver makes them, in one write', () => {
    const Client_PG = class {};
    const knexOf = (driver) => ({ client: Object.assign(new Client_PG(), { driver }) });
    for (const driver of [undefined, {}, { Query: class {} }, { Query: class { prepare() {} } }])
        assert.throws(() => writeStatementsWhole(knexOf(driver)), /not starting/);

    const send = () => {
        const writes = [];
        const stream = new Duplex({
            read() {},
            write(chunk, _encoding, done) {
                writes.push([chunk]);
                done();
            },
            writev(chunks, done) {
                writes.push(chunks.map((c) => c.chunk));
                done();
            },
        });
        const connection = new pg.Connection({ stream });
        new pg.Query({ text: 'SELECT $1::int AS one', values: [1] }).prepare(connection);
        return writes;
    };
    const before = send();
    writeStatementsWhole(knexOf(pg));
    const after = send();
    assert.equal(after.length, 1);
    assert.deepEqual(Buffer.concat(after.flat()), Buffer.concat(before.flat()));
});

test('a token is judged the same with its key made once', async () => {
    const jwt = serverRequire('jsonwebtoken');
    for (const other of [null, {}, { verify: (a, b) => [a, b] }])
        assert.throws(() => makeTokenKeysOnce(other), /not starting/);

    const secret = 'a secret of the server';
    const { publicKey, privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
    const pem = publicKey.export({ type: 'spki', format: 'pem' });
    const now = Math.floor(Date.now() / 1000);
    const tokens = [
        jwt.sign({ id: 'u' }, secret, { expiresIn: '15m', issuer: 'directus' }),
        jwt.sign({ id: 'u' }, 'another secret', { issuer: 'directus' }),
        jwt.sign({ id: 'u', exp: now - 60 }, secret),
        jwt.sign({ id: 'u' }, privateKey, { algorithm: 'RS256' }),
        jwt.sign({ id: 'u' }, '', { algorithm: 'none' }),
        'not a token',
    ];
    const keys = [secret, pem, '', 'another secret'];
    const judged = () => tokens.flatMap((token) => keys.flatMap((key) =>
        [{ issuer: 'directus' }, {}].map((options) => {
            try {
                const { iat, exp, ...claims } = jwt.verify(token, key, options);
                return ['ok', claims];
            } catch (error) {
                return [error.name, error.message];
            }
        })));
    const withCallback = (token, key) => new Promise((resolve) =>
        jwt.verify(token, key, (error, claims) => resolve(error ? error.message : claims.id)));
    const before = judged();
    const beforeCallback = await withCallback(tokens[0], secret);
    makeTokenKeysOnce(jwt);
    makeTokenKeysOnce(jwt);
    assert.deepEqual(judged(), before);
    assert.equal(await withCallback(tokens[0], secret), beforeCallback);
    assert.equal(beforeCallback, 'u');
});

test('the callers\' rights kept near are read and cleared as the server\'s own cache does', { skip: noRedis }, async () => {
    for (const other of [null, {}, { redis: {}, get() {} }, { store: {} }])
        assert.throws(() => keepPermissionsNear(other), /not starting/, JSON.stringify(other));
    assert.doesNotThrow(() => keepPermissionsNear(createCache({ type: 'local', maxKeys: 10 })));

    const redis = await startRedis();
    const connections = [];
    // A process's cache, as the server makes it; each process tells the others its changes.
    const processCache = (name) => {
        const connection = new Redis(redis.url, { lazyConnect: false });
        connections.push(connection);
        const cache = createCache({
            type: 'multi',
            redis: { namespace: 'permissions', redis: connection },
            local: { maxKeys: 100 },
        });
        cache.processId = name;
        connections.push(cache.bus.sub);
        return cache;
    };
    try {
        const [made, reading] = [processCache('made'), processCache('reading')];
        keepPermissionsNear(reading);
        keepPermissionsNear(reading);
        // The other's changes heard, each after the cache's own listener has heard it.
        let heard = 0;
        await reading.bus.subscribe('multi-cache', () => {
            heard += 1;
        });
        await until(async () => (await connections[0].pubsub('NUMSUB', 'permissions:multi-cache'))[1] === 2,
            'both processes listening');
        let fromRedis = 0;
        const get = reading.redis.get.bind(reading.redis);
        reading.redis.get = (key) => {
            fromRedis += 1;
            return get(key);
        };

        // Made in one process, read from Redis once in the other, then kept; far more than a hundred.
        const rights = Array.from({ length: 300 }, (_, i) => [`policies-${i}`, [{ policy: `p${i}`, fields: ['*'] }]]);
        for (const [key, value] of rights) await made.set(key, value);
        await until(() => heard === rights.length, 'the entries made heard');
        for (let round = 0; round < 2; round += 1)
            for (const [key, value] of rights) assert.deepEqual(await reading.get(key), value);
        assert.equal(fromRedis, rights.length);
        assert.equal(await reading.get('policies-none'), undefined);

        // Its listening connection back after a break (it may have missed a clearing): what it
        // kept is read anew.
        const back = new Promise((resolve) => reading.bus.sub.once('ready', resolve));
        reading.bus.sub.disconnect(true);
        await back;
        fromRedis = 0;
        for (const [key, value] of rights.slice(0, 3)) assert.deepEqual(await reading.get(key), value);
        assert.equal(fromRedis, 3);

        // A change in one process reaches the other; so does a clearing of all.
        await made.set('policies-0', [{ policy: 'p0', fields: ['id'] }]);
        await until(async () => (await reading.get('policies-0'))?.[0].fields[0] === 'id', 'the change heard');
        await made.clear();
        await until(async () => (await reading.get('policies-1')) === undefined, 'the clearing heard');

        // A read from Redis overtaken by a clearing is not kept.
        await made.set('policies-2', ['old']);
        reading.redis.get = async (key) => {
            const value = await get(key);
            const before = heard;
            await made.delete(key);
            await until(() => heard > before, 'the removal heard');
            return value;
        };
        const answer = await reading.get('policies-2');
        assert.deepEqual(answer, ['old']);
        reading.redis.get = get;
        assert.equal(await reading.get('policies-2'), undefined);
    } finally {
        for (const connection of connections) connection.disconnect();
        await redis.stop();
    }
});

test('a request reads its caller\'s row once, and again after a write of users', async () => {
    for (const other of [null, {}, class { readOne() {} }, class { readOne(a, b) {} }])
        assert.throws(() => readCallerRowOnce(other), /not starting/);

    const reads = [];
    // The server's users service, as far as this uses it: each read its own answer.
    class Users {
        constructor(accountability = null) {
            this.collection = 'directus_users';
            this.accountability = accountability;
        }

        async readOne(key, query = {}) {
            reads.push(key);
            if (key === 'gone') throw new Error('no such user');
            return { id: key, subscription: `shop of ${key}`, fields: query.fields };
        }
    }
    readCallerRowOnce(Users);
    readCallerRowOnce(Users);
    const own = { fields: ['subscription', 'id'] };
    const asked = async (work) => {
        reads.length = 0;
        await work();
        return reads.length;
    };
    const users = new Users();
    await asTenantRequest(async () => {
        const rows = await Promise.all([users.readOne('u1', own), users.readOne('u1', own)]);
        rows.push(await users.readOne('u1', own));
        assert.deepEqual(rows, Array(3).fill({ id: 'u1', subscription: 'shop of u1', fields: own.fields }));
        rows[0].subscription = 'changed';
        assert.equal((await users.readOne('u1', own)).subscription, 'shop of u1');
    }, 'u1');
    assert.equal(reads.length, 1);
    // Asked again: after a write of users, in another request, or by another shape.
    const cases = [
        ['a write between', () => asTenantRequest(async () => {
            await users.readOne('u1', own);
            callerRowsChanged();
            await users.readOne('u1', own);
        }, 'u1'), 2],
        ['two requests', async () => {
            for (let i = 0; i < 2; i += 1) await asTenantRequest(() => users.readOne('u1', own), 'u1');
        }, 2],
        ['another user\'s row', () => asTenantRequest(async () => {
            await users.readOne('u2', own);
            await users.readOne('u2', own);
        }, 'u1'), 2],
        ['other fields', () => asTenantRequest(async () => {
            await users.readOne('u1', own);
            await users.readOne('u1', { fields: ['id'] });
        }, 'u1'), 2],
        ['a query beyond fields', () => asTenantRequest(async () => {
            for (let i = 0; i < 2; i += 1) await users.readOne('u1', { ...own, limit: 1 });
        }, 'u1'), 2],
        ['with the caller\'s rights', () => asTenantRequest(async () => {
            for (let i = 0; i < 2; i += 1) await new Users({ user: 'u1' }).readOne('u1', own);
        }, 'u1'), 2],
        ['outside a request', async () => {
            for (let i = 0; i < 2; i += 1) await users.readOne('u1', own);
        }, 2],
        ['the administrator\'s request', () => asServerRequest(async () => {
            for (let i = 0; i < 2; i += 1) await users.readOne('u1', own);
        }), 2],
        ['a failed read', () => asTenantRequest(async () => {
            for (let i = 0; i < 2; i += 1) await assert.rejects(users.readOne('gone', own), /no such user/);
        }, 'gone'), 2],
    ];
    for (const [what, work, expected] of cases) assert.equal(await asked(work), expected, what);
});
