// What one request of each kind costs the server's CPU, and where it goes.
//
//   node bench/cloud_request_cpu.mjs [postgres|sqlite]        (postgres when none is named)
//
// It starts a fresh test server (scripts/cloud-peer start test --db <engine>, which replaces a
// test server running in this checkout), makes BRINDO_CPU_SHOPS shops (20; cloud_scale.mjs's
// shops: an owner, an admin and a cashier each), and for each kind of request sends
// BRINDO_CPU_REQUESTS of them (200; sign-ins a fifth of that), four at once over four shops,
// counting the CPU time of the server's processes and of PostgreSQL from /proc over them:
// - sale: a cashier's sale through the checkout endpoint (the order, two lines, their stock rows
//   and the payment statement);
// - read: a list of the day's orders (50 at most), as the owner's till reads it;
// - count: the day's orders counted by status, as the owner's dashboard counts them;
// - sign-in: a sign-in with e-mail and password;
// - event: a change of one order heard by the realtime sockets of every shop's cashier (each
//   subscribed to her shop's orders, as the application subscribes), counted as the CPU of the
//   same changes with those sockets minus without them, per change.
// With BRINDO_CPU_PROFILE=1 the server's inspector is opened (SIGUSR1, on 127.0.0.1:9229) and
// each kind is profiled on its own: the functions that take the most time, their own and with
// what they call, are printed, and the profiles kept in the system's temp folder
// (brindo-<kind>.cpuprofile, for Chrome's or VS Code's profile viewers). The server is stopped
// at the end.

import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { makeShops, request, requestOf, signInFrom, stackParts, ticksOf, tillSocket } from './cloud_scale.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const runDir = join(root, 'cloud', '.run', 'test');
const SHOPS = Number(process.env.BRINDO_CPU_SHOPS ?? 20);
const REQUESTS = Number(process.env.BRINDO_CPU_REQUESTS ?? 200);
const AT_ONCE = 4;
const PROFILE = process.env.BRINDO_CPU_PROFILE === '1';
const TICK_MS = 10;

