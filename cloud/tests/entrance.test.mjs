// The entrance every caller passes (the proxy of cloud/proxy/nginx.conf): a connection is held
// only for a purpose. An upgrade to anything but the realtime socket is answered at once and
// closed; a sender too slow for its time bound is cut, and meanwhile holds nothing of the
// server's; after any such burst the server's descriptors are where they were. Sockets that have
// not signed in are few per address, and the proxy has room for every address's bounds. The
// server hears the caller's address as the proxy saw it on every path, whatever a header claims.
// A crowd of strangers at the door refuses no known till (its sign-in, its refresh) and no new
// address, a crowd of real sign-ins from one address is slow rather than refused, and the server
// never closes a connection the proxy may still send on.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { STRANGERS_KEPT } from '../lib/sign-in-bounds.mjs';
import { UNSIGNED_SOCKETS_PER_ADDRESS } from '../lib/user-bounds.mjs';
import { accounts, admin, baseUrl, signIn, skip, until, userOf } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
// The descriptors the server's process holds: its database, its listening socket and a
// connection for each request on its way (other tests' too, which run beside these).
const serverDescriptors = () => {
    const pid = readFileSync(join(runDir, 'server.pid'), 'utf8').trim();
    return readdirSync(`/proc/${pid}/fd`).length;
};
// What other tests running at the same time may hold open on the server: the strangers' sign-ins
// the server keeps on their way (their floods) and as many requests of their own.
const BESIDE = 2 * STRANGERS_KEPT;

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

const UPGRADE = 'GET /websocket HTTP/1.1\r\nHost: brindo\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n' +
    'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n';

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

    test('realtime sockets that never sign in are few per address, and let go soon after their time to sign in', async () => {
        // A caller that opens sockets and then says nothing, not even to the server's closing.
        const silent = Array.from({ length: 50 }, () => connection('127.0.6.40', UPGRADE, 25000));
        const answers = await Promise.all(silent.map(async ({ socket, ended }) => {
            const answer = await ended;
            socket.destroy();
            return answer;
        }));
        // Within its 10 s to sign in and a moment for its closing, not the 30 s more that the
        // socket's closing would wait for a reply; past the address's bound, refused at once.
        assert.deepEqual(answers.filter((answer) => answer === null), [], 'still held 25 s after it opened');
        const upgraded = answers.filter((answer) => /^HTTP\/1\.1 101 /.test(answer)).length;
        assert.ok(upgraded >= 1 && upgraded <= UNSIGNED_SOCKETS_PER_ADDRESS,
            `${upgraded} sockets of one address held before signing in`);
        for (const answer of answers.filter((text) => !/^HTTP\/1\.1 101 /.test(text)))
            assert.match(answer, /^HTTP\/1\.1 429 /);
        // Once they are let go, the address opens one again.
        const again = connection('127.0.6.40', UPGRADE, 25000);
        assert.match(await again.ended, /^HTTP\/1\.1 101 /);
    });

    test('sockets past an address\'s unsigned ones are refused at once, and another address signs in beside them', async () => {
        const held = Array.from({ length: 100 }, () => connection('127.0.6.41', UPGRADE, 30000));
        try {
            const first = await Promise.all(held.map(({ socket }) => new Promise((resolve) => {
                socket.once('data', (chunk) => resolve(String(chunk).slice(0, 12)));
                socket.once('close', () => resolve('closed'));
            })));
            const upgraded = first.filter((line) => line === 'HTTP/1.1 101').length;
            assert.ok(upgraded <= UNSIGNED_SOCKETS_PER_ADDRESS, `${upgraded} of 100 held unsigned from one address`);
            // A till elsewhere opens its socket and signs in meanwhile.
            const { default: WebSocket } = await import('ws');
            const owner = userOf('other', 'owner');
            const token = await signIn(owner.email, owner.password);
            const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`, { localAddress: '127.0.6.42' });
            try {
                const status = await new Promise((resolve, reject) => {
                    socket.on('error', reject);
                    socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: token })));
                    socket.on('message', (data) => resolve(JSON.parse(String(data)).status));
                });
                assert.equal(status, 'ok');
            } finally {
                socket.terminate();
            }
        } finally {
            for (const { socket } of held) socket.destroy();
        }
    });

    test('the proxy has room for the connections every address may hold, from fifty addresses', () => {
        // Each request on its way holds two of the proxy's connections: its caller's and its own
        // to the server.
        const config = readFileSync(join(runDir, 'proxy', 'nginx.conf'), 'utf8');
        const number = (pattern) => Number(pattern.exec(config)?.[1]);
        const workers = number(/^worker_processes\s+([0-9]+);/m);
        const connections = number(/^\s*worker_connections\s+([0-9]+);/m);
        const files = number(/^worker_rlimit_nofile\s+([0-9]+);/m);
        const perAddress = number(/^\s*limit_conn\s+per_address\s+([0-9]+);/m);
        assert.ok(workers * connections >= 2 * 50 * perAddress,
            `${workers} × ${connections} connections for 50 addresses of ${perAddress} requests each`);
        assert.ok(files >= connections, `${files} descriptors a worker for ${connections} connections`);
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

    test('the server hears the caller\'s address as the entrance saw it on every path, whatever a header claims', async () => {
        // Each path nginx passes on, and what the server keeps of the address it read there.
        // Everywhere but the sign-in family (whose rate nginx bounds first) that is its rate limiter:
        // a caller whose requests it counted to another address would fill that address's window.
        const rows = [
            { location: '= /websocket', method: 'GET', path: '/websocket' },
            { location: '~* ^/api/public(/|$)', method: 'POST', path: '/api/public/self-order' },
            { location: '~* ^/files(/|$)', method: 'GET', path: '/files' },
            { location: '~* ^/utils/import(/|$)', method: 'GET', path: '/utils/import/Customers' },
            { location: '/', method: 'GET', path: '/items/Customers?limit=1' },
            { location: '~* ^/auth(/|$)', signsIn: true },
        ];
        assert.deepEqual(rows.map((row) => row.location).sort(), proxiedLocations().sort(),
            'every location that passes a request on is a row here');
        for (const [i, row] of rows.entries()) {
            const caller = `127.0.7.${10 + 2 * i}`;
            const named = `127.0.7.${11 + 2 * i}`;
            if (row.signsIn) {
                await signsInAs(caller, named);
                continue;
            }
            // The caller sends until the server's limiter refuses it (its window full), naming
            // another address; then that address sends, and is not refused.
            const refused = await untilLimited(caller, named, row.method, row.path);
            assert.ok(refused, `${row.location}: the server's limiter never refused the caller`);
            for (let n = 0; n < 3; n += 1) {
                const answer = await send(named, {}, 'GET', '/server/ping');
                assert.notEqual(answer.status, 429, `${row.location}: the server counted the caller's requests to ${named}`);
            }
        }
    });
});

