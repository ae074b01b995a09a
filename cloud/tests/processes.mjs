// The server as several processes on PostgreSQL, behind the proxy, sharing their state through
// Redis: a change written through one process reaches the tills subscribed on every other at
// once; a process lost is not an outage: the others go on answering (a read cut off with the
// process is answered by another), it is started again alone, and its tills' sockets move to the
// others and hear every change from then on, as on one process. Processes that start together
// take turns at their steps at start.
// It kills the test server's processes, so it runs alone, after the other server tests (not named
// *.test.mjs, so "node --test cloud/tests/" leaves it out; scripts/test runs it by name).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { CHECKS_AT_ONCE } from '../lib/sign-in-bounds.mjs';
import { serverDatabase } from './big-shop.mjs';
import {
    accounts, admin, baseUrl, processCount, session, signIn, skip, tenant, uniqueText, until, userOf,
} from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
const cloudPeer = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'cloud-peer');
const several = skip || (processCount < 2 && 'the test server runs one process');
const pidFile = (i) => join(runDir, i === 1 ? 'server.pid' : `server-${i}.pid`);
const pidOf = (i) => {
    try {
        return Number(readFileSync(pidFile(i), 'utf8'));
    } catch {
        return null; // between two runs of the process
    }
};
const portOf = (i) => Number(readFileSync(join(runDir, 'server-ports'), 'utf8').trim().split('\n')[i - 1]);
const processUrl = (i) => `http://127.0.0.1:${portOf(i)}`;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One request to `url` itself (a process's own port, or the proxy's); answers {status, body}, or
// status 0 when the connection failed.
async function send(url, token, method, path, body) {
    try {
        const response = await fetch(url + path, {
            method,
            headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(body ? { 'Content-Type': 'application/json' } : {}) },
            body: body ? JSON.stringify(body) : undefined,
            signal: AbortSignal.timeout(60000),
        });
        const text = await response.text();
        return { status: response.status, body: text ? JSON.parse(text) : null, text };
    } catch (error) {
        return { status: 0, text: String(error) };
    }
}

// Whether process `i` answers its health on its own port.
async function healthy(i) {
    try {
        const response = await fetch(`${processUrl(i)}/server/health`, { signal: AbortSignal.timeout(3000) });
        return response.ok;
    } catch {
        return false;
    }
}

// A till as the application keeps it: one socket, signed in with its access token and subscribed
// to its tenant's orders (to every order its rights show, for no tenant given); when the socket is
// lost it opens another through the proxy 2 s later. `first` is where its first socket goes.
async function till(token, subscription, first) {
    const { default: WebSocket } = await import('ws');
    const heard = []; // {id, at}
    const state = { sockets: 0, subscribed: null, stopped: false, socket: null };
    const open = (url) => {
        const socket = new WebSocket(`${url.replace(/^http/, 'ws')}/websocket`);
        state.socket = socket;
        socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: token })));
        socket.on('error', () => {});
        socket.on('close', () => {
            state.subscribed = null;
            if (!state.stopped) setTimeout(() => !state.stopped && open(baseUrl), 2000);
        });
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'auth' && message.status === 'ok') {
                const filter = subscription ? { filter: { subscription: { _eq: subscription } } } : {};
                const query = { ...filter, fields: ['id'], limit: 1 };
                socket.send(JSON.stringify({ type: 'subscribe', collection: 'Orders', uid: 'Orders', query }));
            } else if (message.type === 'ping') {
                socket.send(JSON.stringify({ type: 'pong' }));
            } else if (message.type === 'subscription' && message.event === 'init') {
                state.sockets += 1;
                state.subscribed = Date.now();
            } else if (message.type === 'subscription') {
                for (const row of [message.data].flat()) heard.push({ id: row?.id ?? row, at: Date.now() });
            }
        });
    };
    open(first);
    await until(() => state.subscribed !== null, 'subscribed', 30000);
    return {
        heard,
        state,
        heardOf: (id) => heard.find((event) => event.id === id),
        stop() {
            state.stopped = true;
            state.socket?.terminate();
        },
    };
}

