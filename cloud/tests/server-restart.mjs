// The server is kept running: its process, killed, is started again within seconds by the
// supervisor of scripts/cloud-peer, with every write it answered kept; a process that is alive
// but stops answering is started again too, within half a minute, and so is the proxy in front
// of it; "status" says which and why. A server that answers, however long its database takes, is
// left running, and watching it starts no process. With its supervisor gone, "status" says the
// server is not watched. Two starts at once leave one server running.
// It stops the test server's process, so it runs alone, after the other server tests (not named
// *.test.mjs, so "node --test cloud/tests/" leaves it out; scripts/test runs it by name). Its
// last test starts the test server anew (on the same engine), on another port.

import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { call, session, skip, uniqueText, userOf } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
const cloudPeer = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'cloud-peer');
const pidIn = (name) => Number(readFileSync(join(runDir, name), 'utf8'));
const serverPid = () => pidIn('server.pid');
const status = () => execFileSync(cloudPeer, ['status', 'test'], { encoding: 'utf8' });
// The first process's restarts before these tests (other tests on this server may have killed it).
const restartsBefore = skip ? 0 : Number(/^(?:process 1 )?restarted ([0-9]+) time/m.exec(status())?.[1] ?? 0);
// Its line in "status" once restarted `n` more times, the last for `why`.
const restartedAgain = (n, why) => new RegExp(
    `\\n(process 1 )?restarted ${restartsBefore + n} times? \\(last at .*, after ${why}\\)\\n(process [0-9]+ restarted .*\\n)*$`);
const restartLines = () => {
    try {
        return readFileSync(join(runDir, 'restarts'), 'utf8');
    } catch {
        return '';
    }
};

// The processes that hold the proxy's listening socket, with their parents.
function listeners() {
    const port = Number(new URL(process.env.BRINDO_TEST_CLOUD_URL).port);
    const sockets = new Set();
    for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
        const fields = line.trim().split(/\s+/);
        if (fields.length < 10 || fields[3] !== '0A') continue;
        if (parseInt(fields[1].split(':')[1], 16) === port) sockets.add(`socket:[${fields[9]}]`);
    }
    const found = [];
    for (const entry of readdirSync('/proc')) {
        if (!/^[0-9]+$/.test(entry)) continue;
        try {
            const holds = readdirSync(`/proc/${entry}/fd`).some((fd) => sockets.has(readlinkSync(`/proc/${entry}/fd/${fd}`)));
            if (!holds) continue;
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            found.push({ pid: Number(entry), parent: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) });
        } catch {
            // ended meanwhile
        }
    }
    return found;
}

async function answersAgain(killed, ms = 60000) {
    const deadline = Date.now() + ms;
    while (Date.now() < deadline) {
        let pid = null;
        try {
            pid = serverPid();
        } catch {
            // between two runs of the server
        }
        if (pid && pid !== killed) {
            const health = await call(null, 'GET', '/server/health', undefined, {}, { timeoutMs: 2000 }).catch(() => null);
            if (health?.status === 200) return true;
        }
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
    return false;
}

test('a server that falls behind for seconds answers what the proxy sent it meanwhile', { skip }, async () => {
    // The proxy keeps connections to the server between requests and sends the next on one of
    // them. A server whose loop falls seconds behind (stopped here for 6 s, as a busy machine
    // may hold it) must not then close such a connection as idle under the request it carries:
    // nginx sends a request once, so its caller would be answered 502.
    const before = serverPid();
    const warm = await Promise.all(Array.from({ length: 8 }, () => call(null, 'GET', '/server/ping')));
    for (const answer of warm) assert.equal(answer.status, 200);
    process.kill(before, 'SIGSTOP');
    let answers;
    try {
        await new Promise((resolve) => setTimeout(resolve, 500));
        const sent = Array.from({ length: 8 }, () => call(null, 'GET', '/server/ping', undefined, {}, { timeoutMs: 60000 }));
        await new Promise((resolve) => setTimeout(resolve, 6000));
        process.kill(before, 'SIGCONT');
        answers = await Promise.all(sent);
    } finally {
        process.kill(before, 'SIGCONT');
    }
    assert.deepEqual(answers.map((answer) => answer.status), answers.map(() => 200),
        answers.map((answer) => answer.text).join('\n'));
    assert.equal(serverPid(), before);
});

test('a server that dies is started again, every answered write kept', { skip }, async () => {
    const owner = await session(userOf('demo', 'owner'));
    const names = [uniqueText('Tetap'), uniqueText('Tetap')];
    const ids = [];
    for (const name of names) ids.push(await owner.create('Customers', { name }));
    const killed = serverPid();
    process.kill(killed, 'SIGKILL');

    assert.ok(await answersAgain(killed), 'the server did not answer again within a minute');
    const again = await session(userOf('demo', 'owner'));
    for (const [i, id] of ids.entries()) {
        const row = await again.get(`/items/Customers/${id}?fields=name`);
        assert.equal(row.body?.data?.name, names[i], row.text);
    }
    assert.match(status(), /^running http:\/\/127\.0\.0\.1:[0-9]+\n/);
    assert.match(status(), restartedAgain(1, 'exit status 137'));
});

test('watching the server starts no process', { skip }, async () => {
    // Every process of the supervisor's session, sampled for 12 s: a check or a wait that ran a
    // program of its own would show among them.
    const session = (pid) => {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[3]);
    };
    const supervisor = pidIn('supervisor.pid');
    const sid = session(supervisor);
    const inSession = () => readdirSync('/proc').filter((entry) => /^[0-9]+$/.test(entry)).filter((entry) => {
        try {
            return session(entry) === sid;
        } catch {
            return false; // ended meanwhile
        }
    }).map(Number);
    const known = new Set(inSession());
    const started = new Set();
    const deadline = Date.now() + 12000;
    while (Date.now() < deadline) {
        for (const pid of inSession()) if (!known.has(pid)) started.add(pid);
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.deepEqual([...started], [], 'processes started by the supervisor while all was well');
});

test('a server whose database stalls, answering meanwhile, is left running', {
    skip: skip || (readFileSync(join(runDir, 'engine'), 'utf8').trim() !== 'postgres' && 'the database runs inside the server'),
}, async () => {
    // The database's every process stopped for 55 s: the server's readiness waits on it, but the
    // server itself answers, as a server does under a load its database cannot keep up with.
    const before = serverPid();
    const restarts = restartLines();
    // (Each of the database's processes is a process group of its own.)
    const postmaster = pidIn('db.pid');
    const database = [postmaster, ...readdirSync('/proc').filter((entry) => /^[0-9]+$/.test(entry)).filter((entry) => {
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === postmaster;
        } catch {
            return false;
        }
    }).map(Number)];
    const signal = (name) => {
        for (const pid of database) {
            try {
                process.kill(pid, name);
            } catch {
                // ended
            }
        }
    };
    signal('SIGSTOP');
    const stoppedAt = Date.now();
    let ready = null;
    try {
        call(null, 'GET', '/server/health', undefined, {}, { timeoutMs: 120000 })
            .finally(() => { ready = Date.now(); }).catch(() => {});
        while (Date.now() < stoppedAt + 55000) {
            const ping = await call(null, 'GET', '/server/ping', undefined, {}, { timeoutMs: 10000 });
            assert.equal(ping.status, 200);
            await new Promise((resolve) => setTimeout(resolve, 5000));
        }
    } finally {
        signal('SIGCONT');
    }
    assert.ok(ready === null || ready - stoppedAt > 20000, 'the server\'s readiness did not wait for its database');
    assert.equal(serverPid(), before, 'the server was started again');
    assert.deepEqual(restartLines(), restarts);
});