// One request of the sign-in family from `address`, on a connection of its own; answers {status,
// retryAfter, body, ms} (status 0: no answer).
function unsigned(address, path, body) {
    const startedAt = performance.now();
    return new Promise((resolve) => {
        const text = JSON.stringify(body);
        const request = http.request(new URL(path, baseUrl), {
            method: 'POST',
            agent: false,
            localAddress: address,
            headers: { Connection: 'close', 'Content-Type': 'application/json' },
        }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => {
                let parsed = null;
                try {
                    parsed = JSON.parse(Buffer.concat(chunks).toString());
                } catch {
                    // no body
                }
                resolve({ status: response.statusCode, retryAfter: response.headers['retry-after'], body: parsed,
                    ms: performance.now() - startedAt });
            });
            response.on('error', () => resolve({ status: 0, ms: performance.now() - startedAt }));
        });
        request.on('error', () => resolve({ status: 0, ms: performance.now() - startedAt }));
        request.setTimeout(60000, () => request.destroy());
        request.end(text);
    });
}

// A sign-in as the application sends it: one answered 429 is sent again after its Retry-After,
// up to six sends. Answers the last answer, its sends, and the time from the first send.
async function appSignIn(address, { email, password }) {
    const startedAt = performance.now();
    let answer;
    let sends = 0;
    while (sends < 6) {
        sends += 1;
        answer = await unsigned(address, '/auth/login', { email, password });
        if (answer.status !== 429) break;
        await new Promise((resolve) => setTimeout(resolve, 1000 * (Number(answer.retryAfter) || 1)));
    }
    return { ...answer, sends, ms: performance.now() - startedAt };
}