// Kills process `i` and waits until it is started again and answers; answers how long that took.
async function killAndAwait(i) {
    const killed = pidOf(i);
    const at = Date.now();
    process.kill(killed, 'SIGKILL');
    await until(async () => pidOf(i) && pidOf(i) !== killed && (await healthy(i)), `process ${i} started again`, 90000, 250);
    return Date.now() - at;
}

const restartsOf = (i) => {
    try {
        return readFileSync(join(runDir, i === 1 ? 'restarts' : `restarts-${i}`), 'utf8');
    } catch {
        return '';
    }
};

test('processes that start together take turns at their steps at start', { skip: several }, async () => {
    const { prepareSchema } = await import('../lib/schema-steps.mjs');
    const db = serverDatabase(runDir);
    try {
        // As on a first start: an index each process makes, missing, made by three at once.
        await db.raw('DROP INDEX IF EXISTS branchitemprice_tenant_local_id_once');
        const made = await Promise.allSettled([1, 2, 3].map(() => prepareSchema(db)));
        assert.deepEqual(made.filter((m) => m.status === 'rejected').map((m) => String(m.reason)), []);
        const index = await db.raw("SELECT 1 FROM pg_indexes WHERE indexname = 'branchitemprice_tenant_local_id_once'");
        assert.equal(index.rows.length, 1);
    } finally {
        await db.destroy();
    }
});

test('a change written through one process reaches a till on another within a second', { skip: several }, async () => {
    const shop = tenant('tills');
    const owner = await signIn(userOf('tills', 'owner').email, userOf('tills', 'owner').password);
    const kasir = await signIn(userOf('tills', 'kasir').email, userOf('tills', 'kasir').password);
    const listening = await till(kasir, shop.subscription, processUrl(1));
    try {
        for (let i = 0; i < 3; i += 1) {
            const written = await send(processUrl(2), owner, 'POST', '/items/Orders', { status: 'Saved', branch: shop.branch });
            assert.equal(written.status, 200, written.text);
            const at = Date.now();
            const id = written.body.data.id;
            await until(() => listening.heardOf(id), `told of order ${id}`, 10000, 10);
            assert.ok(listening.heardOf(id).at - at < 1000, `told ${listening.heardOf(id).at - at} ms after the write`);
        }
    } finally {
        listening.stop();
    }
});

test('a removal through one process reaches its shop\'s till on another, and no other shop\'s', { skip: several }, async () => {
    const shop = tenant('tills');
    const owner = await signIn(userOf('tills', 'owner').email, userOf('tills', 'owner').password);
    const kasir = await signIn(userOf('tills', 'kasir').email, userOf('tills', 'kasir').password);
    const stranger = await signIn(userOf('other', 'owner').email, userOf('other', 'owner').password);
    const listening = await till(kasir, shop.subscription, processUrl(1));
    const elsewhere = await till(stranger, tenant('other').subscription, processUrl(1));
    try {
        const written = await send(processUrl(2), owner, 'POST', '/items/Orders', { status: 'Saved', branch: shop.branch });
        assert.equal(written.status, 200, written.text);
        const id = written.body.data.id;
        await until(() => listening.heardOf(id), `told of order ${id}`, 10000, 10);
        const removed = await send(processUrl(2), owner, 'DELETE', `/items/Orders/${id}`);
        assert.equal(removed.status, 204, removed.text);
        await until(() => listening.heard.filter((event) => event.id === id).length === 2, `told of its removal`, 10000, 10);
        await pause(500);
        assert.equal(elsewhere.heardOf(id), undefined);
    } finally {
        listening.stop();
        elsewhere.stop();
    }
});

