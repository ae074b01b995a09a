// A server of two processes sharing one Redis holds a user's and a shop's bounds as one process
// does: what a user holds in one process counts in the other, and a process killed while it
// holds them gives them back within their life. The second process is started here, beside the
// test server's own, with the same settings (on PostgreSQL: SQLite serves from one process), and
// each is called at its own address.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import WebSocket from 'ws';

import { TTL_MS } from '../lib/shared-places.mjs';
import { REQUESTS_AT_ONCE, REQUESTS_WAITING, SOCKETS_PER_USER } from '../lib/user-bounds.mjs';
import { session, skip as noServer, uniqueText, until, userOf, within } from './peer.mjs';

const cloud = fileURLToPath(new URL('..', import.meta.url));
const runDir = process.env.BRINDO_TEST_CLOUD_CREDENTIALS ? dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS) : '';

// The settings the test server's process runs with, or null.
function serverEnvironment() {
    try {
        const pid = readFileSync(join(runDir, 'server.pid'), 'utf8').trim();
        const pairs = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean);
        const settings = Object.fromEntries(pairs.map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));
        // Its channel to its supervisor is its own.
        delete settings.NODE_CHANNEL_FD;
        delete settings.NODE_CHANNEL_SERIALIZATION_MODE;
        return settings;
    } catch {
        return null;
    }
}

const environment = noServer ? null : serverEnvironment();
const engine = runDir && existsSync(join(runDir, 'engine')) ? readFileSync(join(runDir, 'engine'), 'utf8').trim() : '';
const skip = noServer ||
    (engine !== 'postgres' && 'SQLite serves from one process') ||
    (!environment && 'the test server\'s process is not readable') ||
    (!environment.REDIS && !environment.REDIS_HOST && 'the test server shares no Redis');

const freePort = () => new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
        const { port } = server.address();
        server.close(() => resolve(port));
    });
});

// A process of the server of its own, on a port of its own. Answers {url, kill(signal)}.
async function startProcess() {
    const port = await freePort();
    const child = spawn(process.execPath, [join(cloud, 'node_modules/@directus/api/dist/cli/run.js'), 'start'], {
        cwd: cloud,
        env: { ...environment, PORT: String(port) },
        stdio: 'ignore',
    });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const url = `http://127.0.0.1:${port}`;
    await until(async () => {
        if (child.exitCode !== null) throw new Error(`the second process exited (${child.exitCode})`);
        return fetch(`${url}/server/ping`).then((r) => r.ok, () => false);
    }, 'the second process answering', 120000, 250);
    return {
        url,
        async kill(signal = 'SIGTERM') {
            if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, signal);
            await exited;
        },
    };
}

// One call to one process; answers {status, body, text}.
async function callAt(url, token, method, path, body) {
    const init = { method, headers: { Authorization: `Bearer ${token}` }, signal: AbortSignal.timeout(120000) };
    if (body !== undefined) {
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(body);
    }
    const response = await fetch(url + path, init);
    const text = await response.text();
    let parsed = null;
    try {
        parsed = JSON.parse(text);
    } catch {
        // not JSON
    }
    return { status: response.status, body: parsed, text };
}

// An upload held open after its first bytes (it says `size` bytes of file): {response, destroy()}.
function heldUpload(url, token, title, size) {
    const boundary = `batas-${Math.random().toString(16).slice(2)}`;
    const head = Buffer.from(
        `--${boundary}\r\nContent-Disposition: form-data; name="title"\r\n\r\n${title}\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${title}.txt"\r\n` +
        'Content-Type: text/plain\r\n\r\n',
    );
    const tail = Buffer.byteLength(`\r\n--${boundary}--\r\n`);
    const req = httpRequest(new URL('/files', url), {
        method: 'POST',
        agent: false,
        headers: {
            Authorization: `Bearer ${token}`,
            'Content-Type': `multipart/form-data; boundary=${boundary}`,
            'Content-Length': head.length + size + tail,
        },
    });
    const response = new Promise((resolve) => {
        req.on('response', (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString() }));
        });
        req.on('error', () => resolve({ status: 0 }));
        req.on('close', () => resolve({ status: 0 }));
    });
    req.write(head);
    req.write(Buffer.alloc(16, 'b'));
    return { response, destroy: () => req.destroy() };
}

// A socket signed in as `token` at the process: answers the server's answer to its sign-in, and
// the socket.
async function signedSocket(url, token) {
    const socket = new WebSocket(`${url.replace(/^http/, 'ws')}/websocket`);
    socket.on('error', () => {});
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
    });
    const answer = new Promise((resolve) => {
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'auth') resolve(message);
        });
        socket.once('close', () => resolve({ status: 'closed' }));
    });
    socket.send(JSON.stringify({ type: 'auth', access_token: token }));
    return { answer: await answer, socket };
}