describe('the door under a crowd of strangers', { skip }, () => {
    // Accounts of their own, so that no other test's sign-ins share their places: one whose e-mail
    // the crowd sends wrong passwords for, one with a till that signed in before, one signing in
    // from a new address, and ten signing in for the first time.
    const account = (name) => ({
        email: `${name}-${randomUUID().slice(0, 8)}@pintu.brindo.example.com`,
        password: randomUUID(),
    });
    const flooded = account('dibanjiri');
    const known = account('dikenal');
    const newcomer = account('baru');
    const firsts = Array.from({ length: 10 }, (_, i) => account(`pertama-${i}`));
    let server;
    before(async () => {
        server = await admin();
        for (const user of [flooded, known, newcomer, ...firsts]) {
            const made = await server.post('/users', { ...user, role: accounts.roles.kasir, status: 'active' });
            assert.equal(made.status, 200, made.text);
            user.id = made.body.data.id;
        }
    });
    after(async () => {
        for (const { id } of [flooded, known, newcomer, ...firsts]) if (id) await server.delete(`/users/${id}`);
    });

    // Four senders from each of fifty addresses, each sending its next as soon as the last is
    // answered: sign-ins of unknown e-mails, wrong passwords for a real one, reset requests.
    function crowd() {
        let going = true;
        const statuses = {};
        const done = Promise.all(Array.from({ length: 50 * 4 }, async (_, k) => {
            const address = `127.0.17.${1 + (k % 50)}`;
            for (let i = k; going; i += 200) {
                const [path, body] = [
                    ['/auth/login', { email: `tak-dikenal-${i}@pintu.brindo.example.com`, password: 'salah-sekali' }],
                    ['/auth/login', { email: flooded.email, password: `salah-${i}` }],
                    ['/auth/password/request', { email: `tak-dikenal-${i}@pintu.brindo.example.com` }],
                ][i % 3];
                const { status } = await unsigned(address, path, body);
                statuses[status] = (statuses[status] ?? 0) + 1;
            }
        }));
        return async () => {
            going = false;
            await done;
            return statuses;
        };
    }

    test('a till that signed in before signs in and refreshes, and a new address signs in, whatever strangers send', async () => {
        const till = '127.0.18.1';
        const before = await appSignIn(till, known);
        assert.equal(before.status, 200);
        const stop = crowd();
        try {
            await new Promise((resolve) => setTimeout(resolve, 2000));
            // Neither is refused for the strangers' sake; each well within its time on a loaded
            // machine (a sign-in 2 s, a refresh 1 s).
            const signedIn = await unsigned(till, '/auth/login', known);
            assert.equal(signedIn.status, 200, `the known till's sign-in: ${JSON.stringify(signedIn.body)}`);
            assert.ok(signedIn.ms < 10000, `the known till's sign-in took ${signedIn.ms} ms`);
            const refreshed = await unsigned(till, '/auth/refresh',
                { refresh_token: before.body.data.refresh_token, mode: 'json' });
            assert.equal(refreshed.status, 200, `the known till's refresh: ${JSON.stringify(refreshed.body)}`);
            assert.ok(refreshed.ms < 5000, `the known till's refresh took ${refreshed.ms} ms`);
            const fresh = await appSignIn('127.0.18.2', newcomer);
            assert.equal(fresh.status, 200, `the new address's sign-in: ${JSON.stringify(fresh.body)}`);
            assert.ok(fresh.ms < 20000, `the new address's sign-in took ${fresh.ms} ms`);
        } finally {
            const statuses = await stop();
            // The crowd itself is refused or answered, never failed by the server.
            const failed = Object.keys(statuses).filter((status) => Number(status) === 0 || Number(status) >= 500);
            assert.deepEqual(failed, [], JSON.stringify(statuses));
        }
    });

    test('ten first sign-ins at once from one address are slow, not refused', async () => {
        const answers = await Promise.all(firsts.map((user) => appSignIn('127.0.18.3', user)));
        for (const answer of answers) {
            assert.equal(answer.status, 200, JSON.stringify(answer.body));
            assert.ok(answer.ms < 30000, `a sign-in took ${answer.ms} ms`);
        }
        // Each waited its turn rather than being refused at once; under other tests' crowds one
        // may wait out its time once.
        assert.ok(answers.every((answer) => answer.sends <= 2), `sends: ${answers.map((answer) => answer.sends)}`);
    });

    test('the server keeps a connection open well past the time the proxy keeps it', async () => {
        // nginx sends on a connection it kept for at most its keepalive_timeout; the server must
        // not close one in that while, however late its own timers run on a busy machine (else
        // nginx's request meets a closed connection: 502).
        const config = readFileSync(join(runDir, 'proxy', 'nginx.conf'), 'utf8');
        const kept = [...config.matchAll(/^\s*keepalive_timeout\s+([0-9]+)s;/gm)].map((m) => Number(m[1]))
            .filter((seconds) => seconds < 15); // (the callers' own 15 s is not the proxy's to the server)
        assert.ok(kept.length > 0, 'the proxy keeps no connection to the server');
        const waitMs = (Math.max(...kept) + 6) * 1000;
        const port = Number(readFileSync(join(runDir, 'server-port'), 'utf8'));
        const socket = net.connect({ host: '127.0.0.1', port });
        socket.on('error', () => {});
        const heard = [];
        socket.on('data', (chunk) => heard.push(String(chunk)));
        let closedAt = null;
        socket.on('close', () => {
            closedAt = Date.now();
        });
        const openedAt = Date.now();
        const ping = 'GET /server/ping HTTP/1.1\r\nHost: brindo\r\n\r\n';
        socket.write(ping);
        await until(() => heard.join('').includes('pong'), 'answered', 10000);
        await new Promise((resolve) => setTimeout(resolve, waitMs));
        assert.equal(closedAt, null, `the server closed it after ${(closedAt - openedAt) / 1000} s`);
        socket.write(ping);
        await until(() => heard.join('').split('pong').length > 2, 'answered again on it', 10000);
        socket.destroy();
    });
});