test('a removal written through one process reaches a till of its shop on another, and no other shop\'s', { skip: several }, async () => {
    const shop = tenant('tills');
    const owner = await signIn(userOf('tills', 'owner').email, userOf('tills', 'owner').password);
    const kasir = await signIn(userOf('tills', 'kasir').email, userOf('tills', 'kasir').password);
    const other = await signIn(userOf('other', 'owner').email, userOf('other', 'owner').password);
    const listening = await till(kasir, shop.subscription, processUrl(1));
    try {
        const removed = async (token, branch) => {
            const written = await send(processUrl(2), token, 'POST', '/items/Orders', { status: 'Saved', branch });
            assert.equal(written.status, 200, written.text);
            const gone = await send(processUrl(2), token, 'DELETE', `/items/Orders/${written.body.data.id}`);
            assert.equal(gone.status, 204, gone.text);
            return written.body.data.id;
        };
        const theirs = await removed(other, tenant('other').branch);
        const mine = await removed(owner, shop.branch);
        // Told of its creation, then of its removal.
        await until(() => listening.heard.filter((event) => event.id === mine).length >= 2, `told of the removal of ${mine}`, 10000, 10);
        assert.equal(listening.heardOf(theirs), undefined);
    } finally {
        listening.stop();
    }
});

test('a user moved to another shop through one process hears of that shop\'s changes on another at once', { skip: several }, async () => {
    const [from, to] = [tenant('tills'), tenant('other')];
    const server = await admin();
    const account = { email: `${uniqueText('pindah')}@uji.brindo.example.com`, password: uniqueText('sandi') };
    const made = await send(processUrl(2), server.token, 'POST', '/users', {
        ...account, role: accounts.roles.owner, subscription: from.subscription, status: 'active',
    });
    assert.equal(made.status, 200, made.text);
    const listening = await till(await signIn(account.email, account.password), null, processUrl(1));
    try {
        const write = async (shop) => {
            const written = await send(processUrl(2), server.token, 'POST', '/items/Orders', {
                status: 'Saved', branch: shop.branch, subscription: shop.subscription,
            });
            assert.equal(written.status, 200, written.text);
            return written.body.data.id;
        };
        // Her process knows her shop once it has told her of its change.
        const before = await write(from);
        await until(() => listening.heardOf(before), 'told of her first shop\'s order', 10000, 10);
        const moved = await send(processUrl(2), server.token, 'PATCH', `/users/${made.body.data.id}`, {
            subscription: to.subscription,
        });
        assert.equal(moved.status, 200, moved.text);
        const after = await write(to);
        await until(() => listening.heardOf(after), 'told of her new shop\'s order', 5000, 10);
    } finally {
        listening.stop();
        await send(processUrl(2), server.token, 'DELETE', `/users/${made.body.data.id}`);
    }
});

// The Redis the processes share, as the test server's settings name it.
async function sharedStore() {
    const { default: Redis } = await import('ioredis');
    const password = /^REDIS_PASSWORD=(.*)$/m.exec(readFileSync(join(runDir, 'secrets.env'), 'utf8'))[1];
    const port = Number(readFileSync(join(runDir, 'redis-port'), 'utf8'));
    return new Redis({ host: '127.0.0.1', port, password, lazyConnect: true });
}

test('password changes sent to every process run one at a time in the whole server', { skip: several }, async () => {
    const store = await sharedStore();
    await store.connect();
    const changers = [[userOf('tills', 'kasir'), 1], [userOf('tills', 'owner'), 2]];
    const tokens = await Promise.all(changers.map(([user]) => signIn(user.email, user.password)));
    let changing = true;
    const answers = [];
    const changes = changers.flatMap(([user, i], n) => [0, 1].map(async () => {
        while (changing)
            answers.push(await send(processUrl(i), tokens[n], 'PATCH', '/users/me', { password: user.password }));
    }));
    // The password checks running in the whole server, as their shared count holds them.
    let most = 0;
    const until = Date.now() + 4000;
    try {
        while (Date.now() < until) {
            most = Math.max(most, await store.zcard('brindo:places:h:password-checks'));
            await pause(2);
        }
    } finally {
        changing = false;
        await Promise.all(changes);
        store.disconnect();
    }
    assert.ok(answers.filter((a) => a.status === 200).length > 2, 'her password changes went through');
    assert.deepEqual(answers.filter((a) => a.status !== 200 && a.status !== 429).map((a) => a.text), []);
    // One change at a time leaves the other checks to sign-ins.
    assert.ok(most < CHECKS_AT_ONCE, `${most} password changes were checked at once`);
});

