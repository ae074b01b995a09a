// The entrance every caller passes (the proxy of cloud/proxy/nginx.conf): a connection is held
// only for a purpose. An upgrade to anything but the realtime socket is answered at once and
// closed; a sender too slow for its time bound is cut, and meanwhile holds nothing of the
// server's; after any such burst the server's descriptors are where they were. The server hears
// the caller's address as the proxy saw it, whatever a header claims.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import { admin, baseUrl, signIn, skip, until, userOf } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
// The descriptors the server's process holds: its database, its listening socket and a
// connection for each request on its way (other tests' too, which run beside these).
const serverDescriptors = () => {
    const pid = readFileSync(join(runDir, 'server.pid'), 'utf8').trim();
    return readdirSync(`/proc/${pid}/fd`).length;
};
// What other tests running at the same time may hold open on the server.
const BESIDE = 64;

// A connection of its own from `address` that sends `text`. Answers {socket, ended}: `ended`
// settles with what the server sent once it closes the connection, or with null after `ms`.
function connection(address, text, ms = 60000) {
    const { hostname, port } = new URL(baseUrl);
    const socket = net.connect({ host: hostname, port: Number(port), localAddress: address });
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    const ended = new Promise((resolve) => {
        const timer = setTimeout(() => resolve(null), ms);
        socket.on('close', () => {
            clearTimeout(timer);
            resolve(Buffer.concat(chunks).toString());
        });
        socket.on('error', () => {});
    });
    socket.write(text);
    return { socket, ended };
}

// Writes one byte of `bytes` a second until the connection is closed or they are all sent.
async function drip(socket, bytes) {
    for (const byte of bytes) {
        if (socket.destroyed) return;
        socket.write(byte);
        await new Promise((resolve) => setTimeout(resolve, 1000));
    }
}