test('a server that stops answering is started again within half a minute', { skip }, async () => {
    // Alive, but answering no one: as a process out of descriptors or stuck in a loop.
    const stuck = serverPid();
    process.kill(stuck, 'SIGSTOP');
    // (Half a minute and the time a loaded machine takes to start the server.)
    assert.ok(await answersAgain(stuck, 45000), 'the server did not answer again within 45 s');
    assert.match(status(), restartedAgain(2, '[0-9]+ health checks in a row went unanswered'));
    const owner = await session(userOf('demo', 'owner'));
    assert.equal((await owner.get('/items/Customers?limit=1&fields=id')).status, 200);
});

test('a proxy that dies is started again', { skip }, async () => {
    const proxy = pidIn('proxy.pid');
    process.kill(proxy, 'SIGKILL');
    const deadline = Date.now() + 60000;
    let health = null;
    while (Date.now() < deadline) {
        health = await call(null, 'GET', '/server/health', undefined, {}, { timeoutMs: 2000 }).catch(() => null);
        if (health?.status === 200 && pidIn('proxy.pid') !== proxy) break;
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
    assert.equal(health?.status, 200, 'no answer through the proxy within a minute');
    assert.match(status(), /\nproxy restarted 1 time \(last at .*, after exit status 137\)\n$/);
    // The killed master's workers go with it: left behind, they would keep its port and answer
    // in the new proxy's place.
    const now = pidIn('proxy.pid');
    const strays = listeners().filter(({ pid, parent }) => pid !== now && parent !== now);
    assert.deepEqual(strays, [], 'nginx processes left by the killed proxy');
});

test('with its supervisor gone, the server is said to be unwatched, and stop ends what is left', { skip }, async () => {
    const server = serverPid();
    const proxy = pidIn('proxy.pid');
    process.kill(pidIn('supervisor.pid'), 'SIGKILL');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.match(status(), /^running http:\/\/127\.0\.0\.1:[0-9]+\n(.*\n)*not watched: its supervisor is gone/);
    execFileSync(cloudPeer, ['stop', 'test']);
    const alive = (pid) => {
        try {
            process.kill(pid, 0);
            return true;
        } catch {
            return false;
        }
    };
    assert.deepEqual([server, proxy].filter(alive), [], 'left running by stop');
});

test('two starts at once: one starts the server, the other says so and leaves it running', { skip }, async () => {
    const engine = readFileSync(join(runDir, 'engine'), 'utf8').trim();
    execFileSync(cloudPeer, ['stop', 'test']);
    const start = () => promisify(execFile)(cloudPeer, ['start', 'test', '--db', engine], { encoding: 'utf8' });
    const [first, second] = await Promise.all([start(), start()]);
    const said = [first, second].map(({ stdout, stderr }) => stdout + stderr);
    assert.equal(said.filter((text) => /running on .* at http/.test(text)).length, 1, said.join('\n'));
    assert.equal(said.filter((text) => /already running at http/.test(text)).length, 1, said.join('\n'));
    assert.match(status(), /^running http:\/\/127\.0\.0\.1:[0-9]+\n$/);
});
