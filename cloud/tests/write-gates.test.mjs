// The gates meet a request on every spelling of its route that the server's router takes: an app
// mounted as the server mounts its routes gets, for each spelling, the same refusals, the row cap
// and the tenant's turn alike; a refused request takes no turn. A body nested deeper than any the
// application sends is refused before any gate walks it.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import Busboy from 'busboy';
import express from 'express';

import { installRequestGate } from '../extensions/brindo-guard/request-gate.js';
import { installWriteGates, rowsIn } from '../extensions/brindo-guard/write-gates.js';
import { deferJsonBodies } from '../lib/input-bounds.mjs';

// The routes as the server mounts them, each answering what ran and the bytes of an import. The
// header "x-role" signs in as a role of a tenant, as the server's administrator ("server"), or
// not at all ("public").
function server(turns) {
    const app = express();
    deferJsonBodies(app);
    app.use(express.json({ limit: '5mb' }));
    app.use((req, _res, next) => {
        const role = req.get('x-role');
        req.accountability = role === 'server' ? { user: 'a1', admin: true } : { user: role === 'public' ? null : 'u1', role };
        req.sanitizedQuery = {};
        next();
    });
    installRequestGate(app, { maxBodyBytes: 5 * 1024 * 1024 });
    installWriteGates(app, {
        cap: 200,
        callerOf: async () => ({ tenant: 't1' }),
        // The test's cashier may not create accounts.
        mayWrite: async ({ role }, collection) => {
            if (role === 'kasir' && collection === 'Accounts') throw Object.assign(new Error(), { status: 403 });
        },
        inTenantTurn: async (tenant, work) => {
            turns.push(tenant);
            return work();
        },
    });
    const items = express.Router();
    items.all(['/:collection', '/:collection/:pk'], (_req, res) => res.json({ ran: 'items' }));
    app.use('/items', items);
    const utils = express.Router();
    utils.post('/import/:collection', (req, res) => {
        const busboy = Busboy({ headers: req.headers });
        busboy.on('file', (_name, stream) => {
            const chunks = [];
            stream.on('data', (chunk) => chunks.push(chunk));
            stream.on('end', () => res.json({ ran: 'import', file: Buffer.concat(chunks).toString() }));
        });
        req.pipe(busboy);
    });
    app.use('/utils', utils);
    app.use((_req, res) => res.json({ ran: 'other' }));
    app.use((error, _req, res, _next) => res.status(error.status ?? 500).json({ code: error.code }));
    return app;
}

async function withServer(work) {
    const turns = [];
    const listening = server(turns).listen(0, '127.0.0.1');
    await new Promise((resolve) => listening.once('listening', resolve));
    const base = `http://127.0.0.1:${listening.address().port}`;
    try {
        await work(async (role, method, path, body) => {
            const headers = { 'x-role': role };
            let sent = body;
            if (!(body instanceof FormData) && body !== undefined) {
                headers['Content-Type'] = 'application/json';
                // A text is sent as it is: nesting too deep for JSON.stringify.
                if (typeof body !== 'string') sent = JSON.stringify(body);
            }
            const before = turns.length;
            const response = await fetch(base + path, { method, headers, body: sent });
            const text = await response.text();
            return { status: response.status, body: text ? JSON.parse(text) : {}, turned: turns.length > before };
        });
    } finally {
        listening.close();
    }
}

const rows = (n) => Array.from({ length: n }, (_, i) => ({ name: `Pelanggan ${i}` }));
const deep = (levels) => `${'['.repeat(levels)}1${']'.repeat(levels)}`;
const fileOf = (...parts) => {
    const form = new FormData();
    parts.forEach(([text, type = 'application/json'], i) =>
        form.append('file', new Blob([text], { type }), `rows-${i}`));
    return form;
};
const json = (list) => [JSON.stringify(list)];
const csv = (n) => [['name', ...rows(n).map((r) => r.name)].join('\n'), 'text/csv'];

