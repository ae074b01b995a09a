// One tenant's bursts against another tenant's reads, on the cloud server's two engines.
//
//   node bench/cloud_tenant_burst.mjs [sqlite] [postgres]      (both when none is named)
//
// For each engine it starts a fresh test server (scripts/cloud-peer start test --db <engine>,
// which replaces a test server running in this checkout), then:
// - idle: the other tenant's owner reads one customer, 40 times one after another;
// - a burst on each write path a tenant's user has: the "demo" tenant sends twenty requests at
//   once, each of the largest size the path takes:
//   - checkout: the cashier's checkouts of 499 customer creates (one below the endpoint's cap of
//     500 operations);
//   - items: the owner's "/items" creates of ROWS customers (ROWS is the server's
//     MAX_BATCH_MUTATION, the one cap of a request's rows);
//   before each burst one request of that path one size larger must be refused (400), else the
//   figure says the server has no cap there;
// - bursts of refused requests, which must cost the server no more than reads:
//   - refused imports: the owner's twenty imports of a 10 MB file at once (refused 403: imports
//     are the server administrator's), and the administrator's twenty (refused 400 once the
//     file's rows pass the cap);
//   - refused registrations: the cashier, at her bound of 20 installations, registers 300 more
//     (ten every 100 ms, below the server's rate limit; each refused 400), while the owner
//     sends a one-line checkout;
// and during each burst the other tenant's owner keeps reading one customer, one read after
// another, until the burst has ended (on a thread of its own: another shop is another client,
// whose reads do not wait for this one's uploads). It prints each burst's length, the other tenant's read
// latency (median, p95, max) idle and during the bursts, the server's memory (resident, idle and
// at its highest during each burst) and the owner's checkout beside the refused registrations,
// with the machine's load. The server is stopped at the end. Every request goes to 127.0.0.1,
// and the loops end by count or after five minutes. BRINDO_BENCH_ROWS sends another size (to
// measure a server without a cap).

import { spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const peer = join(root, 'scripts', 'cloud-peer');
const REQUESTS = 20;
const CREATES = 499;
const MAX_OPERATIONS = 500; // the checkout endpoint's cap
const IDLE_READS = 40;
// The server's MAX_BATCH_MUTATION (scripts/cloud-peer).
const ROWS = Number(process.env.BRINDO_BENCH_ROWS ?? 200);
const LIMIT_MS = 5 * 60 * 1000;
const IMPORT_BYTES = 9.5 * 1024 * 1024; // below the 10 MB an import's request may carry
const INSTALLATIONS = 20; // the server's bound on one user's installations
const REGISTRATIONS = 300;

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

// The server's resident memory in MB.
function serverMemory() {
    const pid = readFileSync(join(root, 'cloud', '.run', 'test', 'server.pid'), 'utf8').trim();
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
}

// The other tenant's reads, one after another on a thread of their own, until told to stop;
// answers them.
function readerThread(baseUrl, token) {
    const thread = new Worker(fileURLToPath(import.meta.url), { workerData: { baseUrl, token } });
    const reads = [];
    thread.on('message', (read) => reads.push(read));
    const ended = new Promise((resolve, reject) => {
        thread.once('exit', resolve);
        thread.once('error', reject);
    });
    return async () => {
        thread.postMessage('stop');
        await ended;
        return reads;
    };
}

// Runs the burst's requests at once while the reader keeps reading and the server's memory is
// sampled; answers the burst's answers, its length, the reads made meanwhile and the highest
// memory seen. `expected` is the status every request of the burst should answer.
async function duringBurst(baseUrl, reader, requests, expected = 200) {
    const startedAt = performance.now();
    let peakMb = serverMemory();
    const sampler = setInterval(() => {
        peakMb = Math.max(peakMb, serverMemory());
    }, 100);
    const stopReading = readerThread(baseUrl, reader);
    const answers = await Promise.all(requests.map((send) => send()));
    const ms = performance.now() - startedAt;
    const during = await stopReading();
    clearInterval(sampler);
    const failed = answers.filter((a) => a.status !== expected);
    return { ms, during, failed, peakMb, answers };
}

const outcome = ({ ms, failed, peakMb }) =>
    `took ${(ms / 1000).toFixed(1)} s, server at most ${peakMb.toFixed(0)} MB` +
    (failed.length ? `; ${failed.length} answered ${failed[0].status} ${failed[0].text.slice(0, 200)}` : '');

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
        const server = await signIn(baseUrl, credentials.admin);
        const reader = await signIn(baseUrl, credentials.tenants.other.users.owner);
        for (let i = 0; i < 5; i += 1) await timedRead(baseUrl, reader);

        const idle = [];
        for (let i = 0; i < IDLE_READS; i += 1) idle.push(await timedRead(baseUrl, reader));
        const idleMb = serverMemory();

        const checkout = (n, token = cashier) => call(baseUrl, token, 'POST', '/brindo-checkout/complete', {
            version: 1, checkout_id: randomUUID(), operations: customerCreates(n),
        });
        const paths = [
            ['checkout', checkout, CREATES, MAX_OPERATIONS + 1],
            ['items', (n) => call(baseUrl, owner, 'POST', '/items/Customers',
                customers(n, 'Pelanggan Serbu')), ROWS, ROWS + 1],
        ];
        const results = [];
        for (const [name, send, size, over] of paths) {
            const refused = await send(over);
            const cap = refused.status === 400
                ? `${over} refused`
                : `no cap: ${over} answered ${refused.status}`;
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: REQUESTS }, () => () => send(size)));
            results.push({ label: name, name: `${name} burst of ${REQUESTS} × ${size} rows (${cap})`, burst });
        }

        // A file of about 10 MB, of customers.
        const bigFile = (() => {
            const row = JSON.stringify({ name: 'Pelanggan Serbu', phone: '0'.repeat(40) });
            return `[${Array.from({ length: Math.floor(IMPORT_BYTES / (row.length + 1)) }, () => row).join(',')}]`;
        })();
        const bigImport = (token) => () => {
            const file = new FormData();
            file.append('file', new Blob([bigFile], { type: 'application/json' }), 'pelanggan.json');
            return call(baseUrl, token, 'POST', '/utils/import/Customers', file);
        };
        for (const [who, token, status] of [['owner', owner, 403], ['administrator', server, 400]]) {
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: REQUESTS }, () => bigImport(token)), status);
            results.push({ label: `${who}'s refused imports`, name: `the ${who}'s ${REQUESTS} imports of 10 MB (all ${status})`, burst });
        }

        const register = `/flows/trigger/${credentials.flows.deviceRegister}`;
        const device = () => ({ installation_id: randomUUID(), token: 'push', platform: 'windows' });
        // Up to her bound (a server kept running from an earlier run may hold some already).
        for (let i = 0; i < INSTALLATIONS; i += 1) {
            const registered = await call(baseUrl, cashier, 'POST', register, device());
            if (registered.status === 400) break;
            if (registered.status !== 200) throw new Error(`registration: ${registered.text}`);
        }
        let ownerCheckout = null;
        const ownSale = async () => {
            const startedAt = performance.now();
            const answer = await checkout(1, owner);
            ownerCheckout = { ms: performance.now() - startedAt, status: answer.status };
            return { status: 400, text: '' };
        };
        // Ten every 100 ms, well below the server's limit of requests an address sends a second.
        const paced = (i) => async () => {
            await new Promise((resolve) => setTimeout(resolve, Math.floor(i / 10) * 100));
            return call(baseUrl, cashier, 'POST', register, device());
        };
        const registrations = await duringBurst(baseUrl, reader, [
            ...Array.from({ length: REGISTRATIONS }, (_, i) => paced(i)),
            ownSale,
        ], 400);
        results.push({
            label: 'refused registrations',
            name: `${REGISTRATIONS} registrations past the bound (all 400), the owner's one-line ` +
                `checkout beside them took ${ownerCheckout.ms.toFixed(0)} ms (${ownerCheckout.status})`,
            burst: registrations,
        });
        const alone = performance.now();
        await checkout(1, owner);
        const aloneMs = performance.now() - alone;

        console.log(`${engine}: server idle at ${idleMb.toFixed(0)} MB; the owner's one-line checkout alone ` +
            `${aloneMs.toFixed(0)} ms`);
        for (const { name, burst } of results) console.log(`${engine}: ${name} ${outcome(burst)}`);
        console.log(`  other tenant's read, idle: ${summary(idle)}`);
        for (const { label, burst } of results)
            console.log(`  other tenant's read, during the ${label}: ${summary(burst.during)}`);
    } finally {
        cloudPeer('stop', 'test');
    }
}

if (!isMainThread) {
    // The reader's thread: reads until the main thread says stop, then ends.
    let reading = true;
    parentPort.once('message', () => {
        reading = false;
    });
    const startedAt = performance.now();
    while (reading && performance.now() - startedAt < LIMIT_MS)
        parentPort.postMessage(await timedRead(workerData.baseUrl, workerData.token));
    parentPort.close();
    process.exit(0);
}

const engines = process.argv.slice(2);
const wanted = engines.length ? engines : ['sqlite', 'postgres'];
for (const engine of wanted) {
    if (!['sqlite', 'postgres'].includes(engine)) throw new Error(`unknown engine "${engine}"`);
}
const load = loadavg().map((l) => l.toFixed(1)).join(' ');
console.log(`load average ${load} on ${cpus().length} cores`);
for (const engine of wanted) await replay(engine);