test('while the shared store does not answer, requests and sign-ins are answered, not held', { skip: several }, async () => {
    const owner = userOf('tills', 'owner');
    const token = await signIn(owner.email, owner.password);
    const redis = Number(readFileSync(join(runDir, 'redis.pid'), 'utf8'));
    const restarts = [restartsOf(1), restartsOf(2)];
    // Short of the supervisor's three unanswered checks, which would start it again.
    process.kill(redis, 'SIGSTOP');
    let answers;
    try {
        await pause(300);
        const timed = async (what, sent) => {
            const at = Date.now();
            const answer = await sent;
            return { what, status: answer.status, ms: Date.now() - at };
        };
        answers = await Promise.all([
            timed('read', send(processUrl(1), token, 'GET', '/items/Customers?limit=1&fields=id')),
            timed('sign-in', send(processUrl(2), null, 'POST', '/auth/login', { email: owner.email, password: owner.password })),
        ]);
    } finally {
        try {
            process.kill(redis, 'SIGCONT');
        } catch {
            // started again by its supervisor meanwhile
        }
    }
    for (const { what, status, ms } of answers) {
        assert.equal(status, 503, `${what}: answered ${status}`);
        assert.ok(ms < 8000, `${what}: answered ${status} after ${ms} ms`);
    }
    await until(async () => (await send(baseUrl, token, 'GET', '/items/Customers?limit=1&fields=id')).status === 200,
        'served again', 30000, 250);
    // No process ended for a command the store failed meanwhile.
    assert.deepEqual([restartsOf(1), restartsOf(2)], restarts);
});

test('processes started while the shared store pauses come up once it answers', { skip: several }, async () => {
    const redis = Number(readFileSync(join(runDir, 'redis.pid'), 'utf8'));
    const restarts = [restartsOf(1), restartsOf(2)];
    const killed = [pidOf(1), pidOf(2)];
    // Long enough for both to start again and reach the store, short of the supervisor's three
    // unanswered checks of Redis.
    process.kill(redis, 'SIGSTOP');
    try {
        for (const pid of killed) process.kill(pid, 'SIGKILL');
        await pause(8000);
    } finally {
        process.kill(redis, 'SIGCONT');
    }
    for (const i of [1, 2])
        await until(async () => pidOf(i) && pidOf(i) !== killed[i - 1] && (await healthy(i)), `process ${i} answers`, 90000, 250);
    // Each started again once, for the kill alone.
    const added = [1, 2].map((i) => restartsOf(i).slice(restarts[i - 1].length).trim().split('\n'));
    assert.deepEqual(added.map((lines) => lines.map((line) => line.split(' ')[1])), [['exit'], ['exit']], added.join(' | '));
    assert.deepEqual(added.map((lines) => lines[0].split(' ')[2]), ['137', '137']);
});

test('a process starts again though a count of the schema\'s preparers was left raised', { skip: several }, async () => {
    // A count the store raised after its command had timed out has no one to lower it; each
    // process would then wait out the others' preparing of the schema that never comes.
    const store = await sharedStore();
    await store.connect();
    try {
        await store.set('directus:lock:schemaCache--preparing', '5');
    } finally {
        store.disconnect();
    }
    const restarts = restartsOf(1);
    const killed = pidOf(1);
    process.kill(killed, 'SIGKILL');
    await until(async () => pidOf(1) && pidOf(1) !== killed && (await healthy(1)), 'process 1 answers', 90000, 250);
    const added = restartsOf(1).slice(restarts.length).trim().split('\n');
    assert.deepEqual(added.map((line) => line.split(' ').slice(1, 3).join(' ')), ['exit 137'], added.join(' | '));
});

