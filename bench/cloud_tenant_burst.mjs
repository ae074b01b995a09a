// One tenant's bursts against another tenant's reads, on the cloud server's two engines.
//
//   node bench/cloud_tenant_burst.mjs [sqlite] [postgres]      (both when none is named)
//
// For each engine it starts a fresh test server (scripts/cloud-peer start test --db <engine>,
// which replaces a test server running in this checkout), then:
// - idle: the other tenant's owner reads one customer, 40 times one after another;
// - a burst on each write path: the "demo" tenant sends twenty requests at once, each of the
//   largest size the path takes:
//   - checkout: the cashier's checkouts of 499 customer creates (one below the endpoint's cap of
//     500 operations);
//   - items: the owner's "/items" creates of ROWS customers (ROWS is the server's
//     MAX_BATCH_MUTATION, the one cap of a request's rows);
//   - graphql: the owner's GraphQL mutations of two aliased creates of ROWS / 2 customers each;
//   - import: the owner's imports of a JSON file of ROWS customers;
//   before each burst one request of that path one size larger must be refused (400), else the
//   figure says the server has no cap there;
// and during each burst the other tenant's owner keeps reading one customer, one read after
// another, until the burst has ended. It prints each burst's length and the other tenant's read
// latency (median, p95, max) idle and during the bursts, with the machine's load. The server is
// stopped at the end. Every request goes to 127.0.0.1, and the loops end by count or after five
// minutes. BRINDO_BENCH_ROWS sends another size (to measure a server without a cap).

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
const MAX_OPERATIONS = 500; // the checkout endpoint's cap
const IDLE_READS = 40;
// The server's MAX_BATCH_MUTATION (scripts/cloud-peer).
const ROWS = Number(process.env.BRINDO_BENCH_ROWS ?? 200);
const LIMIT_MS = 5 * 60 * 1000;

function cloudPeer(...args) {
    const run = spawnSync(peer, args, { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`scripts/cloud-peer ${args.join(' ')} failed`);
    return run.stdout.trim();
}

async function call(baseUrl, token, method, path, body) {
    const form = body instanceof FormData;
    const response = await fetch(baseUrl + path, {
        method,
        headers: {
            ...(token ? { Authorization: `Bearer ${token}` } : {}),
            ...(body && !form ? { 'Content-Type': 'application/json' } : {}),
        },
        body: form ? body : body ? JSON.stringify(body) : undefined,
    });
    const text = await response.text();
    return { status: response.status, text };
}

async function signIn(baseUrl, { email, password }) {
    const answer = await call(baseUrl, null, 'POST', '/auth/login', { email, password });
    if (answer.status !== 200) throw new Error(`sign-in of ${email}: ${answer.text}`);
    return JSON.parse(answer.text).data.access_token;
}

function customerCreates(n = CREATES) {
    return Array.from({ length: n }, () => {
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

        const checkout = (n) => call(baseUrl, cashier, 'POST', '/brindo-checkout/complete', {
            version: 1, checkout_id: randomUUID(), operations: customerCreates(n),
        });
        const graphql = (n) => call(baseUrl, owner, 'POST', '/graphql', {
            query: 'mutation ($a: [create_Customers_input!], $b: [create_Customers_input!]) { ' +
                'a: create_Customers_items(data: $a) { id } ' +
                'b: create_Customers_items(data: $b) { id } }',
            variables: {
                a: customers(Math.ceil(n / 2), 'Pelanggan Serbu'),
                b: customers(Math.floor(n / 2), 'Pelanggan Serbu'),
            },
        });
        const importOf = (n) => {
            const file = new FormData();
            file.append('file', new Blob([JSON.stringify(customers(n, 'Pelanggan Serbu'))],
                { type: 'application/json' }), 'pelanggan.json');
            return call(baseUrl, owner, 'POST', '/utils/import/Customers', file);
        };
        const paths = [
            ['checkout', checkout, CREATES, MAX_OPERATIONS + 1],
            ['items', (n) => call(baseUrl, owner, 'POST', '/items/Customers',
                customers(n, 'Pelanggan Serbu')), ROWS, ROWS + 1],
            ['graphql', graphql, ROWS, ROWS + 1],
            ['import', importOf, ROWS, ROWS + 1],
        ];
        const results = [];
        for (const [name, send, size, over] of paths) {
            const refused = await send(over);
            const cap = refused.status === 400
                ? `${over} refused`
                : `no cap: ${over} answered ${refused.status}`;
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: REQUESTS }, () => () => send(size)));
            results.push({ name, size, cap, burst });
        }

        for (const { name, size, cap, burst } of results) {
            console.log(`${engine}: ${name} burst of ${REQUESTS} × ${size} rows (${cap}) ` +
                outcome(burst));
        }
        console.log(`  other tenant's read, idle: ${summary(idle)}`);
        for (const { name, burst } of results)
            console.log(`  other tenant's read, during the ${name} burst: ${summary(burst.during)}`);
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
