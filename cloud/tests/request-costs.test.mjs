// What one request of a shop's user may cost: it reads every row of a collection or a page of
// them, a subscription reads a few, and on PostgreSQL each of its statements has a time bound.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { before, describe, test } from 'node:test';

import knex from 'knex';
import WebSocket from 'ws';

import { MOST_ROWS_ASKED } from '../lib/app-requests.mjs';
import { TENANT_STATEMENT_MS } from '../lib/statement-bounds.mjs';
import { baseUrl, session, skip, uniqueText, userOf, within } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
const engineFile = join(runDir, 'engine');
const postgres = existsSync(engineFile) && readFileSync(engineFile, 'utf8').trim() === 'postgres';

// The first answer to a subscription sent on a socket signed in as `who`.
async function subscribed(who, query) {
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
    try {
        return await within(new Promise((resolve, reject) => {
            socket.on('error', reject);
            socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: who.token })));
            socket.on('message', (data) => {
                const reply = JSON.parse(String(data));
                if (reply.type === 'auth' && reply.status === 'ok')
                    socket.send(JSON.stringify({ type: 'subscribe', collection: 'Customers', uid: 's', query }));
                else if (reply.type !== 'ping') resolve(reply);
            });
        }), 20000);
    } finally {
        socket.terminate();
    }
}

describe('one request\'s cost', { skip }, () => {
    let kasir;
    before(async () => {
        kasir = await session(userOf('demo', 'kasir'));
    });

    test('a read asks for every row or for a page of them', async () => {
        const read = (limit) => kasir.get(`/items/Customers?fields=id&limit=${limit}`);
        for (const limit of [-1, 1, 50, 200, MOST_ROWS_ASKED])
            assert.equal((await read(limit)).status, 200, `limit ${limit}`);
        for (const limit of [MOST_ROWS_ASKED + 1, 1000000, -2, 'semua'])
            assert.equal((await read(limit)).status, 400, `limit ${limit}`);
        // A count of every group, as the dashboard asks it.
        const count = await kasir.get('/items/Customers?aggregate[count]=id&limit=-1');
        assert.equal(count.status, 200, count.text);
    });

    test('a subscription reads a few rows for each change', async () => {
        const asked = [
            [{ fields: ['id'], limit: 1 }, 'init'],
            [{ fields: ['id'] }, 'init'],
            [{ fields: ['id'], limit: -1 }, 'error'],
            [{ fields: ['id'], limit: MOST_ROWS_ASKED + 1 }, 'error'],
        ];
        for (const [query, expected] of asked) {
            const reply = await subscribed(kasir, query);
            assert.equal(reply.status === 'error' ? 'error' : reply.event, expected, JSON.stringify(reply));
        }
    });

    // A row held locked by another connection keeps a change of it waiting: the change is stopped
    // at the bound and answered, and the shop's other requests go on meanwhile.
    test('a statement of a shop\'s request is stopped at its time bound (PostgreSQL)', {
        skip: !postgres && 'the test server runs on SQLite',
    }, async () => {
        const owner = await session(userOf('demo', 'owner'));
        const id = await owner.create('Customers', { name: uniqueText('Terkunci') });
        const secrets = readFileSync(join(runDir, 'secrets.env'), 'utf8');
        const db = knex({
            client: 'pg',
            connection: {
                host: '127.0.0.1',
                port: Number(readFileSync(join(runDir, 'db-port'), 'utf8')),
                database: 'brindo',
                user: 'brindo',
                password: /^DB_PASSWORD=(.*)$/m.exec(secrets)[1],
            },
        });
        const holder = await db.transaction();
        try {
            await holder('Customers').where({ id }).forUpdate().select('id');
            const change = owner.patch(`/items/Customers/${id}`, { name: uniqueText('Diubah') });
            const other = await owner.get(`/items/Customers/${id}?fields=name`);
            assert.equal(other.status, 200, other.text);
            const answer = await within(change, TENANT_STATEMENT_MS * 4);
            assert.equal(answer.status, 503, answer.text);
            assert.equal(answer.body.errors[0].extensions.code, 'REQUEST_TOO_LONG');
        } finally {
            await holder.rollback();
            await db.destroy();
        }
        // The row is free again, and so is the connection the change held.
        assert.equal((await owner.patch(`/items/Customers/${id}`, { name: uniqueText('Diubah') })).status, 200);
    });
});
