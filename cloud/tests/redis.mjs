// A Redis server of a test's own (Debian's redis-server): on 127.0.0.1, a free port and a
// password of its own, nothing kept on disk; stopped by its process id.

import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BINARY = '/usr/sbin/redis-server';
const FALLBACK = '/usr/bin/redis-server';

function binary() {
    for (const path of [BINARY, FALLBACK])
        if (spawnSync(path, ['--version']).status === 0) return path;
    return null;
}

// node:test skips a test whose "skip" option is a text.
export const noRedis = binary() ? false : 'redis-server is not installed (scripts/setup --test)';

const freePort = () => new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
        const { port } = server.address();
        server.close(() => resolve(port));
    });
});

// Answers {url, pid, stop()}: url is redis://:password@127.0.0.1:port.
export async function startRedis() {
    const dir = mkdtempSync(join(tmpdir(), 'brindo-redis-'));
    const password = randomBytes(18).toString('base64url');
    const port = await freePort();
    const child = spawn(binary(), [
        '--bind', '127.0.0.1', '--port', String(port), '--dir', dir, '--save', '', '--appendonly', 'no',
        '--requirepass', password, '--protected-mode', 'yes',
    ], { stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    child.stdout.on('data', (chunk) => {
        log += chunk;
    });
    await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`redis-server did not start:\n${log}`)), 20000);
        child.stdout.on('data', () => {
            if (log.includes('Ready to accept connections')) {
                clearTimeout(timer);
                resolve();
            }
        });
        child.once('exit', (code) => {
            clearTimeout(timer);
            reject(new Error(`redis-server exited (${code}):\n${log}`));
        });
    });
    return {
        url: `redis://:${password}@127.0.0.1:${port}`,
        pid: child.pid,
        async stop() {
            if (child.exitCode === null) {
                const exited = new Promise((resolve) => child.once('exit', resolve));
                process.kill(child.pid, 'SIGTERM');
                await exited;
            }
            rmSync(dir, { recursive: true, force: true });
        },
    };
}