describe('the entrance', { skip }, () => {
    test('an upgrade to anything but the realtime socket is answered and closed at once', async () => {
        const before = serverDescriptors();
        const paths = ['/anything', '/graphql', '/server/health', '/WEBSOCKET', '/websocket/lain'];
        // From five addresses, each within its bound on requests at once.
        const asked = Array.from({ length: 1000 }, (_, i) => connection(`127.0.6.${10 + (i % 5)}`,
            `GET ${paths[i % paths.length]} HTTP/1.1\r\nHost: brindo\r\nConnection: Upgrade\r\n` +
            'Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n',
            30000));
        const answers = await Promise.all(asked.map(async ({ socket, ended }) => {
            const answer = await ended;
            socket.destroy();
            return answer;
        }));
        const unanswered = answers.filter((answer) => answer === null).length;
        assert.equal(unanswered, 0, `${unanswered} held open without an answer`);
        for (const answer of answers) assert.match(answer, /^HTTP\/1\.1 400 /);
        await until(() => serverDescriptors() <= before + BESIDE,
            `back to the server's ${before} descriptors (${serverDescriptors()})`, 60000, 100);
    });

    test('a realtime socket that never signs in is let go soon after its time to sign in', async () => {
        // A caller that opens sockets and then says nothing, not even to the server's closing.
        const upgrade = 'GET /websocket HTTP/1.1\r\nHost: brindo\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n' +
            'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n';
        const silent = Array.from({ length: 50 }, () => connection('127.0.6.40', upgrade, 25000));
        const answers = await Promise.all(silent.map(async ({ socket, ended }) => {
            const answer = await ended;
            socket.destroy();
            return answer;
        }));
        for (const answer of answers) {
            // Within its 10 s to sign in and a moment for its closing, not the 30 s more that
            // the socket's closing would wait for a reply.
            assert.notEqual(answer, null, 'still held 25 s after it opened');
            assert.match(answer, /^HTTP\/1\.1 101 /);
        }
    });

    test('a sender too slow for its headers is cut, holding nothing of the server\'s meanwhile', async () => {
        const before = serverDescriptors();
        // Forty seconds of headers, a byte a second.
        const slow = Array.from({ length: 200 }, () =>
            connection('127.0.6.2', 'GET /server/health HTTP/1.1\r\nHost: brindo\r\nX-Lambat: '));
        const dripping = slow.map(({ socket }) => drip(socket, 'a'.repeat(40)));
        await new Promise((resolve) => setTimeout(resolve, 3000));
        assert.ok(serverDescriptors() <= before + BESIDE, `${serverDescriptors()} descriptors, ${before} before`);
        const answers = await Promise.all(slow.map(({ ended }) => ended));
        assert.equal(answers.filter((answer) => answer === null).length, 0, 'held past its headers\' bound');
        await Promise.all(dripping);
    });

    test('a body is held at the entrance until it has come whole, and one that stops is cut', async () => {
        const before = serverDescriptors();
        const head = 'POST /items/Customers HTTP/1.1\r\nHost: brindo\r\nContent-Type: application/json\r\n' +
            'Content-Length: 1000\r\n\r\n{"name":"';
        const slow = Array.from({ length: 200 }, () => connection('127.0.6.3', head));
        const dripping = slow.map(({ socket }) => drip(socket, 'abc'));
        await Promise.all(dripping);
        assert.ok(serverDescriptors() <= before + BESIDE, `${serverDescriptors()} descriptors, ${before} before`);
        // Then they stop sending: each is cut by the bound on a body's pause.
        const answers = await Promise.all(slow.map(({ ended }) => ended));
        assert.equal(answers.filter((answer) => answer === null).length, 0, 'held past its body\'s bound');
        await until(() => serverDescriptors() <= before + BESIDE, 'back to where the server was', 60000, 100);
    });

    test('sign-ins whose bodies drip in hold no place of anyone else\'s sign-in', async () => {
        // More than the sign-ins let through to the server at once, from four addresses, each
        // within its own bounds; a byte of each body every 3 s, for 15 s.
        const body = JSON.stringify({ email: 'lambat@contoh.example.com', password: 'x'.repeat(100) });
        const head = 'POST /auth/login HTTP/1.1\r\nHost: brindo\r\nContent-Type: application/json\r\n' +
            `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n`;
        const slow = Array.from({ length: 80 }, (_, i) => connection(`127.0.6.${20 + (i % 4)}`, head));
        const dripping = (async () => {
            for (let i = 0; i < 5 && slow.some(({ socket }) => !socket.destroyed); i += 1) {
                for (const { socket } of slow) if (!socket.destroyed) socket.write(body[i]);
                await new Promise((resolve) => setTimeout(resolve, 3000));
            }
        })();
        try {
            await new Promise((resolve) => setTimeout(resolve, 1000));
            // Another shop's owner signs in meanwhile, from an address of her own; a refusal of
            // the server's own sign-in bound (other tests sign in beside this one) is sent again.
            const user = userOf('other', 'owner');
            const login = JSON.stringify({ email: user.email, password: user.password });
            const request = 'POST /auth/login HTTP/1.1\r\nHost: brindo\r\nConnection: close\r\n' +
                `Content-Type: application/json\r\nContent-Length: ${Buffer.byteLength(login)}\r\n\r\n${login}`;
            let answer;
            for (let send = 1; send <= 5; send += 1) {
                answer = await connection('127.0.6.30', request, 10000).ended;
                if (!/SIGN_INS_IN_FLIGHT/.test(answer ?? '')) break;
                await new Promise((resolve) => setTimeout(resolve, 1000));
            }
            assert.match(answer ?? 'no answer', /^HTTP\/1\.1 200 /);
        } finally {
            await dripping;
            for (const { socket } of slow) socket.destroy();
        }
    });

    test('the server hears the caller\'s address as the entrance saw it, whatever a header claims', async () => {
        const user = userOf('demo', 'admin');
        const body = JSON.stringify({ email: user.email, password: user.password });
        const request = 'POST /auth/login HTTP/1.1\r\nHost: brindo\r\nConnection: close\r\n' +
            `X-Forwarded-For: 10.9.8.7\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}` +
            `\r\n\r\n${body}`;
        // Sent again after a 429 (other tests sign this user in too), as the application does.
        let answer;
        for (let send = 1; send <= 5; send += 1) {
            answer = await connection('127.0.6.4', request).ended;
            if (!/^HTTP\/1\.1 429 /.test(answer ?? '')) break;
            await new Promise((resolve) => setTimeout(resolve, 1000));
        }
        assert.match(answer, /^HTTP\/1\.1 200 /);
        const server = await admin();
        const signIns = async (ip) => (await server.get(
            `/activity?filter[action][_eq]=login&filter[user][_eq]=${user.id}&filter[ip][_eq]=${ip}&fields=id&limit=1`)).body.data;
        assert.equal((await signIns('127.0.6.4')).length, 1);
        assert.deepEqual(await signIns('10.9.8.7'), []);
        assert.ok(await signIn(user.email, user.password));
    });
});
