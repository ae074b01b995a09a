// The push-device flows keep one registration per installation and tenant, always under the
// caller's tenant; a refused flow call answers with an error status, not 200.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import knex from 'knex';

import { deviceRegister } from '../extensions/brindo-flows/api.js';
import { accounts, admin, call, session, skip, tenant, userOf } from './peer.mjs';

// A registration refused at the bound is answered from a read: it takes no turn of the tenant
// and opens no transaction, so a burst of them holds up none of the tenant's writes.
test('a registration past the bound takes no turn', async () => {
    const db = knex({ client: 'sqlite3', connection: { filename: ':memory:' }, useNullAsDefault: true });
    try {
        await db.schema.createTable('PushDevices', (t) => {
            t.uuid('id').primary();
            for (const field of ['subscription', 'user', 'installation_id', 'token']) t.string(field);
        });
        const caller = { id: 'u1', tenant: 't1', role: 'kasir' };
        await db('PushDevices').insert(Array.from({ length: 20 }, (_, i) => ({
            id: randomUUID(), subscription: 't1', user: 'u1', installation_id: `till-${i}`,
        })));
        const turns = [];
        const turn = async (tenantId) => {
            turns.push(tenantId);
        };
        const transactions = [];
        const database = new Proxy(db, {
            get: (target, key) => (key === 'transaction' ? (...args) => {
                transactions.push(args);
                return target.transaction(...args);
            } : target[key]),
            apply: (target, self, args) => target(...args),
        });
        const context = { database, getSchema: async () => ({}), services: {} };
        await assert.rejects(
            deviceRegister(caller, { installation_id: 'till-new', token: 't' }, context, turn),
            (error) => error.status === 400,
        );
        assert.deepEqual([turns, transactions.length], [[], 0]);
        // A known installation is a change of its row, not one more: it takes its turn.
        await deviceRegister(caller, { installation_id: 'till-3', token: 't' }, context, turn);
        assert.deepEqual(turns, ['t1']);
    } finally {
        await db.destroy();
    }
});

describe('device flows', { skip }, () => {
    let kasir;
    let other;
    let register;
    let unregister;
    const registrations = async (installation) => {
        const query = `filter[installation_id][_eq]=${installation}`;
        const fields = 'fields=subscription,user,token,branch';
        return (await (await admin()).get(`/items/PushDevices?${query}&${fields}`)).body.data;
    };
    before(async () => {
        kasir = await session(userOf('demo', 'kasir'));
        other = await session(userOf('other', 'owner'));
        register = `/flows/trigger/${accounts.flows.deviceRegister}`;
        unregister = `/flows/trigger/${accounts.flows.deviceUnregister}`;
    });

    const device = (installation, extra = {}) => ({
        installation_id: installation,
        token: 'token-1',
        platform: 'windows',
        app_version: '1.0.0',
        build_number: '1',
        locale: 'id',
        ...extra,
    });

    test('a device is registered once per tenant and removed again', async () => {
        const installation = randomUUID();
        const branch = tenant('demo').branch;
        const first = await kasir.post(register, device(installation, { branch_id: branch }));
        assert.equal(first.status, 200, first.text);
        // A second registration of the installation replaces the first.
        const again = await kasir.post(register, device(installation, { token: 'token-2' }));
        assert.equal(again.status, 200, again.text);
        // The same installation under another tenant is that tenant's own registration.
        assert.equal((await other.post(register, device(installation))).status, 200);
        const rows = await registrations(installation);
        assert.equal(rows.length, 2);
        const mine = rows.find((r) => r.subscription === tenant('demo').subscription);
        assert.deepEqual(mine, {
            subscription: tenant('demo').subscription,
            user: userOf('demo', 'kasir').id,
            token: 'token-2',
            branch: null,
        });

        assert.equal((await kasir.post(unregister, { installation_id: installation })).status, 200);
        assert.deepEqual((await registrations(installation)).map((r) => r.subscription), [
            tenant('other').subscription,
        ]);
    });

    test('bad or foreign input and anonymous callers get an error status', async () => {
        const cases = [
            ['no installation id', kasir.token, register, device('')],
            ['a branch of another tenant', kasir.token, register,
                device(randomUUID(), { branch_id: tenant('other').branch })],
            ['a token that is not text', kasir.token, register,
                device(randomUUID(), { token: { a: 1 } })],
            ['nobody signed in', null, register, device(randomUUID())],
            ['nobody signed in', null, unregister, { installation_id: randomUUID() }],
        ];
        for (const [what, token, path, body] of cases) {
            const answer = await call(token, 'POST', path, body);
            const refusal = [400, 403].includes(answer.status);
            assert.ok(refusal, `${what}: ${answer.status} ${answer.text}`);
            assert.ok(answer.body.errors[0].extensions.code, what);
        }
    });
});
