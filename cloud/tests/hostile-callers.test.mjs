// What a hostile caller of a shared server sends, signed in to a shop or not signed in at all:
// bodies and socket messages nested thousands deep or larger than their route takes, the server's
// own tools, many at once. Each is refused, and afterwards the server still serves every shop.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { anonymous, baseUrl, call, session, skip, tenant, uniqueText, userOf } from './peer.mjs';

// Nesting built as text: the test's own JSON.stringify would overflow on it.
const nested = (levels) => `${'['.repeat(levels)}1${']'.repeat(levels)}`;
const deepAnd = (levels) => `${'{"_and":['.repeat(levels)}{"id":{"_nnull":true}}${']}'.repeat(levels)}`;

// A body sent as the text given; a dropped connection fails the test.
async function sendText(who, method, path, text) {
    const headers = { 'Content-Type': 'application/json' };
    if (who.token) headers.Authorization = `Bearer ${who.token}`;
    const response = await fetch(baseUrl + path, {
        method, headers, body: text, signal: AbortSignal.timeout(60000),
    });
    return { status: response.status, text: await response.text() };
}

// The server's first answer to a message sent as the text given after signing in on the
// realtime socket (or as the first message, unsigned): 400 for its error answer, 200 for any
// other, the close code when the socket is closed instead.
async function overSocket(who, text) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
    try {
        return await new Promise((resolve) => {
            const timer = setTimeout(() => resolve({ status: 'no answer', text: '' }), 15000);
            const done = (status, answer) => {
                clearTimeout(timer);
                resolve({ status, text: answer });
            };
            socket.on('error', (error) => done('error', error.message));
            socket.on('close', (code) => done(code, `closed ${code}`));
            socket.on('open', () => socket.send(who.token ? JSON.stringify({ type: 'auth', access_token: who.token }) : text));
            socket.on('message', (data) => {
                const reply = JSON.parse(String(data));
                if (reply.type === 'auth' && reply.status === 'ok') socket.send(text);
                else if (reply.type !== 'ping') done(reply.status === 'error' ? 400 : 200, String(data));
            });
        });
    } finally {
        socket.terminate();
    }
}

