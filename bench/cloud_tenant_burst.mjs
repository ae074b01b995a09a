// One tenant's bursts against another tenant's reads, on the cloud server's two engines.
//
//   node bench/cloud_tenant_burst.mjs [sqlite] [postgres]      (both when none is named)
//
// For each engine it starts a fresh test server (scripts/cloud-peer start test --db <engine>,
// which replaces a test server running in this checkout), then:
// - idle: the other tenant's owner reads one customer, 40 times one after another;
// - checkout burst: the "demo" tenant's cashier sends twenty checkout requests at once, each
//   creating 499 customers (one below the endpoint's cap of 500 operations);
// - items burst: the "demo" tenant's owner sends twenty "/items" creates at once, each of the
//   largest batch the server takes (ITEMS_BATCH, the server's MAX_BATCH_MUTATION; a batch one
//   larger must be refused, else the figure says the server has no cap);
// and during each burst the other tenant's owner keeps reading one customer, one read after
// another, until the burst has ended. It prints each burst's length and the other tenant's read
// latency (median, p95, max) idle and during the bursts, with the machine's load. The server is
// stopped at the end. Every request goes to 127.0.0.1, and the loops end by count or after five
// minutes. BRINDO_BENCH_ITEMS_BATCH sends another batch size (to measure a server without a cap).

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
// The server's MAX_BATCH_MUTATION (scripts/cloud-peer).
const ITEMS_BATCH = Number(process.env.BRINDO_BENCH_ITEMS_BATCH ?? 200);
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
function summary(reads) {
    const sorted = reads.map((r) => r.ms).sort((a, b) => a - b);
    const failedReads = reads.filter((r) => r.failed).length;
    const ms = (v) => `${v.toFixed(0)} ms`;
    const failed = failedReads ? `, ${failedReads} failed` : '';
    return `median ${ms(quantile(sorted, 0.5))}, p95 ${ms(quantile(sorted, 0.95))}, ` +
        `max ${ms(sorted[sorted.length - 1])} (${sorted.length} reads${failed})`;
}

// A read's time; a read answered with an error (a server out of connections answers 500)
// counts as failed.
async function timedRead(baseUrl, token) {
    const startedAt = performance.now();
    const answer = await call(baseUrl, token, 'GET', '/items/Customers?limit=1&fields=id');
    return { ms: performance.now() - startedAt, failed: answer.status !== 200 };
}

// Runs the burst's requests at once while the reader keeps reading; answers the burst's answers,
// its length and the reads made meanwhile.
async function duringBurst(baseUrl, reader, requests) {
    const startedAt = performance.now();
    let running = true;
    const burst = Promise.all(requests.map((send) => send())).finally(() => {
        running = false;
    });
    const during = [];
    while (running && performance.now() - startedAt < LIMIT_MS)
        during.push(await timedRead(baseUrl, reader));
    const answers = await burst;
    const failed = answers.filter((a) => a.status !== 200);
    return { ms: performance.now() - startedAt, during, failed };
}

const outcome = ({ ms, failed }) =>
    `took ${(ms / 1000).toFixed(1)} s` +
    (failed.length ? `; ${failed.length} answered ${failed[0].status} ${failed[0].text}` : '');

const customers = (n, name) => Array.from({ length: n }, () => ({ name }));

async function replay(engine) {
    cloudPeer('start', 'test', '--db', engine);
    try {
        const baseUrl = cloudPeer('url', 'test');
        const credentials = JSON.parse(
            readFileSync(join(root, 'cloud', '.run', 'test', 'credentials.json'), 'utf8'),
        );
        const cashier = await signIn(baseUrl, credentials.tenants.demo.users.kasir);
        const owner = await signIn(baseUrl, credentials.tenants.demo.users.owner);
        const reader = await signIn(baseUrl, credentials.tenants.other.users.owner);
        for (let i = 0; i < 5; i += 1) await timedRead(baseUrl, reader);

        const idle = [];
        for (let i = 0; i < IDLE_READS; i += 1) idle.push(await timedRead(baseUrl, reader));

        const checkouts = await duringBurst(baseUrl, reader, Array.from({ length: REQUESTS }, () =>
            () => call(baseUrl, cashier, 'POST', '/brindo-checkout/complete', {
                version: 1,
                checkout_id: randomUUID(),
                operations: customerCreates(),
            })));

        const over = await call(baseUrl, owner, 'POST', '/items/Customers',
            customers(ITEMS_BATCH + 1, 'Pelanggan Lebih'));
        const cap = over.status === 400 ? `cap ${ITEMS_BATCH}` : `no cap (${ITEMS_BATCH + 1} answered ${over.status})`;
        const items = await duringBurst(baseUrl, reader, Array.from({ length: REQUESTS }, () =>
            () => call(baseUrl, owner, 'POST', '/items/Customers',
                customers(ITEMS_BATCH, 'Pelanggan Serbu'))));

        console.log(`${engine}: checkout burst of ${REQUESTS} × ${CREATES} customer creates ` +
            outcome(checkouts));
        console.log(`${engine}: items burst of ${REQUESTS} × ${ITEMS_BATCH} customer creates ` +
            `(${cap}) ${outcome(items)}`);
        console.log(`  other tenant's read, idle:                  ${summary(idle)}`);
        console.log(`  other tenant's read, during checkout burst: ${summary(checkouts.during)}`);
        console.log(`  other tenant's read, during items burst:    ${summary(items.during)}`);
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
