// A process of the server starts once the shared store (Redis) answers: one paused for a while
// delays its start, one that stays down fails it with a plain line, for its supervisor to start it
// again later (lib/server-start.mjs, loaded before the server).

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { noRedis, startRedis } from './redis.mjs';

const preload = fileURLToPath(new URL('../lib/server-start.mjs', import.meta.url));

// Runs a stand-in for the server after the preload; answers {status, out, err, startedAt}.
function start(port, waitMs) {
    const child = spawn(process.execPath, ['--import', preload, '-e', 'console.log("started")'], {
        env: { ...process.env, REDIS_ENABLED: 'true', REDIS_HOST: '127.0.0.1', REDIS_PORT: String(port), BRINDO_STORE_WAIT_MS: String(waitMs) },
        stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    let startedAt = null;
    child.stdout.on('data', (chunk) => {
        out += chunk;
        startedAt ??= Date.now();
    });
    child.stderr.on('data', (chunk) => {
        err += chunk;
    });
    return new Promise((resolve) => child.once('close', (status) => resolve({ status, out, err, startedAt })));
}

test('a process waits for a paused store and starts once it answers', { skip: noRedis }, async () => {
    const redis = await startRedis();
    try {
        process.kill(redis.pid, 'SIGSTOP');
        const started = start(new URL(redis.url).port, 60000);
        await new Promise((resolve) => setTimeout(resolve, 3000));
        const resumedAt = Date.now();
        process.kill(redis.pid, 'SIGCONT');
        const { status, out, err, startedAt } = await started;
        assert.equal(status, 0, err);
        assert.equal(out.trim(), 'started');
        assert.ok(startedAt >= resumedAt, 'started before the store answered');
        assert.match(err, /does not answer; waiting for it/);
    } finally {
        try {
            process.kill(redis.pid, 'SIGCONT');
        } catch {
            // ended
        }
        await redis.stop();
    }
});

test('a store that stays down fails the start with a plain line', { skip: noRedis }, async () => {
    // A port nothing listens on any more.
    const redis = await startRedis();
    const { port } = new URL(redis.url);
    await redis.stop();
    const { status, out, err } = await start(port, 1500);
    assert.equal(status, 1);
    assert.equal(out, '');
    assert.match(err, /the shared store \(Redis at 127\.0\.0\.1:[0-9]+\) did not answer within 1\.5 s; not starting/);
});
