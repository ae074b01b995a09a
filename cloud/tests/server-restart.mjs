// The server is kept running: its process, killed, is started again within seconds by the
// supervisor of scripts/cloud-peer, with every write it answered kept; a process that is alive
// but stops answering is started again too, and so is the proxy in front of it; "status" says
// which and why. Two starts at once leave one server running.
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
    assert.match(status(), /^running http:\/\/127\.0\.0\.1:[0-9]+\nrestarted 1 time \(last at .*, after exit status 137\)\n$/);
});

test('a server that stops answering is started again', { skip }, async () => {
    // Alive, but answering no one: as a process out of descriptors or stuck in a loop.
    const stuck = serverPid();
    process.kill(stuck, 'SIGSTOP');
    // The watchdog's three checks take up to a minute; its restart a little more.
    assert.ok(await answersAgain(stuck, 180000), 'the server did not answer again within three minutes');
    assert.match(status(), /\nrestarted 2 times \(last at .*, after [0-9]+ health checks in a row went unanswered\)\n$/);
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