test('every spelling of a route meets the same gates', async () => {
    await withServer(async (send) => {
        const cases = [];
        for (const path of ['/items/Customers', '/Items/Customers', '/ITEMS/Customers/', '/items/Customers/']) {
            cases.push(
                [path, 'owner', 'POST', rows(2), 200, 'items', true],
                [path, 'kasir', 'POST', rows(200), 200, 'items', true],
                [path, 'owner', 'POST', rows(201), 400, null, false],
                [path, 'kasir', 'POST', { name: 'Satu' }, 200, 'items', false],
                [path, 'owner', 'DELETE', ['k1', 'k2'], 200, 'items', true],
                [path, 'owner', 'PATCH', { keys: ['k1'], data: {} }, 403, null, false],
                [path, 'owner', 'PATCH', { query: { filter: {} }, data: {} }, 400, null, false],
                [path, 'server', 'PATCH', { query: { filter: {} }, data: {} }, 200, 'items', false],
            );
        }
        cases.push(
            ['/items/Accounts', 'kasir', 'POST', rows(2), 403, null, false],
            ['/items/Accounts', 'owner', 'POST', rows(2), 200, 'items', true],
            ['/items//Customers', 'owner', 'GET', undefined, 403, null, false],
            ['/items/Customers%2FOrders', 'owner', 'GET', undefined, 403, null, false],
            ['/items/PushDevices', 'owner', 'GET', undefined, 403, null, false],
            ['/items/Customers?search=x', 'owner', 'GET', undefined, 400, null, false],
            ['/graphql', 'owner', 'POST', { query: '{ Customers { id } }' }, 403, null, false],
            ['/graphql', 'server', 'POST', { query: '{ Customers { id } }' }, 200, 'other', false],
            // Nested deeper than the application nests anything, for every caller.
            ['/items/Customers', 'owner', 'POST', `{"name":${deep(3000)}}`, 400, null, false],
            ['/items/Customers', 'owner', 'POST', `[{"name":${deep(40)}}]`, 400, null, false],
            ['/items/Customers', 'owner', 'POST', `[{"name":${deep(30)}}]`, 200, 'items', true],
            ['/items/Customers/k1', 'kasir', 'PATCH', `{"name":${deep(3000)}}`, 400, null, false],
            ['/items/Customers', 'server', 'POST', `{"name":${deep(3000)}}`, 400, null, false],
            [`/items/Customers?filter=${encodeURIComponent(deep(40))}`, 'owner', 'GET', undefined, 400, null, false],
            ['/items/Customers', 'owner', 'POST', '{"name": "tidak tertutup', 400, null, false],
            // A caller who has not signed in sends what the application sends unsigned.
            ['/auth/login', 'public', 'POST', { email: 'a', password: 'b' }, 200, 'other', false],
            ['/Auth/Login/', 'public', 'POST', { email: 'a', password: 'b' }, 200, 'other', false],
            ['/auth/login', 'public', 'POST', { email: 'a'.repeat(20000) }, 400, null, false],
            ['/auth/login', 'public', 'POST', `{"email":${deep(3000)}}`, 400, null, false],
            ['/auth/login?mode=x', 'public', 'POST', {}, 400, null, false],
            ['/server/health', 'public', 'GET', undefined, 200, 'other', false],
            ['/api/public/self-order', 'public', 'POST', { token: 'x' }, 200, 'other', false],
            ['/auth/password/reset', 'public', 'POST', { token: 'bukan-token', password: 'x' }, 400, null, false],
            ['/items/Customers', 'public', 'GET', undefined, 403, null, false],
            ['/items/Customers', 'public', 'POST', `{"name":${deep(3000)}}`, 403, null, false],
            ['/utils/hash/verify', 'public', 'POST', { string: 'x', hash: 'y' }, 403, null, false],
            ['/server/info', 'public', 'GET', undefined, 403, null, false],
            ['/graphql', 'public', 'POST', { query: '{ __schema { types { name } } }' }, 403, null, false],
        );
        for (const path of ['/utils/import/Customers', '/Utils/Import/Customers', '/UTILS/import/Customers/']) {
            cases.push(
                [path, 'server', 'POST', fileOf(json(rows(3))), 200, 'import', false],
                [path, 'server', 'POST', fileOf(csv(3)), 200, 'import', false],
                [path, 'server', 'POST', fileOf(json(rows(201))), 400, null, false],
                [path, 'server', 'POST', fileOf(csv(201)), 400, null, false],
                [path, 'server', 'POST', fileOf(json([])), 200, null, false],
                [path, 'server', 'POST', fileOf(json(rows(1)), json(rows(1))), 400, null, false],
                [path, 'server', 'POST', fileOf(['{"name": "x"}']), 400, null, false],
                [path, 'owner', 'POST', fileOf(json(rows(1))), 403, null, false],
                [path, 'kasir', 'POST', fileOf(json([])), 403, null, false],
            );
        }
        for (const [path, role, method, body, status, ran, turned] of cases) {
            const what = `${role} ${method} ${path}`;
            const answer = await send(role, method, path, body);
            assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
            assert.equal(answer.body.ran ?? null, ran, what);
            assert.equal(answer.turned, turned, `${what}: turn`);
            // The import runs on the very bytes sent.
            if (ran === 'import') assert.ok(answer.body.file.includes('Pelanggan 2'), what);
        }
    });
});

// A file refused before its end leaves the rest of it unread: the connection must still carry
// the next request whole.
test('an import refused at the cap leaves its connection fit for the next request', async () => {
    await withServer(async (send) => {
        for (let i = 0; i < 3; i += 1) {
            const refused = await send('server', 'POST', '/utils/import/Customers', fileOf(json(rows(60000))));
            assert.equal(refused.status, 400);
            const next = await send('owner', 'GET', '/items/Customers');
            assert.deepEqual([next.status, next.body.ran], [200, 'items']);
        }
    });
});

test('a request\'s rows count every row it writes, nested ones too', () => {
    const cases = [
        [[{ a: 1 }, { a: 2 }], 2],
        [['k1', 'k2', 'k3'], 3],
        [{ name: 'x', lines: [{ qty: 1 }, { qty: 2 }], customer: { name: 'y' } }, 4],
        [{ name: 'x', items: ['id1', 'id2'] }, 3],
        ['text', 0],
        [JSON.parse(deep(100000)), 1, 'a list nested 100,000 deep'],
    ];
    for (const [value, count, what = JSON.stringify(value)] of cases) assert.equal(rowsIn(value), count, what);
});

test('an imported file\'s rows are counted as a request\'s rows are', async () => {
    const lists = [
        [{ name: 'x', lines: [{ qty: 1 }, { qty: 2 }] }, { name: 'y' }],
        [{ name: 'x', items: ['id1', 'id2'], note: '[{"not": "a row"}]' }],
        ['k1', 'k2', ['k3']],
    ];
    await withServer(async (send) => {
        for (const list of lists) {
            // A cap of the list's own rows passes; one row fewer refuses.
            const answer = await send('server', 'POST', '/utils/import/Customers', fileOf(json([...list, ...rows(200 - rowsIn(list))])));
            assert.equal(answer.status, 200, JSON.stringify(list));
            const over = await send('server', 'POST', '/utils/import/Customers', fileOf(json([...list, ...rows(201 - rowsIn(list))])));
            assert.equal(over.status, 400, JSON.stringify(list));
        }
    });
});
