// The entrance's bounds on their own: the depth of a JSON text is read from its brackets outside
// strings, and a realtime socket's messages are bounded before any handler of the server sees
// them, the first one included.

import assert from 'node:assert/strict';
import { once } from 'node:events';
import http from 'node:http';
import { test } from 'node:test';

import WebSocket, { WebSocketServer } from 'ws';

import {
    MAX_DEPTH,
    MAX_MESSAGE_BYTES,
    boundSocketMessages,
    holdsNonFinite,
    nestsDeeper,
    widerThan,
} from '../lib/input-bounds.mjs';

const nested = (levels, inner = '1') => `${'['.repeat(levels)}${inner}${']'.repeat(levels)}`;

test('a text nests as deep as its brackets outside strings', () => {
    const cases = [
        ['{"a":1}', false],
        [nested(MAX_DEPTH), false],
        [nested(MAX_DEPTH + 1), true],
        [`{"a":${nested(MAX_DEPTH - 1)}}`, false],
        [`{"a":${nested(MAX_DEPTH)}}`, true],
        // Brackets inside a string, escaped quotes included, are text.
        [`{"a":"${'['.repeat(100)}"}`, false],
        [`{"a":"\\"${'['.repeat(100)}"}`, false],
        [`{"a":"\\\\",${'['.repeat(100)}`, true],
        // Deep and closed again, many times over: depth, not count.
        [Array.from({ length: 1000 }, () => nested(10)).join(','), false],
    ];
    for (const [text, deeper] of cases) {
        assert.equal(nestsDeeper(text), deeper, text.slice(0, 60));
        assert.equal(nestsDeeper(Buffer.from(text)), deeper, `bytes of ${text.slice(0, 60)}`);
    }
});

test('a text is as wide as its widest object, counted on its colons outside strings', () => {
    const row = (n) => JSON.stringify(Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${i}`, i])));
    const cases = [
        [row(3), 3, false],
        [row(4), 3, true],
        [`[${row(3)},${row(3)},${row(4)}]`, 3, true],
        // Keys of objects side by side or nested are counted apart; a list counts none.
        [`[${Array.from({ length: 50 }, () => row(3)).join(',')}]`, 3, false],
        [`{"a":${row(3)},"b":[1,2,3,4,5],"c":1}`, 3, false],
        // Colons inside strings, escaped quotes included, are text.
        [`{"a":"${':'.repeat(100)}"}`, 1, false],
        [`{"a":"\\\\":${':'.repeat(100)}`, 1, true],
    ];
    for (const [text, limit, wider] of cases) assert.equal(widerThan(Buffer.from(text), limit), wider, text.slice(0, 60));
});

test('a parsed value holds a number that is not finite where a literal was too large', () => {
    const cases = [
        ['{"a":1,"b":[1.5,-2e300]}', false],
        ['{"a":1e999}', true],
        ['[[[{"a":-1e999}]]]', true],
        [`{"a":${'9'.repeat(400)}}`, true],
        ['{"a":"1e999"}', false],
    ];
    for (const [text, holds] of cases) assert.equal(holdsNonFinite(JSON.parse(text)), holds, text.slice(0, 60));
});

// A socket server as the server's own: a handler on every connection that answers what it read.
async function socketServer() {
    const wss = new WebSocketServer({ noServer: true });
    const heard = [];
    const httpServer = http.createServer();
    httpServer.on('upgrade', (request, socket, head) =>
        wss.handleUpgrade(request, socket, head, (ws) => {
            ws.on('error', () => {}); // as the server's own handler does
            ws.on('message', (data) => {
                heard.push(String(data).length);
                ws.send(JSON.stringify({ type: 'read', size: String(data).length }));
            });
        }));
    boundSocketMessages(wss);
    httpServer.listen(0, '127.0.0.1');
    await once(httpServer, 'listening');
    return { url: `ws://127.0.0.1:${httpServer.address().port}`, heard, close: () => httpServer.close() };
}

async function firstAnswer(url, text) {
    const socket = new WebSocket(url);
    await once(socket, 'open');
    socket.send(text);
    const answer = await Promise.race([
        once(socket, 'message').then(([data]) => JSON.parse(String(data))),
        once(socket, 'close').then(([code]) => ({ closed: code })),
    ]);
    socket.terminate();
    return answer;
}

test('a socket message too deep or too large reaches no handler', async () => {
    const server = await socketServer();
    try {
        const refused = await firstAnswer(server.url, `{"type":"pong","x":${nested(3000)}}`);
        assert.equal(refused.status, 'error');
        assert.equal(refused.error.code, 'INVALID_PAYLOAD');
        const large = await firstAnswer(server.url, JSON.stringify({ type: 'pong', x: 'a'.repeat(MAX_MESSAGE_BYTES) }));
        assert.deepEqual(large, { closed: 1009 });
        assert.deepEqual(server.heard, []);
        const read = await firstAnswer(server.url, `{"type":"pong","x":${nested(MAX_DEPTH - 1)}}`);
        assert.equal(read.type, 'read');
    } finally {
        server.close();
    }
});

test('a socket server of another make is not taken for the one this bounds', () => {
    for (const wss of [undefined, {}, { handleUpgrade() {} }])
        assert.throws(() => boundSocketMessages(wss), /not starting/);
});