function cloudPeer(...args) {
    const run = spawnSync(join(root, 'scripts', 'cloud-peer'), args, { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`scripts/cloud-peer ${args.join(' ')} failed`);
    return run.stdout.trim();
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `n` requests, AT_ONCE at a time, each made by `send(i)`; fails on an answer that is not 2xx.
async function sendAll(n, send) {
    let next = 0;
    await Promise.all(Array.from({ length: AT_ONCE }, async () => {
        while (next < n) {
            const i = next++;
            const answer = await send(i);
            if (answer.status < 200 || answer.status > 299) throw new Error(`request ${i}: ${answer.status} ${answer.text.slice(0, 300)}`);
        }
    }));
}

// The CPU (ms) the server's processes and PostgreSQL spent while `work` ran.
async function cpuOf(work) {
    const parts = stackParts();
    const pids = { server: parts.server, postgres: parts.postgres, redis: parts.redis };
    const before = Object.fromEntries(Object.entries(pids).map(([k, v]) => [k, ticksOf(v)]));
    const started = performance.now();
    await work();
    const wall = performance.now() - started;
    // A statement's last work lands in its process's count a moment later.
    await pause(200);
    return { wall, ...Object.fromEntries(Object.entries(pids).map(([k, v]) => [k, (ticksOf(v) - before[k]) * TICK_MS])) };
}

// The server's inspector (DevTools protocol over its websocket).
async function inspectorOf(pid) {
    process.kill(pid, 'SIGUSR1');
    let targets = null;
    for (let i = 0; i < 50 && !targets; i += 1) {
        await pause(100);
        targets = await fetch('http://127.0.0.1:9229/json/list').then((r) => r.json(), () => null);
    }
    if (!targets?.length) throw new Error('the server\'s inspector did not open');
    const { default: WebSocket } = await import(pathToFileURL(join(root, 'cloud', 'node_modules', 'ws', 'wrapper.mjs')).href);
    const socket = new WebSocket(targets[0].webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
    });
    let id = 0;
    const waiting = new Map();
    socket.on('message', (data) => {
        const message = JSON.parse(String(data));
        if (waiting.has(message.id)) {
            waiting.get(message.id)(message);
            waiting.delete(message.id);
        }
    });
    const send = (method, params = {}) => new Promise((resolve, reject) => {
        id += 1;
        waiting.set(id, (m) => (m.error ? reject(new Error(m.error.message)) : resolve(m.result)));
        socket.send(JSON.stringify({ id, method, params }));
    });
    await send('Profiler.enable');
    await send('Profiler.setSamplingInterval', { interval: 200 });
    return { send, close: () => socket.close() };
}

// The functions of a profile that take the most time: their own, and with what they call (our
// own code's only, counted once however deep it recurs).
function summarize(profile, kind, n) {
    const byId = new Map(profile.nodes.map((node) => [node.id, node]));
    const parent = new Map();
    for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
    const self = new Map();
    const deltas = profile.timeDeltas;
    for (let i = 0; i < profile.samples.length; i += 1) {
        const d = (deltas[i + 1] ?? 0) / 1000;
        self.set(profile.samples[i], (self.get(profile.samples[i]) ?? 0) + d);
    }
    const short = (url) => url.replace(/^file:\/\//, '').replace(`${root}/`, '').replace(/.*node_modules\//, '');
    const keyOf = (node) => {
        const { functionName, url, lineNumber } = node.callFrame;
        return `${functionName || '(anonymous)'} ${short(url)}:${lineNumber + 1}`;
    };
    const idle = new Set(['(idle)', '(program)', '(garbage collector)']);
    const selfBy = new Map();
    const inclusive = new Map();
    let busy = 0;
    for (const [nodeId, t] of self) {
        const node = byId.get(nodeId);
        if (node.callFrame.functionName === '(idle)') continue;
        busy += t;
        const key = idle.has(node.callFrame.functionName) ? node.callFrame.functionName : keyOf(node);
        selfBy.set(key, (selfBy.get(key) ?? 0) + t);
        const seen = new Set();
        for (let at = nodeId; at !== undefined; at = parent.get(at)) {
            const frame = byId.get(at);
            if (!/\/cloud\/(extensions|lib)\//.test(frame.callFrame.url)) continue;
            const k = keyOf(frame);
            if (seen.has(k)) continue;
            seen.add(k);
            inclusive.set(k, (inclusive.get(k) ?? 0) + t);
        }
    }
    const top = (map, count) => [...map].sort((a, b) => b[1] - a[1]).slice(0, count)
        .map(([k, t]) => `    ${(t / n).toFixed(2).padStart(7)} ms  ${k}`).join('\n');
    console.log(`  ${kind}: ${(busy / n).toFixed(1)} ms of the profiled thread a request; its own time, by function:\n` +
        `${top(selfBy, 12)}\n  with what they call, the extensions' own functions:\n${top(inclusive, 12)}`);
}

async function main() {
    const engine = process.argv[2] ?? 'postgres';
    console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores; ` +
        `${engine}, ${REQUESTS} requests a kind, ${AT_ONCE} at once, ${SHOPS} shops`);
    cloudPeer('start', 'test', '--db', engine);
    try {
        const baseUrl = cloudPeer('url', 'test');
        const credentials = JSON.parse(readFileSync(join(runDir, 'credentials.json'), 'utf8'));
        const admin = await signInFrom(baseUrl, '127.0.0.1', credentials.admin.email, credentials.admin.password);
        const shops = await makeShops(baseUrl, admin, SHOPS);
        const agents = shops.map(() => new http.Agent({ keepAlive: true }));
        const as = (s, kind) => {
            const shop = shops[s % AT_ONCE];
            const { role, ...req } = requestOf(kind, shop);
            return request(baseUrl, { ...req, from: shop.from, agent: agents[s % AT_ONCE], token: shop.tokens[role] });
        };
        // Every kind once, so that nothing measured is the first of its kind.
        for (const kind of ['sale', 'orders', 'count']) for (let s = 0; s < AT_ONCE; s += 1) await as(s, kind);

        // The orders changed: one of the first shop's, its owner's note edited.
        const order = JSON.parse((await as(0, 'orders')).text).data[0].id;
        const change = (i) => request(baseUrl, {
            method: 'PATCH', path: `/items/Orders/${order}`, body: { note: `catatan ${i}` },
            from: shops[0].from, agent: agents[0], token: shops[0].tokens.owner,
        });
        const changeAll = async (n) => {
            // One at a time: each change's news goes out before the next.
            for (let i = 0; i < n; i += 1) {
                const answer = await change(i);
                if (answer.status !== 200) throw new Error(`change: ${answer.status} ${answer.text}`);
            }
        };

        const kinds = [
            ['sale', REQUESTS, (i) => as(i, 'sale')],
            ['read', REQUESTS, (i) => as(i, 'orders')],
            ['count', REQUESTS, (i) => as(i, 'count')],
            ['sign-in', Math.ceil(REQUESTS / 5), (i) => {
                const shop = shops[i % AT_ONCE];
                return request(baseUrl, {
                    method: 'POST', path: '/auth/login', from: shop.from,
                    body: { email: shop.emails.owner, password: shop.password },
                });
            }],
        ];
        const inspector = PROFILE ? await inspectorOf(stackParts().server[0]) : null;
        const results = [];
        for (const [kind, n, send] of kinds) {
            if (inspector) await inspector.send('Profiler.start');
            const cpu = await cpuOf(() => sendAll(n, send));
            results.push({ kind, n, cpu });
            if (inspector) {
                const { profile } = await inspector.send('Profiler.stop');
                writeFileSync(join(tmpdir(), `brindo-${kind}.cpuprofile`), JSON.stringify(profile));
                summarize(profile, kind, n);
            }
        }
        // Changes heard by no socket, then by every cashier's.
        const quiet = await cpuOf(() => changeAll(REQUESTS));
        // Each cashier's socket subscribed to her shop's orders.
        const sockets = await Promise.all(shops.map((shop) => tillSocket(baseUrl, shop)));
        if (sockets.includes(null)) throw new Error('a cashier\'s socket was refused');
        if (inspector) await inspector.send('Profiler.start');
        for (const till of sockets) till.heard = 0;
        const loud = await cpuOf(() => changeAll(REQUESTS));
        await pause(500);
        const heard = sockets.reduce((n, till) => n + till.heard, 0);
        if (inspector) {
            const { profile } = await inspector.send('Profiler.stop');
            writeFileSync(join(tmpdir(), 'brindo-event.cpuprofile'), JSON.stringify(profile));
            summarize(profile, `event (a change heard by ${sockets.length} sockets)`, REQUESTS);
        }
        for (const till of sockets) till.socket.terminate();
        inspector?.close();

        const each = (v, n) => (v / n).toFixed(1);
        for (const { kind, n, cpu } of results) {
            console.log(`${engine}: ${kind}: server ${each(cpu.server, n)} ms CPU a request, PostgreSQL ` +
                `${each(cpu.postgres, n)} ms (${n} requests in ${(cpu.wall / 1000).toFixed(1)} s)`);
        }
        console.log(`${engine}: event: a change of an order with ${sockets.length} cashiers' sockets subscribed ` +
            `(${heard} news heard): server ${each(loud.server, REQUESTS)} ms CPU a change, PostgreSQL ` +
            `${each(loud.postgres, REQUESTS)} ms; without the sockets ${each(quiet.server, REQUESTS)} and ` +
            `${each(quiet.postgres, REQUESTS)} ms: the sockets' news ${each(loud.server - quiet.server, REQUESTS)} ms ` +
            `and ${each(loud.postgres - quiet.postgres, REQUESTS)} ms a change`);
        for (const agent of agents) agent.destroy();
    } finally {
        cloudPeer('stop', 'test');
    }
}

await main();