describe('a server of two processes', { skip }, () => {
    let first;
    let second;
    let owner;
    let kasir;
    const read = '/items/Customers?limit=1&fields=id';

    before(async () => {
        first = { url: `http://127.0.0.1:${readFileSync(join(runDir, 'server-port'), 'utf8').trim()}` };
        second = await startProcess();
        owner = await session(userOf('processes', 'owner'));
        kasir = await session(userOf('processes', 'kasir'));
        // The shop's storage starts empty (a run stopped halfway may have left files).
        const left = await owner.get('/files?fields=id&limit=-1');
        for (const { id } of left.body.data) await owner.delete(`/files/${id}`);
    });
    after(async () => {
        await second?.kill();
    });

    // Whether the upload of that title is running (its file's record exists).
    const running = async (title) => {
        const filter = encodeURIComponent(JSON.stringify({ title: { _eq: title } }));
        const answer = await owner.get(`/files?filter=${filter}&fields=id`);
        return answer.body.data.length === 1;
    };

    // Her bound's worth of uploads held running at `url`. Answers them.
    async function holdRunning(url) {
        const titles = Array.from({ length: REQUESTS_AT_ONCE }, () => uniqueText('tertahan'));
        const held = titles.map((title) => heldUpload(url, kasir.token, title, 1024 * 1024));
        await until(async () => (await Promise.all(titles.map(running))).every(Boolean), 'every held upload running');
        return held;
    }

    const inFlight = (answer) => answer.status === 429 && answer.body?.errors?.[0]?.extensions?.code === 'REQUESTS_IN_FLIGHT';

    test('a user\'s requests running in one process count in the other', async () => {
        const held = await holdRunning(first.url);
        const probes = Array.from({ length: REQUESTS_WAITING + 1 }, () => callAt(second.url, kasir.token, 'GET', read));
        const refused = await Promise.race(probes);
        assert.ok(inFlight(refused), `${refused.status} ${refused.text}`);
        // Another user of her shop is served meanwhile, in either process.
        for (const url of [first.url, second.url])
            assert.equal((await callAt(url, owner.token, 'GET', read)).status, 200);
        for (const upload of held) upload.destroy();
        const answers = await Promise.all(probes);
        assert.equal(answers.filter(inFlight).length, 1);
        assert.equal(answers.filter((a) => a.status === 200).length, REQUESTS_WAITING);
    });

    test('a user\'s sockets in one process count in the other', async () => {
        const sockets = [];
        try {
            for (let i = 0; i < SOCKETS_PER_USER; i += 1) {
                const { answer, socket } = await signedSocket(first.url, kasir.token);
                sockets.push(socket);
                assert.equal(answer.status, 'ok', JSON.stringify(answer));
            }
            const { answer, socket } = await signedSocket(second.url, kasir.token);
            sockets.push(socket);
            assert.equal(answer.error?.code, 'TOO_MANY_SOCKETS', JSON.stringify(answer));
        } finally {
            for (const socket of sockets) socket.terminate();
        }
    });

    test('a shop\'s uploads on their way in one process count against its storage in the other', async () => {
        const storage = Number(environment.BRINDO_TENANT_STORAGE.replace(/MB$/i, '')) * 1024 * 1024;
        const title = uniqueText('besar');
        // Each fits the shop's storage alone (and within the largest file), not both together.
        const MiB = 1024 * 1024;
        const large = heldUpload(first.url, owner.token, title, 30 * MiB);
        try {
            await until(() => running(title), 'the large upload running');
            const small = heldUpload(second.url, kasir.token, uniqueText('kecil'), storage - 29 * MiB);
            // Refused before a byte of its file is read; one let through would wait for its file.
            const answer = await within(small.response, 20000);
            small.destroy();
            assert.equal(answer.status, 413, answer.text);
            assert.match(answer.text, /STORAGE_LIMIT_EXCEEDED/);
        } finally {
            large.destroy();
        }
    });

    test('a process killed while it holds a user\'s places gives them back within their life', async () => {
        const held = await holdRunning(second.url);
        const probes = Array.from({ length: REQUESTS_WAITING + 1 }, () => callAt(first.url, kasir.token, 'GET', read));
        const refused = await Promise.race(probes);
        assert.ok(inFlight(refused), `${refused.status} ${refused.text}`);
        const killedAt = Date.now();
        await second.kill('SIGKILL');
        second = null;
        // Its connections end with it; the places it held lapse within their life.
        for (const upload of held) upload.destroy();
        const answers = await Promise.all(probes);
        const lapsed = Date.now() - killedAt;
        assert.equal(answers.filter((a) => a.status === 200).length, REQUESTS_WAITING);
        assert.ok(lapsed < TTL_MS * 3, `served again ${lapsed} ms after the kill`);
    });
});
