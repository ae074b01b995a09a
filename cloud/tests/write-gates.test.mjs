// The write gates meet a request on every spelling of its route that the server's router takes:
// an app mounted as the server mounts "/items", "/graphql" and "/utils" gets, for each spelling,
// the cashier's refusal, the row cap and the tenant's turn alike.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import Busboy from 'busboy';
import express from 'express';

import { installWriteGates, rowsIn } from '../extensions/brindo-guard/write-gates.js';

// The routes as the server mounts them, each answering what ran and the bytes of an import.
function server(turns) {
    const app = express();
    app.use(express.json({ limit: '5mb' }));
    app.use((req, _res, next) => {
        req.accountability = { user: 'u1', role: req.get('x-role') };
        next();
    });
    installWriteGates(app, {
        cap: 200,
        callerOf: async (accountability) => ({ tenant: 't1', role: accountability.role }),
        inTenantTurn: async (tenant, work) => {
            turns.push(tenant);
            return work();
        },
    });
    const items = express.Router();
    items.all('/:collection', (_req, res) => res.json({ ran: 'items' }));
    app.use('/items', items);
    const graphql = express.Router();
    graphql.use('/system', (_req, res) => res.json({ ran: 'graphql-system' }));
    graphql.use('/', (_req, res) => res.json({ ran: 'graphql' }));
    app.use('/graphql', graphql);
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
                sent = JSON.stringify(body);
            }
            const before = turns.length;
            const response = await fetch(base + path, { method, headers, body: sent });
            return { status: response.status, body: await response.json(), turned: turns.length > before };
        });
    } finally {
        listening.close();
    }
}

const rows = (n) => Array.from({ length: n }, (_, i) => ({ name: `Pelanggan ${i}` }));
const twoCreates = 'mutation ($a: [create_Customers_input!], $b: [create_Customers_input!]) { a: create_Customers_items(data: $a) { id } b: create_Customers_items(data: $b) { id } }';
const fileOf = (list) => {
    const form = new FormData();
    form.append('file', new Blob([JSON.stringify(list)], { type: 'application/json' }), 'rows.json');
    return form;
};

test('every spelling of a write route meets the same gate', async () => {
    await withServer(async (send) => {
        const cases = [];
        for (const path of ['/items/Customers', '/Items/Customers', '/ITEMS/Customers/', '/items/Customers/']) {
            cases.push(
                [path, 'owner', 'POST', rows(2), 200, 'items', true],
                [path, 'kasir', 'POST', rows(200), 200, 'items', true],
                [path, 'owner', 'POST', rows(201), 400, null, false],
                [path, 'owner', 'PATCH', { keys: Array.from({ length: 201 }, (_, i) => `k${i}`), data: {} }, 400, null, false],
                [path, 'kasir', 'POST', { name: 'Satu' }, 200, 'items', false],
            );
        }
        for (const path of ['/graphql', '/GraphQL', '/graphql/', '/Graphql/System', '/graphql/system/', '/GRAPHQL/SYSTEM']) {
            const ran = /system/i.test(path) ? 'graphql-system' : 'graphql';
            cases.push(
                [path, 'owner', 'POST', { query: twoCreates, variables: { a: rows(100), b: rows(100) } }, 200, ran, true],
                [path, 'owner', 'POST', { query: twoCreates, variables: { a: rows(150), b: rows(51) } }, 400, null, false],
                [path, 'kasir', 'POST', { query: twoCreates, variables: { a: rows(1) } }, 403, null, false],
                [path, 'kasir', 'POST', { query: '{ Customers { id } }' }, 200, ran, false],
            );
        }
        for (const path of ['/utils/import/Customers', '/Utils/Import/Customers', '/UTILS/import/Customers/']) {
            cases.push(
                [path, 'owner', 'POST', fileOf(rows(3)), 200, 'import', true],
                [path, 'owner', 'POST', fileOf(rows(201)), 400, null, false],
                [path, 'kasir', 'POST', fileOf(rows(1)), 403, null, false],
            );
        }
        for (const [path, role, method, body, status, ran, turned] of cases) {
            const what = `${role} ${method} ${path}`;
            const answer = await send(role, method, path, body);
            assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
            assert.equal(answer.body.ran ?? null, ran, what);
            assert.equal(answer.turned, turned, `${what}: turn`);
            // The import runs on the very bytes sent.
            if (ran === 'import') assert.deepEqual(JSON.parse(answer.body.file), rows(3), what);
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
    ];
    for (const [value, count] of cases) assert.equal(rowsIn(value), count, JSON.stringify(value));
});
