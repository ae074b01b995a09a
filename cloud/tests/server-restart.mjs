// The server is kept running: its process, killed, is started again within seconds by the
// supervisor of scripts/cloud-peer, with every write it answered kept, and "status" says so.
// It stops the test server's process, so it runs alone, after the other server tests (not named
// *.test.mjs, so "node --test cloud/tests/" leaves it out; scripts/test runs it by name).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { call, session, skip, uniqueText, userOf } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
const cloudPeer = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'cloud-peer');
const serverPid = () => Number(readFileSync(join(runDir, 'server.pid'), 'utf8'));

async function answersAgain(killed) {
    const deadline = Date.now() + 60000;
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
    const status = execFileSync(cloudPeer, ['status', 'test'], { encoding: 'utf8' });
    assert.match(status, /^running http:\/\/127\.0\.0\.1:[0-9]+\nrestarted 1 time \(last at .*, after exit status 137\)\n$/);
});