// A row of `n` made-up fields, as its text (about 11 bytes a field).
const wideRow = (n) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${i}`, 1]));

// A hash whose checking costs what its parameters say, whatever its bytes.
const costlyHash = (timeCost) =>
    `$argon2id$v=19$m=65536,t=${timeCost},p=1$${randomBytes(16).toString('base64').replace(/=+$/, '')}$${randomBytes(32).toString('base64').replace(/=+$/, '')}`;

describe('a hostile caller', { skip }, () => {
    const as = {};
    let theirs; // another shop's customer, read after every attack
    before(async () => {
        for (const role of ['owner', 'kasir']) as[role] = await session(userOf('demo', role));
        as.other = await session(userOf('other', 'owner'));
        as.public = anonymous();
        theirs = { name: uniqueText('Pelanggan Lain') };
        theirs.id = await as.other.create('Customers', theirs);
        as.own = await as.owner.create('Customers', { name: uniqueText('Pelanggan') });
        as.held = await as.kasir.create('Orders', { status: 'Saved', branch: tenant('demo').branch, subtotal: 1000 });
    });

    const customer = () => `/items/Customers/${as.own}`;
    const many = async (n, request) => {
        const answers = await Promise.all(Array.from({ length: n }, request));
        return answers.find((a) => a.status !== answers[0].status) ?? answers[0];
    };
    const subscription = (filter) =>
        `{"type":"subscribe","collection":"Customers","uid":"c","query":{"fields":["id"],"limit":1,"filter":${filter}}}`;
    const graphql = { query: '{ __schema { types { name } } }' };

    // [what, who, request, status]
    const rows = [
        // Bodies nested deeper than the application ever sends, or larger than their route takes.
        ['a new customer nested 3,000 levels deep', 'kasir',
            (who) => sendText(who, 'POST', '/items/Customers', `{"name":${nested(3000)}}`), 400],
        ['a change of its own customer nested 3,000 levels deep', 'owner',
            (who) => sendText(who, 'PATCH', customer(), `{"name":${nested(3000)}}`), 400],
        ['a batch of customers nested 3,000 levels deep', 'owner',
            (who) => sendText(who, 'POST', '/items/Customers', `[{"name":"a","x":${nested(3000)}}]`), 400],
        ['a filter nested 500 levels deep', 'kasir',
            (who) => call(who.token, 'GET', `/items/Customers?fields=id&filter=${encodeURIComponent(deepAnd(500))}`), 400],
        ['twenty deep changes at once', 'owner',
            (who) => many(20, () => sendText(who, 'PATCH', customer(), `{"name":${nested(3000)}}`)), 400],

        // A body that is not UTF-8 is refused, not stored with its bytes replaced.
        ['a new customer whose name is not UTF-8', 'owner', (who) => sendText(who, 'POST', '/items/Customers',
            Buffer.concat([Buffer.from('{"name":"'), Buffer.from([0xff, 0xfe, 0xc3, 0x28]), Buffer.from('"}')])), 400],

        // Rows that name what their collection does not have: refused before they are written,
        // where the server would drop each made-up key after walking it.
        ['a new customer of 60,000 made-up fields', 'kasir',
            (who) => call(who.token, 'POST', '/items/Customers', wideRow(60000)), 400],
        ['four such customers at once', 'kasir',
            (who) => many(4, () => call(who.token, 'POST', '/items/Customers', wideRow(60000))), 400],
        ['a change of its own customer naming a field it does not have', 'owner',
            (who) => call(who.token, 'PATCH', customer(), { name: 'x', nama_lain: 'y' }), 400],
        ['a batch one of whose rows names a field customers do not have', 'owner',
            (who) => call(who.token, 'POST', '/items/Customers', [{ name: 'a' }, { name: 'b', umur: 3 }]), 400],
        ['a change of her own record naming a field users do not have', 'kasir',
            (who) => call(who.token, 'PATCH', '/users/me', { first_name: 'Kasir', pangkat: 'tinggi' }), 400],

        // Realtime messages likewise, before the server's own code reads them.
        ['a pong nested 10,000 levels deep', 'kasir',
            (who) => overSocket(who, `{"type":"pong","x":${nested(10000)}}`), 1009],
        ['a pong nested 5,000 levels deep', 'kasir',
            (who) => overSocket(who, `{"type":"pong","x":${nested(5000)}}`), 400],
        ['a subscription whose filter nests 3,000 levels', 'kasir',
            (who) => overSocket(who, subscription(deepAnd(3000))), 1009],
        ['a message of 1 MB', 'kasir',
            (who) => overSocket(who, JSON.stringify({ type: 'pong', x: 'a'.repeat(1 << 20) })), 1009],

        // A caller who has not signed in reaches none of the server's tools.
        ['four costly hash checks at once', 'public',
            (who) => many(4, () => call(who.token, 'POST', '/utils/hash/verify', { string: 'x', hash: costlyHash(20) })), 403],
        ['a hash', 'public', (who) => call(who.token, 'POST', '/utils/hash/generate', { string: 'x' }), 403],
        ['a hash, spelled otherwise', 'public', (who) => call(who.token, 'POST', '/Utils/Hash/Generate/', { string: 'x' }), 403],
        ['the API description', 'public', (who) => call(who.token, 'GET', '/server/specs/oas'), 403],
        ['the GraphQL description', 'public', (who) => call(who.token, 'GET', '/server/specs/graphql'), 403],
        ['the server\'s information', 'public', (who) => call(who.token, 'GET', '/server/info'), 403],
        ['a GraphQL introspection', 'public', (who) => call(who.token, 'POST', '/graphql', graphql), 403],
        ['a GraphQL introspection of the system', 'public', (who) => call(who.token, 'POST', '/graphql/system', graphql), 403],
        ['a GraphQL introspection by GET', 'public',
            (who) => call(who.token, 'GET', `/graphql?query=${encodeURIComponent(graphql.query)}`), 403],
        ['a read of customers', 'public', (who) => call(who.token, 'GET', '/items/Customers?fields=id'), 403],
        ['a costly hash check', 'owner',
            (who) => call(who.token, 'POST', '/utils/hash/verify', { string: 'x', hash: costlyHash(20) }), 403],
        ['a costly hash check', 'kasir',
            (who) => call(who.token, 'POST', '/utils/hash/verify', { string: 'x', hash: costlyHash(20) }), 403],
        ['a password reset of a malformed token', 'public',
            (who) => call(who.token, 'POST', '/auth/password/reset', { token: 'bukan-token', password: 'Rahasia-123' }), 400],
        ['a password reset of a token signed by another key', 'public', (who) => call(who.token, 'POST', '/auth/password/reset', {
            token: 'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJlbWFpbCI6ImFAYi5jIiwic2NvcGUiOiJwYXNzd29yZC1yZXNldCIsImlzcyI6ImRpcmVjdHVzIn0.c2lnbmVkLWJ5LWFub3RoZXIta2V5LXNpZ25lZC1ieQ',
            password: 'Rahasia-123',
        }), 400],
    ];

    for (const [what, role, request, status] of rows) {
        test(`${role}: ${what}`, async () => {
            const answer = await request(as[role]);
            assert.equal(answer.status, status, answer.text);
            // The server still serves: its health and another shop's row.
            const health = await call(null, 'GET', '/server/health', undefined, {}, { timeoutMs: 5000 });
            assert.equal(health.status, 200, health.text);
            const row = await call(as.other.token, 'GET', `/items/Customers/${theirs.id}?fields=name`, undefined, {}, { timeoutMs: 5000 });
            assert.equal(row.body?.data?.name, theirs.name, row.text);
        });
    }

    // A number field holds a finite number on both engines: a literal too large for a double
    // (Infinity once read) and a text that is no number are refused, and the order keeps its own.
    test('a number that is not finite is refused wherever a number field is written', async () => {
        const order = `/items/Orders/${as.held}`;
        const writes = [
            ['a held order\'s subtotal of 1e999', () => sendText(as.kasir, 'PATCH', order, '{"subtotal":1e999}')],
            ['of -1e999', () => sendText(as.kasir, 'PATCH', order, '{"subtotal":-1e999}')],
            ['of a digit run too long for a double', () => sendText(as.kasir, 'PATCH', order, `{"subtotal":${'9'.repeat(400)}}`)],
            ['of the text "1e999"', () => as.kasir.patch(order, { subtotal: '1e999' })],
            ['of the text "Infinity"', () => as.kasir.patch(order, { subtotal: 'Infinity' })],
            ['of the text "NaN"', () => as.kasir.patch(order, { subtotal: 'NaN' })],
            ['of a text that is no number', () => as.kasir.patch(order, { subtotal: 'seribu' })],
            ['a new held order of such a total', () => sendText(as.kasir, 'POST', '/items/Orders',
                `{"status":"Saved","branch":"${tenant('demo').branch}","total":1e999}`)],
            ['a number too large in a field of text', () => sendText(as.owner, 'PATCH', customer(), '{"name":1e999}')],
        ];
        for (const [what, write] of writes) {
            const answer = await write();
            assert.equal(answer.status, 400, `${what}: ${answer.text}`);
        }
        const stored = await as.kasir.get(`${order}?fields=subtotal`);
        assert.equal(Number(stored.body.data.subtotal), 1000, stored.text);
        // A finite number, sent as a number or as its text, is written.
        assert.equal((await as.kasir.patch(order, { subtotal: '1500' })).status, 200);
        assert.equal((await as.kasir.patch(order, { subtotal: 2000 })).status, 200);
    });

    test('a caller who has not signed in reaches what the application sends unsigned', async () => {
        const user = userOf('demo', 'kasir');
        const signedIn = await call(null, 'POST', '/auth/login', { email: user.email, password: user.password });
        assert.equal(signedIn.status, 200, signedIn.text);
        const requests = [
            ['POST', '/auth/refresh', { refresh_token: signedIn.body.data.refresh_token, mode: 'json' }, 200],
            ['POST', '/auth/password/request', { email: 'tidak-ada@contoh.example.com' }, 204],
            ['GET', '/server/health', undefined, 200],
            // Answered by the self-order service itself: no table holds this token.
            ['POST', '/api/public/self-order', { token: 'x'.repeat(32), lines: [{ item: tenant('demo').branch, qty: 1 }] }, 403],
        ];
        for (const [method, path, body, status] of requests) {
            const answer = await call(null, method, path, body);
            assert.equal(answer.status, status, `${method} ${path}: ${answer.text}`);
        }
    });
});