const FORGED = (address) => ({ 'X-Forwarded-For': address, 'X-Real-IP': address, Forwarded: `for=${address}` });

// The locations of the proxy's configuration that pass requests on to the server.
function proxiedLocations() {
    const config = readFileSync(join(runDir, 'proxy', 'nginx.conf'), 'utf8');
    const found = [];
    const start = /^\s*location\s+([^{]+?)\s*\{/gm;
    for (let match = start.exec(config); match; match = start.exec(config)) {
        // The block's end, past quoted text (the proxy's own answers hold braces).
        let depth = 1;
        let at = start.lastIndex;
        for (let quote = null; depth > 0 && at < config.length; at += 1) {
            const c = config[at];
            if (quote) quote = c === quote ? null : quote;
            else if (c === "'" || c === '"') quote = c;
            else if (c === '{') depth += 1;
            else if (c === '}') depth -= 1;
        }
        if (/^\s*proxy_pass\s/m.test(config.slice(start.lastIndex, at))) found.push(match[1]);
    }
    return found;
}

const keptAlive = new Map(); // address -> agent

// One request from `address` with `headers`; answers {status, code}.
function send(address, headers, method, path, body) {
    if (!keptAlive.has(address)) keptAlive.set(address, new http.Agent({ keepAlive: true, maxSockets: 32 }));
    return new Promise((resolve) => {
        const request = http.request(new URL(path, baseUrl), {
            method, headers: { ...headers, ...(body ? { 'Content-Type': 'application/json' } : {}) },
            agent: keptAlive.get(address), localAddress: address,
        }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => {
                let code = null;
                try {
                    code = JSON.parse(Buffer.concat(chunks).toString()).errors?.[0]?.extensions?.code ?? null;
                } catch {
                    // not JSON
                }
                resolve({ status: response.statusCode, code });
            });
            response.on('error', () => resolve({ status: 0 }));
        });
        request.on('error', () => resolve({ status: 0 }));
        request.end(body);
    });
}

// Sends from `caller`, naming `named` as the caller's address, 32 at a time, until the server's
// rate limiter refuses one (at most 20 s); answers whether it did. (The proxy's own bound per
// address is never reached at 32 at once.)
async function untilLimited(caller, named, method, path) {
    const deadline = Date.now() + 20000;
    let limited = false;
    await Promise.all(Array.from({ length: 32 }, async () => {
        while (!limited && Date.now() < deadline) {
            const answer = await send(caller, FORGED(named), method, path, method === 'POST' ? '{}' : undefined);
            if (answer.status === 429) limited = true;
        }
    }));
    return limited;
}

// A sign-in from `caller` naming `named`: the server records it from the caller's address.
async function signsInAs(caller, named) {
    const user = userOf('demo', 'admin');
    const body = JSON.stringify({ email: user.email, password: user.password });
    // Sent again after a 429 (other tests sign this user in too), as the application does.
    let answer;
    for (let n = 1; n <= 5; n += 1) {
        answer = await send(caller, FORGED(named), 'POST', '/auth/login', body);
        if (answer.status !== 429) break;
        await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    assert.equal(answer.status, 200);
    const server = await admin();
    const signIns = async (ip) => (await server.get(
        `/activity?filter[action][_eq]=login&filter[user][_eq]=${user.id}&filter[ip][_eq]=${ip}&fields=id&limit=1`)).body.data;
    assert.equal((await signIns(caller)).length, 1);
    assert.deepEqual(await signIns(named), []);
    assert.ok(await signIn(user.email, user.password));
}
