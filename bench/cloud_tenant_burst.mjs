// One tenant's burst against another tenant's reads, on the cloud server's two engines.
//
//   node bench/cloud_tenant_burst.mjs [sqlite] [postgres]      (both when none is named)
//
// For each engine it starts a fresh test server (scripts/cloud-peer start test --db <engine>,
// which replaces a test server running in this checkout), then:
// - idle: the other tenant's owner reads one customer, 40 times one after another;
// - burst: the "demo" tenant's cashier sends twenty checkout requests at once, each creating 499
//   customers (one below the endpoint's cap of 500 operations), while the other tenant's owner
//   keeps reading one customer, one read after another, until the burst has ended;
// and prints the burst's length and the other tenant's read latency (median, p95, max) idle and
// during the burst, with the machine's load. The server is stopped at the end. Every request goes
// to 127.0.0.1, and the loops end by count or after five minutes.

import { spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const peer = join(root, 'scripts', 'cloud-peer');
const REQUESTS = 20;
const CREATES = 499;
const IDLE_READS = 40;
const LIMIT_MS = 5 * 60 * 1000;

function cloudPeer(...args) {
    const run = spawnSync(peer, args, { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`scripts/cloud-peer ${args.join(' ')} failed`);
    return run.stdout.trim();
}

async function call(baseUrl, token, method, path, body) {
    const response = await fetch(baseUrl + path, {
        method,
        headers: {
            ...(token ? { Authorization: `Bearer ${token}` } : {}),
            ...(body ? { 'Content-Type': 'application/json' } : {}),
        },
        body: body ? JSON.stringify(body) : undefined,
    });
    const text = await response.text();
    return { status: response.status, text };
}

async function signIn(baseUrl, { email, password }) {
    const answer = await call(baseUrl, null, 'POST', '/auth/login', { email, password });
    if (answer.status !== 200) throw new Error(`sign-in of ${email}: ${answer.text}`);
    return JSON.parse(answer.text).data.access_token;
}

function customerCreates() {
    return Array.from({ length: CREATES }, () => {
        const id = randomUUID();
        return {
            collection: 'Customers',
            op: 'create',
            local_pk: id,
            branch: null,
            payload: { local_id: id, name: 'Pelanggan Serbu' },
        };
    });
}

const quantile = (sorted, q) =>
    sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
function summary(times) {
    const sorted = [...times].sort((a, b) => a - b);
    const ms = (v) => `${v.toFixed(0)} ms`;
    return `median ${ms(quantile(sorted, 0.5))}, p95 ${ms(quantile(sorted, 0.95))}, ` +
        `max ${ms(sorted[sorted.length - 1])} (${sorted.length} reads)`;
}

async function timedRead(baseUrl, token) {
    const startedAt = performance.now();
    const answer = await call(baseUrl, token, 'GET', '/items/Customers?limit=1&fields=id');
    if (answer.status !== 200) throw new Error(`read: ${answer.status} ${answer.text}`);
    return performance.now() - startedAt;
}

async function replay(engine) {
    cloudPeer('start', 'test', '--db', engine);
    try {
        const baseUrl = cloudPeer('url', 'test');
        const credentials = JSON.parse(
            readFileSync(join(root, 'cloud', '.run', 'test', 'credentials.json'), 'utf8'),
        );
        const cashier = await signIn(baseUrl, credentials.tenants.demo.users.kasir);
        const reader = await signIn(baseUrl, credentials.tenants.other.users.owner);
        for (let i = 0; i < 5; i += 1) await timedRead(baseUrl, reader);

        const idle = [];
        for (let i = 0; i < IDLE_READS; i += 1) idle.push(await timedRead(baseUrl, reader));

        const startedAt = performance.now();
        let running = true;
        const burst = Promise.all(
            Array.from({ length: REQUESTS }, () =>
                call(baseUrl, cashier, 'POST', '/brindo-checkout/complete', {
                    version: 1,
                    checkout_id: randomUUID(),
                    operations: customerCreates(),
                }),
            ),
        ).finally(() => {
            running = false;
        });
        const during = [];
        while (running && performance.now() - startedAt < LIMIT_MS)
            during.push(await timedRead(baseUrl, reader));
        const answers = await burst;
        const burstMs = performance.now() - startedAt;
        const refused = answers.filter((a) => a.status !== 200);
        if (refused.length > 0) throw new Error(`burst request refused: ${refused[0].text}`);

        console.log(`${engine}: burst of ${REQUESTS} × ${CREATES} customer creates took ` +
            `${(burstMs / 1000).toFixed(1)} s`);
        console.log(`  other tenant's read, idle:         ${summary(idle)}`);
        console.log(`  other tenant's read, during burst: ${summary(during)}`);
    } finally {
        cloudPeer('stop', 'test');
    }
}

const engines = process.argv.slice(2);
const wanted = engines.length ? engines : ['sqlite', 'postgres'];
for (const engine of wanted) {
    if (!['sqlite', 'postgres'].includes(engine)) throw new Error(`unknown engine "${engine}"`);
}
const load = loadavg().map((l) => l.toFixed(1)).join(' ');
console.log(`load average ${load} on ${cpus().length} cores`);
for (const engine of wanted) await replay(engine);