test('a till whose process dies moves to another and hears every change from then on', { skip: several }, async () => {
    const shop = tenant('tills');
    const owner = await session(userOf('tills', 'owner'));
    const kasir = await signIn(userOf('tills', 'kasir').email, userOf('tills', 'kasir').password);
    const listening = await till(kasir, shop.subscription, processUrl(2));
    try {
        const before = await owner.create('Orders', { status: 'Saved', branch: shop.branch });
        await until(() => listening.heardOf(before), 'told of the order before', 10000, 10);

        const killed = pidOf(2);
        process.kill(killed, 'SIGKILL');
        await until(() => listening.state.subscribed === null, 'told its socket is lost', 10000, 10);
        // (A write sent over a connection nginx kept to the process, in the moment before it
        // hears of its closing, is lost with the process: nginx sends no write twice.)
        await pause(1000);
        // Written while the till has no socket: the other process answers it, and the till, as on
        // one process, reads it with the rest when it next hears of its orders.
        const meanwhile = await owner.create('Orders', { status: 'Saved', branch: shop.branch });
        await until(() => listening.state.sockets === 2 && listening.state.subscribed, 'subscribed again', 30000);
        const after = await owner.create('Orders', { status: 'Saved', branch: shop.branch });
        const at = Date.now();
        await until(() => listening.heardOf(after), 'told of the order after', 10000, 10);
        assert.ok(listening.heardOf(after).at - at < 1000);
        const read = await owner.get(`/items/Orders/${meanwhile}?fields=id`);
        assert.equal(read.status, 200, read.text);
    } finally {
        listening.stop();
    }
    await until(async () => pidOf(2) && (await healthy(2)), 'process 2 started again', 90000, 250);
    assert.match(restartsOf(2), / exit 137\n$/);
});

test('one of two processes killed while requests flow: reads all answered, writes lost only in it', { skip: several }, async () => {
    const shop = tenant('tills');
    const owner = await signIn(userOf('tills', 'owner').email, userOf('tills', 'owner').password);
    const reads = new Map(); // status -> count
    const writes = new Map();
    let writesOnTheirWay = 0;
    let heldAtKill = null;
    let flowing = true;
    const count = (map, status) => map.set(status, (map.get(status) ?? 0) + 1);
    const readers = Array.from({ length: 8 }, async () => {
        while (flowing) count(reads, (await send(baseUrl, owner, 'GET', '/items/Orders?limit=5&fields=id,number')).status);
    });
    const writers = Array.from({ length: 2 }, async () => {
        while (flowing) {
            writesOnTheirWay += 1;
            const answer = await send(baseUrl, owner, 'POST', '/items/Customers', { name: 'Pelanggan Aliran' });
            writesOnTheirWay -= 1;
            count(writes, answer.status);
        }
    });
    await pause(1500);
    const restarts = restartsOf(2).split('\n').length;
    heldAtKill = writesOnTheirWay;
    const restartMs = killAndAwait(2);
    await pause(3000);
    flowing = false;
    await Promise.all([...readers, ...writers]);
    const took = await restartMs;

    const all = (map) => [...map.values()].reduce((a, b) => a + b, 0);
    assert.deepEqual([...reads.keys()], [200], `reads answered: ${JSON.stringify([...reads])}`);
    assert.ok(all(reads) > 20, `only ${all(reads)} reads`);
    const lost = all(writes) - (writes.get(200) ?? 0);
    assert.ok(lost <= heldAtKill, `${lost} writes lost, ${heldAtKill} were on their way: ${JSON.stringify([...writes])}`);
    assert.equal(restartsOf(2).split('\n').length, restarts + 1);
    assert.ok(took < 90000);
    // The status names the process started again.
    const status = execFileSync(cloudPeer, ['status', 'test'], { encoding: 'utf8' });
    assert.match(status, /\nprocess 2 restarted [0-9]+ times? \(last at .*, after exit status 137\)\n/);
});
