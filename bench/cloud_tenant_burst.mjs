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
// - one user's flood of small requests, each legal:
//   - single-row creates: the cashier keeps 40 creates of one customer on their way at once,
//     for 10 s (one answered 429 is sent again at once);
//   - subscriptions: the cashier opens 10 realtime sockets and sends 3,800 subscriptions to
//     customers over those the server keeps open (each in the application's own shape, 200 a
//     second a socket, below the server's limit of messages), while the owner creates 10
//     customers a second for 10 s, each news to every subscription;
//   - batches: the owner's ten "/items" creates of ROWS customers at once;
// - bursts of refused requests, which must cost the server no more than reads:
//   - refused imports: the owner's twenty imports of a 10 MB file at once (refused 403: imports
//     are the server administrator's), and the administrator's twenty (refused 400 once the
//     file's rows pass the cap);
//   - refused registrations: the cashier, at her bound of 20 installations, registers 300 more
//     at once (each refused 400, or 429 past her requests' bound), while the owner sends a
//     one-line checkout;
// - bursts at the entrance, by callers who need not sign in, each from loopback addresses of
//   their own (127.0.x.y, the connection's source address bound):
//   - held upgrades: 12 batches of 1,000 requests at once that ask for an upgrade on a path no
//     socket serves, each closed by its caller 300 ms later;
//   - slow senders: 1,000 connections that send their headers a byte a second and 1,000 that
//     send a body so, for 20 s, over ten addresses;
//   - sign-ins: 2,000 wrong sign-ins at once of the server's accounts, from one address, and
//     again spread over fifty;
//   during these, besides the reads, the other tenant's owner signs in from a process of her
//   own, as the application does (sent again after a 429's Retry-After, up to four sends), once
//   from the address she signed in from before and once from a new one, and the server's open
//   descriptors are counted (idle, at their highest, and once the burst has passed);
// - bursts of one cashier's requests that cost more than they look (BRINDO_BENCH_BURSTS names:
//   spellings, pipelined, sockets, wide, full), over 6,000 customers of her shop; during each the
//   other tenant's owner also signs in once a second, from a process of its own, and its reads
//   and sign-ins come from an address of their own (127.0.0.2: another shop is another client,
//   which the server's limit per address does not hold back with the burst's sender):
//   - token spellings: 80 full reads of those customers kept on their way at once for 10 s, the
//     token spelled "Authorization: Bearer junk extra" with "?access_token=" (which the server
//     signs in as her);
//   - pipelined cuts: 50 connections, each carrying 6 pipelined reads and cut 5 ms after they
//     are sent, then her next read and a new sign-in of hers with a read (each given 30 s);
//   - socket re-sign-ins: 2,000 subscriptions to customers on sockets signed in again and again,
//     as the owner and as her in turn (a socket refused or closed is opened again), while the
//     owner creates 10 customers a second, each news to every subscription;
//   - wide rows: four creates at once of one customer of 60,000 made-up fields (0.65 MB), kept
//     going for 10 s;
//   - full reads: four full reads at once of the 6,000 customers (every field, as the
//     application's mirror reads them), kept going for 10 s;
// - bursts that would hold the proxy, the server's process or its watchdog (BRINDO_BENCH_BURSTS
//   names: idle, forged, crowd, overload); during each the other tenant's owner also signs
//   in once a second and writes a customer five times a second, from processes and an address of
//   their own:
//   - idle: nothing is sent for a minute, and the CPU time of the idle stack (nginx, the server,
//     its supervisor, and whatever they started meanwhile) is counted from /proc;
//   - forged forwarding headers: 200 senders from ten addresses for 15 s on every path of the
//     entrance, each request naming the other shop's address in X-Forwarded-For, X-Real-IP and
//     Forwarded;
//   - crowd: 200 unsigned realtime sockets from each of 50 addresses, each opened again as
//     soon as it is closed or refused, for 30 s, with the server's health asked through the proxy
//     once a second and the proxy's complaints of too few connections counted in its log;
//   - overload: 50 shops of their own, each owner reading her customers and selling from an
//     address of her shop's, the next request as soon as the last is answered, for a minute; it
//     counts the answers (done, refused 429/503, lost: none, 502 or 504) and the server's restarts;
// - a process lost under load (BRINDO_BENCH_BURSTS name: kill; PostgreSQL only): the server
//   started again as 4 processes, 50 shops of their own each with a till's realtime socket and
//   an owner reading and selling at a request a second, and one process killed (SIGKILL) 20 s in;
//   it counts the answers lost (502, none) and refused, the process's time to answer again, and
//   the tills whose socket it held and how soon each was subscribed again through another;
// - bursts of many sign-ins at the door (names: door, first, tills), each beside another shop's
//   reads, sign-ins (its owner's till, one a second, from the address it signed in from before)
//   and writes, from processes and an address of their own (127.0.0.2):
//   - door: four senders from each of 50 addresses, each sending its next as soon as the last is
//     answered, for 20 s: sign-ins of unknown e-mails, then wrong passwords for the other shop's
//     owner's own e-mail, then password reset requests of unknown e-mails; meanwhile her till also
//     refreshes its session, and she signs in from an address she never used (sent again after
//     each Retry-After for up to 30 s, as the application does), one after another;
//   - first: 25 accounts of a new shop signing in for the first time at once from one address,
//     each sent again after its Retry-After up to six times;
//   - tills: 20 tills of one shop (each its cashier's) behind one address signing in at once,
//     each sent again after its Retry-After for up to 30 s, then reading ten times as it opens;
//     once for the first time and once again; every answer counted (a 502 among them is the
//     proxy's, sent on a connection the server closed);
// - bursts of a shop of 50,000 customers (the tenant "bigShop", its customers written straight
//   into the database; names big-full, big-counts, big-searches, big-mixed, big-owner), each
//   beside another shop's reads, sign-ins (one a second) and writes (one customer created after
//   another), each from a process of its own and an address of their own (127.0.0.2):
//   - big-full, big-counts, big-searches: the shop's cashier keeps four at once for 10 s of her
//     full reads of the 50,000 (every field, as the mirror reads them), of her counts of every
//     phone number among them (50,000 groups) or of her searches through them (a text in no
//     name or phone, at most 50 rows);
//   - big-mixed: four of each at once;
//   - big-owner: the owner's full read, then the application's mirror read of the collection,
//     checked against the application's client's limits (20 s without a byte, 2 minutes in all,
//     32 MiB);
// - password work (names password, resets), each beside another shop's reads, sign-ins (one a
//   second) and writes (one customer created after another), from processes and an address of
//   their own (127.0.0.2):
//   - password changes: the cashier of "demo" changes her password to her own, four at once,
//     kept going for 15 s; then its owner, admin and cashier so, four at once each;
//   - reset requests: 2,000 requests at once for a reset of a real account's password (the
//     "demo" tenant's three, in turn), from one address, and again spread over twenty; the mails
//     handed over are counted where the test server's mail goes (cloud/.run/test/mails.log);
// and during each burst the other tenant's owner keeps reading one customer, one read after
// another, until the burst has ended (in a process of its own: another shop is another client,
// whose reads wait neither for this one's uploads nor for this process's event loop). It prints
// each burst's length, the other tenant's read latency (median, p95, max, and p95 over the idle
// p95) idle and during the bursts, the server's memory (resident, idle and at its highest during
// each burst) and the owner's checkout beside the refused registrations, with the machine's
// load. The server is stopped at the end. Every request goes to 127.0.0.x, and the loops end by
// count or after five minutes. BRINDO_BENCH_ROWS sends another size (to measure a server without
// a cap); BRINDO_BENCH_BURSTS names the bursts to run (by their labels' first words, comma
// separated: checkout, items, single-row, subscriptions, batches, owner's, administrator's,
// registrations, held, slow, sign-ins, spellings, pipelined, sockets, wide, full, idle, forged,
// crowd, overload, kill, door, first, tills, big-full, big-counts, big-searches, big-mixed,
// big-owner, password, resets), all when unset.

import { fork, spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { serverDatabase, seedCustomers } from '../cloud/tests/big-shop.mjs';
import { pipelinedCut } from '../cloud/tests/connections.mjs';
import { ticksOf } from './cloud_scale.mjs';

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
const FLOOD_AT_ONCE = 40; // single-row creates on their way at once
const FLOOD_MS = 10_000;
const SOCKETS = 10;
const SUBSCRIPTIONS = 3800;
const SUBSCRIPTIONS_A_SECOND = 200; // a socket's, below the server's 300 messages a second
const CHANGES_A_SECOND = 10;
const BATCHES = 10;
const UPGRADE_BATCHES = 12;
const UPGRADES = 1000; // a batch
const UPGRADE_HOLD_MS = 300;
const SLOW_SENDERS = 1000; // of headers, and as many of bodies
const SLOW_MS = 20_000;
const SIGN_INS = 2000;
const wantedBursts = (process.env.BRINDO_BENCH_BURSTS ?? '').split(',').filter(Boolean);
const runs = (label) => wantedBursts.length === 0 || wantedBursts.some((w) => label.startsWith(w));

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

// A sign-in as the application sends it: answered 429, sent again after a second, a few times.
async function signIn(baseUrl, { email, password }) {
    let answer;
    for (let send = 1; send <= 5; send += 1) {
        answer = await call(baseUrl, null, 'POST', '/auth/login', { email, password });
        if (answer.status !== 429) break;
        await pause(1000);
    }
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
const p95Of = (reads) => quantile(reads.map((r) => r.ms).sort((a, b) => a - b), 0.95);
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
async function timedRead(baseUrl, token, from) {
    const startedAt = performance.now();
    const path = '/items/Customers?limit=1&fields=id';
    // (A read whose connection was cut failed too.)
    const answer = await (from ? callFrom(from, baseUrl, token, 'GET', path) : call(baseUrl, token, 'GET', path))
        .catch(() => ({ status: 0 }));
    return { ms: performance.now() - startedAt, failed: answer.status !== 200, status: answer.status };
}

const serverPid = () => readFileSync(join(root, 'cloud', '.run', 'test', 'server.pid'), 'utf8').trim();

// The server's resident memory in MB.
function serverMemory() {
    try {
        const status = readFileSync(`/proc/${serverPid()}/status`, 'utf8');
        return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
    } catch {
        return 0; // between two runs of the server
    }
}

// The server's open descriptors (a server that ran out of them answers no one).
function serverDescriptors() {
    try {
        return readdirSync(`/proc/${serverPid()}/fd`).length;
    } catch {
        return 0; // between two runs of the server
    }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const addresses = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}.${i + 1}`);

// A connection of its own from `address` that sends `text`; answers the socket and a promise of
// whether the server answered or closed it before the caller did.
function rawConnection(baseUrl, address, text) {
    const { hostname, port } = new URL(baseUrl);
    const socket = net.connect({ host: hostname, port: Number(port), localAddress: address });
    socket.on('error', () => {});
    let callerClosed = false;
    const heard = new Promise((resolve) => {
        socket.once('data', () => resolve(true));
        socket.once('close', () => resolve(!callerClosed));
    });
    socket.write(text);
    return { socket, heard, close: () => { callerClosed = true; socket.destroy(); } };
}

// One request from `address` over a connection of its own; answers {status} (0: no answer, or
// none within two minutes).
function fromAddress(baseUrl, address, method, path, body) {
    return new Promise((resolve) => {
        const text = body === undefined ? undefined : JSON.stringify(body);
        const request = http.request(new URL(path, baseUrl), {
            method,
            agent: false,
            localAddress: address,
            headers: { Connection: 'close', ...(text ? { 'Content-Type': 'application/json' } : {}) },
        }, (response) => {
            response.resume();
            response.on('end', () => resolve({ status: response.statusCode, text: '', retryAfter: response.headers['retry-after'] }));
            response.on('error', () => resolve({ status: 0, text: 'cut' }));
        });
        request.on('error', () => resolve({ status: 0, text: 'connection failed' }));
        request.setTimeout(120_000, () => {
            resolve({ status: 0, text: 'no answer within two minutes' });
            request.destroy();
        });
        request.end(text);
    });
}

// A sign-in as the application sends it: answered 429, it is sent again after the Retry-After
// asked (a second when none), up to four sends.
async function appSignIn(baseUrl, address, email, password) {
    let answer;
    let sends = 0;
    while (sends < 4) {
        sends += 1;
        answer = await fromAddress(baseUrl, address, 'POST', '/auth/login', { email, password });
        if (answer.status !== 429) break;
        await pause(1000 * (Number(answer.retryAfter) || 1));
    }
    return { status: answer.status, sends };
}

// The other tenant's reads, one after another in a process of its own, until told to stop;
// answers them.
function readerProcess(baseUrl, token, from) {
    return measuringProcess('--reader', baseUrl, { BRINDO_BENCH_TOKEN: token, BRINDO_BENCH_FROM: from ?? '' });
}

// This file run in `mode` as a process of its own, sending back what it measures until told to
// stop; answers a function that stops it and answers what it sent.
function measuringProcess(mode, baseUrl, env) {
    const child = fork(fileURLToPath(import.meta.url), [mode, baseUrl], { env: { ...process.env, ...env } });
    const measured = [];
    child.on('message', (one) => measured.push(one));
    const ended = new Promise((resolve, reject) => {
        child.once('exit', resolve);
        child.once('error', reject);
    });
    return async () => {
        child.send('stop');
        await ended;
        return measured;
    };
}

// The other tenant's owner signing in from a process of her own, from `address`; answers its
// time, status and sends.
function signInProcess(baseUrl, address, { email, password }) {
    const child = fork(fileURLToPath(import.meta.url), ['--sign-in', baseUrl, address], {
        env: { ...process.env, BRINDO_BENCH_EMAIL: email, BRINDO_BENCH_PASSWORD: password },
    });
    return new Promise((resolve, reject) => {
        child.once('message', resolve);
        child.once('error', reject);
    });
}

// One one-line checkout sent from a process of its own; answers its time and status.
function saleProcess(baseUrl, token) {
    const child = fork(fileURLToPath(import.meta.url), ['--sale', baseUrl], {
        env: { ...process.env, BRINDO_BENCH_TOKEN: token },
    });
    return new Promise((resolve, reject) => {
        child.once('message', resolve);
        child.once('error', reject);
    });
}

// Runs the burst's requests at once while the reader keeps reading and the server's memory is
// sampled; answers the burst's answers, its length, the reads made meanwhile and the highest
// memory seen. `expected` holds the statuses every request of the burst should answer.
async function duringBurst(baseUrl, reader, requests, expected = [200], from = undefined) {
    const startedAt = performance.now();
    let peakMb = serverMemory();
    let peakFds = serverDescriptors();
    const sampler = setInterval(() => {
        peakMb = Math.max(peakMb, serverMemory());
        peakFds = Math.max(peakFds, serverDescriptors());
    }, 100);
    const stopReading = readerProcess(baseUrl, reader, from);
    const answers = await Promise.all(requests.map((send) => send()));
    const ms = performance.now() - startedAt;
    const during = await stopReading();
    clearInterval(sampler);
    const failed = answers.filter((a) => !expected.includes(a.status));
    return { ms, during, failed, peakMb, peakFds, answers };
}

// The other tenant's owner signing in once a second, in a process of its own, until told to
// stop; answers the sign-ins' times.
function signerProcess(baseUrl, { email, password }, from) {
    return measuringProcess('--signer', baseUrl, {
        BRINDO_BENCH_ACCOUNT: JSON.stringify([email, password]),
        BRINDO_BENCH_FROM: from,
    });
}

// Another shop is another address: its reads and sign-ins are sent from one of their own, so the
// server's limit per address holds back the burst's sender alone.
const OTHER_SHOP_ADDRESS = '127.0.0.2';

// One HTTP call from a local address of its own; answers {status, text}.
function callFrom(from, baseUrl, token, method, path, body) {
    const text = body === undefined ? undefined : JSON.stringify(body);
    const headers = {
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...(text ? { 'Content-Type': 'application/json' } : {}),
    };
    return new Promise((resolve, reject) => {
        const req = http.request(new URL(path, baseUrl), { method, headers, localAddress: from, agent: false }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString(),
                retryAfter: res.headers['retry-after'] }));
        });
        req.on('error', reject);
        req.end(text);
    });
}

// duringBurst, with the other tenant's sign-ins measured beside its reads, both from the other
// shop's own address.
async function duringSignedBurst(baseUrl, reader, account, requests, expected) {
    const stopSigning = signerProcess(baseUrl, account, OTHER_SHOP_ADDRESS);
    const burst = await duringBurst(baseUrl, reader, requests, expected, OTHER_SHOP_ADDRESS);
    burst.signIns = await stopSigning();
    return burst;
}

// Sends `send()` from `senders` senders for `ms`, each the next as soon as the last is answered;
// answers every answer.
async function keptGoing(senders, ms, send) {
    const until = performance.now() + ms;
    const answers = [];
    await Promise.all(Array.from({ length: senders }, async () => {
        while (performance.now() < until) answers.push(await send());
    }));
    return answers;
}

const countOf = (answers, status) => answers.filter((a) => a.status === status).length;

// A request's answer and time, or {status: 0} once `ms` have passed without one.
async function timedWithin(ms, send) {
    const startedAt = performance.now();
    const answer = await Promise.race([
        send(),
        new Promise((resolve) => setTimeout(() => resolve({ status: 0, text: 'no answer' }), ms)),
    ]);
    return { ...answer, ms: performance.now() - startedAt };
}

const SHOP_CUSTOMERS = 6000;
const SHOP_CUSTOMER = 'Pelanggan Toko Besar';
const SPELLED_READS = 80;
const CUTS = 50;
const RE_SIGN_INS = 2000;
const WIDE_FIELDS = 60000;
const AT_ONCE = 4;

// The bursts of one cashier's costly requests (see the top of this file); answers their results.
async function costlyBursts(baseUrl, credentials, { cashier, owner, reader }, wanted) {
    const account = credentials.tenants.other.users.owner;
    const tenant = credentials.tenants.demo.subscription;
    // Her shop's customers, made once.
    const filter = JSON.stringify({ _and: [{ subscription: { _eq: tenant } }, { name: { _eq: SHOP_CUSTOMER } }] });
    const counted = await call(baseUrl, owner, 'GET',
        `/items/Customers?aggregate[count]=id&filter=${encodeURIComponent(filter)}`);
    for (let made = JSON.parse(counted.text).data[0].count.id; made < SHOP_CUSTOMERS; made += ROWS) {
        const batch = Array.from({ length: ROWS }, (_, i) => ({ name: SHOP_CUSTOMER, phone: `0812${made + i}` }));
        const answer = await call(baseUrl, owner, 'POST', '/items/Customers', batch);
        if (answer.status !== 200) throw new Error(`customers: ${answer.text.slice(0, 200)}`);
    }
    const fullRead = `/items/Customers?filter=${encodeURIComponent(filter)}&fields=*&sort=date_updated&limit=-1`;
    const results = [];

    if (wanted.includes('spellings')) {
        const spelled = () => fetch(`${baseUrl}${fullRead}&access_token=${cashier}`, {
            headers: { Authorization: 'Bearer junk extra' },
        }).then(async (r) => ({ status: r.status, text: (await r.text()).slice(0, 200) }));
        let answers = [];
        const burst = await duringSignedBurst(baseUrl, reader, account,
            [async () => {
                answers = await keptGoing(SPELLED_READS, FLOOD_MS, spelled);
                return { status: 200 };
            }]);
        burst.failed = answers.filter((a) => a.status !== 200 && a.status !== 429);
        results.push({
            label: 'token spellings',
            name: `${SPELLED_READS} full reads of ${SHOP_CUSTOMERS} customers at once for ${FLOOD_MS / 1000} s, ` +
                `the token in the address beside "Bearer junk extra" (${countOf(answers, 200)} read, ` +
                `${countOf(answers, 429)} answered 429)`,
            burst,
        });
    }

    if (wanted.includes('pipelined')) {
        let next = null;
        let fresh = null;
        const burst = await duringSignedBurst(baseUrl, reader, account, [async () => {
            for (let i = 0; i < CUTS; i += 1) await pipelinedCut(baseUrl, cashier, 5);
            next = await timedWithin(30000, () => call(baseUrl, cashier, 'GET', '/items/Customers?limit=1&fields=id'));
            fresh = await timedWithin(30000, async () => {
                const again = await signIn(baseUrl, credentials.tenants.demo.users.kasir);
                return call(baseUrl, again, 'GET', '/items/Customers?limit=1&fields=id');
            });
            return { status: 200 };
        }]);
        const told = (a) => (a.status === 0 ? 'no answer in 30 s' : `${a.status} in ${a.ms.toFixed(0)} ms`);
        results.push({
            label: 'pipelined cuts',
            name: `${CUTS} cut connections of 6 pipelined reads each; her next read answered ${told(next)}, ` +
                `a new sign-in of hers and a read ${told(fresh)}`,
            burst,
        });
    }

    if (wanted.includes('sockets')) {
        const { default: WebSocket } = await import(
            pathToFileURL(join(root, 'cloud', 'node_modules', 'ws', 'wrapper.mjs')).href);
        const counts = { sent: 0, taken: 0, refused: 0, sockets: 0, mostHeld: 0 };
        // One socket at a time: signed in as her, then again and again as the owner and as her
        // in turn, a subscription after each sign-in, until RE_SIGN_INS subscriptions are sent.
        const attack = async () => {
            while (counts.sent < RE_SIGN_INS) {
                counts.sockets += 1;
                let held = 0;
                await new Promise((resolve) => {
                    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
                    let turn = 0;
                    const signInAgain = () => socket.send(JSON.stringify({
                        type: 'auth', access_token: turn % 2 === 0 ? cashier : owner,
                    }));
                    const end = () => {
                        socket.terminate();
                        resolve();
                    };
                    socket.on('error', end);
                    socket.on('close', end);
                    socket.on('open', signInAgain);
                    socket.on('message', (data) => {
                        const message = JSON.parse(String(data));
                        if (message.type === 'ping') return socket.send(JSON.stringify({ type: 'pong' }));
                        if (message.type === 'auth' && message.status === 'ok') {
                            if (counts.sent >= RE_SIGN_INS) return end();
                            counts.sent += 1;
                            return socket.send(JSON.stringify({
                                type: 'subscribe', collection: 'Customers', uid: `s${counts.sent}`,
                                query: { filter: { subscription: { _eq: tenant } }, fields: ['id'], limit: 1 },
                            }));
                        }
                        if (message.type === 'auth') return end();
                        if (message.status === 'error') counts.refused += 1;
                        else if (message.event === 'init') {
                            counts.taken += 1;
                            held += 1;
                            counts.mostHeld = Math.max(counts.mostHeld, held);
                        } else return undefined;
                        turn += 1;
                        return signInAgain();
                    });
                });
            }
            return { status: 200 };
        };
        const burst = await duringSignedBurst(baseUrl, reader, account, [attack, () => ownersChanges(baseUrl, owner)]);
        results.push({
            label: 'socket re-sign-ins',
            name: `${counts.sent} subscriptions on sockets signed in again as the owner and as her in turn ` +
                `(${counts.taken} taken, ${counts.refused} refused, over ${counts.sockets} sockets; at most ` +
                `${counts.mostHeld} on one socket) beside ${CHANGES_A_SECOND} changes a second`,
            burst,
        });
    }

    if (wanted.includes('wide')) {
        const row = JSON.stringify(Object.fromEntries(Array.from({ length: WIDE_FIELDS }, (_, i) => [`k${i}`, 1])));
        const wide = () => fetch(`${baseUrl}/items/Customers`, {
            method: 'POST',
            headers: { Authorization: `Bearer ${cashier}`, 'Content-Type': 'application/json' },
            body: row,
        }).then(async (r) => ({ status: r.status, text: (await r.text()).slice(0, 200), ms: 0 }));
        let answers = [];
        const burst = await duringSignedBurst(baseUrl, reader, account, [async () => {
            answers = await keptGoing(AT_ONCE, FLOOD_MS, async () => {
                const startedAt = performance.now();
                const answer = await wide();
                return { ...answer, ms: performance.now() - startedAt };
            });
            return { status: 200 };
        }]);
        const slowest = Math.max(...answers.map((a) => a.ms));
        results.push({
            label: 'wide rows',
            name: `${AT_ONCE} creates at once of a customer of ${WIDE_FIELDS} made-up fields for ` +
                `${FLOOD_MS / 1000} s (${answers.length} sent: ${countOf(answers, 400)} refused 400, ` +
                `${countOf(answers, 429)} answered 429, ${countOf(answers, 200)} written; the slowest ` +
                `${slowest.toFixed(0)} ms)`,
            burst,
        });
    }

    if (wanted.includes('full')) {
        let answers = [];
        const burst = await duringSignedBurst(baseUrl, reader, account, [async () => {
            answers = await keptGoing(AT_ONCE, FLOOD_MS, async () => {
                const startedAt = performance.now();
                const answer = await call(baseUrl, cashier, 'GET', fullRead);
                const rows = answer.status === 200 ? JSON.parse(answer.text).data.length : 0;
                return { status: answer.status, rows, ms: performance.now() - startedAt };
            });
            return { status: 200 };
        }]);
        const ok = answers.filter((a) => a.status === 200);
        const median = quantile(ok.map((a) => a.ms).sort((a, b) => a - b), 0.5) ?? 0;
        results.push({
            label: 'full reads',
            name: `${AT_ONCE} full reads at once of ${SHOP_CUSTOMERS} customers for ${FLOOD_MS / 1000} s ` +
                `(${ok.length} read, ${ok.every((a) => a.rows === SHOP_CUSTOMERS) ? 'each whole' : 'SOME SHORT'}, ` +
                `a read ${median.toFixed(0)} ms median)`,
            burst,
        });
    }
    return results;
}

// The bursts at the door that hold the proxy, the server's process or its watchdog (see the top
// of this file: forged, socket crowd, overload, idle); answers their results.
const CROWD_ADDRESSES = 50;
const CROWD_PER_ADDRESS = 200;
const CROWD_MS = 30_000;
const FORGERS = 200;
const FORGED_MS = 15_000;
const SHOPS = 50;
const OVERLOAD_MS = 60_000;
const IDLE_MS = 60_000;
const runDir = join(root, 'cloud', '.run', 'test');
const linesOf = (file) => {
    try {
        return readFileSync(file, 'utf8').split('\n').filter(Boolean);
    } catch {
        return [];
    }
};

// duringSignedBurst, with another shop's writes measured too, from the other shop's address.
async function duringShopBurst(baseUrl, reader, account, requests, expected) {
    const stopWriting = measuringProcess('--writer', baseUrl, { BRINDO_BENCH_TOKEN: reader, BRINDO_BENCH_FROM: OTHER_SHOP_ADDRESS });
    const burst = await duringSignedBurst(baseUrl, reader, account, requests, expected);
    burst.writes = await stopWriting();
    return burst;
}

// One request from `address`, on a connection kept alive for the next, whose headers name
// `claimed` as the caller's address; answers its status.
const forgers = new Map(); // address -> agent
function forgedFrom(baseUrl, address, claimed, method, path) {
    if (!forgers.has(address)) forgers.set(address, new http.Agent({ keepAlive: true, maxSockets: 64 }));
    return new Promise((resolve) => {
        const request = http.request(new URL(path, baseUrl), {
            method,
            agent: forgers.get(address),
            localAddress: address,
            headers: {
                'X-Forwarded-For': claimed,
                'X-Real-IP': claimed,
                Forwarded: `for=${claimed}`,
                ...(method === 'POST' ? { 'Content-Type': 'application/json' } : {}),
            },
        }, (response) => {
            response.resume();
            response.on('end', () => resolve({ status: response.statusCode }));
            response.on('error', () => resolve({ status: 0 }));
        });
        request.on('error', () => resolve({ status: 0 }));
        request.setTimeout(30_000, () => request.destroy());
        request.end(method === 'POST' ? '{}' : undefined);
    });
}

// One unsigned realtime socket from `address`, kept until the server or the proxy closes it;
// answers how it went: 'held' (upgraded, then closed by the other end), 'refused' (any other
// answer) or 'cut' (closed without an answer).
function unsignedSocket(baseUrl, address, until) {
    return new Promise((resolve) => {
        const { hostname, port } = new URL(baseUrl);
        const socket = net.connect({ host: hostname, port: Number(port), localAddress: address });
        let outcome = 'cut';
        const timer = setTimeout(() => socket.destroy(), Math.max(0, until - performance.now()));
        socket.on('error', () => {});
        socket.once('data', (chunk) => {
            if (/^HTTP\/1\.1 101 /.test(String(chunk))) outcome = 'held';
            else {
                outcome = 'refused';
                socket.destroy();
            }
        });
        socket.once('close', () => {
            clearTimeout(timer);
            resolve(outcome);
        });
        socket.write('GET /websocket HTTP/1.1\r\nHost: brindo\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n' +
            'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n');
    });
}

// The server's health through the proxy, asked once a second from an address of its own until
// told to stop; answers how many got no answer within 10 s.
function healthWatch(baseUrl) {
    let watching = true;
    let asked = 0;
    let unanswered = 0;
    const done = (async () => {
        while (watching) {
            asked += 1;
            const answer = await timedWithin(10_000, () => fromAddress(baseUrl, '127.0.0.3', 'GET', '/server/health'));
            if (answer.status === 0) unanswered += 1;
            await pause(1000);
        }
    })();
    return async () => {
        watching = false;
        await done;
        return { asked, unanswered };
    };
}

// The server's liveness (/server/ping on its own port, as its supervisor asks it) once a second
// until told to stop; answers the answers' times (an unanswered one counts its 10 s).
function pingWatch() {
    let watching = true;
    const times = [];
    const done = (async () => {
        while (watching) {
            const port = readFileSync(join(runDir, 'server-port'), 'utf8').trim();
            const answer = await timedWithin(10_000, () => fromAddress(`http://127.0.0.1:${port}`, '127.0.0.1', 'GET', '/server/ping'));
            times.push(answer.status === 0 ? 10_000 : answer.ms);
            await pause(1000);
        }
    })();
    return async () => {
        watching = false;
        await done;
        return times.sort((a, b) => a - b);
    };
}

// `n` shops of their own, each with an owner signed in; answers their tokens (and puts the shops'
// ids in `shops`).
async function benchShops(baseUrl, adminToken, n, shops = []) {
    const admin = (method, path, body) => call(baseUrl, adminToken, method, path, body).then((answer) => {
        if (answer.status !== 200) throw new Error(`${method} ${path}: ${answer.text.slice(0, 200)}`);
        return JSON.parse(answer.text).data;
    });
    const roles = JSON.parse(readFileSync(join(root, 'cloud', 'peer.json'), 'utf8')).roles;
    const run = randomUUID().slice(0, 6);
    const owners = [];
    for (let i = 1; i <= n; i += 1) {
        const shop = await admin('POST', '/items/Subscriptions', { business_name: `Toko Beban ${i}`, package: 'Pro', has_cloud_migration: false });
        shops.push(shop.id);
        await admin('POST', '/items/Branches', { subscription: shop.id, name: 'Cabang Utama', is_active: true });
        const password = randomUUID();
        const email = `pemilik-${run}@beban-${i}.brindo.example.com`;
        await admin('POST', '/users', { email, password, role: roles.owner, subscription: shop.id, status: 'active' });
        owners.push({ email, password });
    }
    const tokens = [];
    for (let i = 0; i < owners.length; i += 5) {
        tokens.push(...await Promise.all(owners.slice(i, i + 5).map(async ({ email, password }) => {
            for (let send = 1; send <= 10; send += 1) {
                const answer = await call(baseUrl, null, 'POST', '/auth/login', { email, password });
                if (answer.status === 200) return JSON.parse(answer.text).data.access_token;
                await pause(1000);
            }
            throw new Error(`sign-in of ${email} refused`);
        })));
    }
    return tokens;
}

// The stack's processes by part: the supervisor, the server, nginx's master and its workers.
function stackPids() {
    const pidIn = (name) => {
        try {
            return Number(readFileSync(join(runDir, name), 'utf8'));
        } catch {
            return null;
        }
    };
    const proxy = pidIn('proxy.pid');
    const workers = readdirSync('/proc').filter((entry) => /^[0-9]+$/.test(entry)).filter((entry) => {
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === proxy;
        } catch {
            return false;
        }
    }).map(Number);
    return { supervisor: [pidIn('supervisor.pid')], server: [pidIn('server.pid')], nginx: [proxy, ...workers] };
}

async function doorBursts(baseUrl, credentials, { server, reader }, engine) {
    const account = credentials.tenants.other.users.owner;
    const results = [];

    if (runs('idle')) {
        // Nothing sent: what the stack costs at rest, over a minute.
        const pids = stackPids();
        const before = Object.fromEntries(Object.entries(pids).map(([part, ids]) => [part, ticksOf(ids)]));
        await pause(IDLE_MS);
        const share = (part) => (100 * (ticksOf(pids[part]) - before[part])) / (IDLE_MS / 10); // 100 ticks a second
        const parts = Object.keys(pids).map((part) => `${part} ${share(part).toFixed(2)} %`).join(', ');
        const all = Object.keys(pids).reduce((sum, part) => sum + share(part), 0);
        console.log(`${engine}: idle stack over ${IDLE_MS / 1000} s: ${all.toFixed(2)} % of a core (${parts})`);
    }

    if (runs('forged')) {
        // The realtime path, where a named address was once taken for the caller's, and every
        // other path of the entrance (the sign-in family's floods are the sign-in bursts'), each
        // request naming the other shop's address as its own: nine in ten on the realtime path,
        // the tenth on the others in turn.
        const others = [['GET', '/items/Customers?limit=1'], ['GET', '/server/ping'], ['POST', '/api/public/self-order'],
            ['GET', '/files'], ['GET', '/utils/import/Customers']];
        const paths = Array.from({ length: 10 * others.length }, (_, i) =>
            (i % 10 === 9 ? others[(i - 9) / 10] : ['GET', '/websocket']));
        const from = addresses('127.0.14', 10);
        let answers = [];
        let sent = 0;
        const burst = await duringShopBurst(baseUrl, reader, account, [async () => {
            answers = await keptGoing(FORGERS, FORGED_MS, () => {
                const [method, path] = paths[sent % paths.length];
                sent += 1;
                return forgedFrom(baseUrl, from[sent % from.length], OTHER_SHOP_ADDRESS, method, path);
            });
            return { status: 200 };
        }]);
        results.push({
            label: 'forged forwarding headers',
            name: `${FORGERS} senders for ${FORGED_MS / 1000} s from ${from.length} addresses, nine in ten requests on the ` +
                `realtime path, the tenth on ${others.length} others, ` +
                `each naming the other shop's address in X-Forwarded-For, X-Real-IP and Forwarded (${answers.length} ` +
                `sent, ${countOf(answers, 429)} answered 429); the other shop's requests answered 429: ` +
                `${[...burst.during, ...burst.signIns, ...burst.writes].filter((a) => a.status === 429).length}`,
            burst,
        });
    }

    if (runs('crowd')) {
        const errorLog = join(runDir, 'proxy', 'error.log');
        const notEnough = () => linesOf(errorLog).filter((line) => line.includes('worker_connections are not enough')).length;
        const before = notEnough();
        const counts = { held: 0, refused: 0, cut: 0 };
        let stopHealth = null;
        const crowd = async () => {
            stopHealth = healthWatch(baseUrl);
            const until = performance.now() + CROWD_MS;
            await Promise.all(addresses('127.0.13', CROWD_ADDRESSES).flatMap((address) =>
                Array.from({ length: CROWD_PER_ADDRESS }, async () => {
                    // Opened again as soon as it is closed or refused.
                    while (performance.now() < until) counts[await unsignedSocket(baseUrl, address, until)] += 1;
                })));
            return { status: 200 };
        };
        const burst = await duringShopBurst(baseUrl, reader, account, [crowd]);
        const health = await stopHealth();
        results.push({
            label: 'crowd of unsigned sockets',
            name: `${CROWD_PER_ADDRESS} unsigned sockets from each of ${CROWD_ADDRESSES} addresses, opened again when ` +
                `closed, for ${CROWD_MS / 1000} s (${counts.held} upgraded, ${counts.refused} refused, ${counts.cut} cut ` +
                `unanswered; the proxy logged "worker_connections are not enough" ${notEnough() - before} times; ` +
                `${health.unanswered} of ${health.asked} health checks unanswered within 10 s)`,
            burst,
        });
    }

    if (runs('overload')) {
        const tokens = await benchShops(baseUrl, server, SHOPS);
        const restartsBefore = linesOf(join(runDir, 'restarts')).length;
        const pidBefore = serverPid();
        let load = null;
        const stopPings = pingWatch();
        const burst = await duringShopBurst(baseUrl, reader, account, [async () => {
            load = await new Promise((resolve, reject) => {
                const child = fork(fileURLToPath(import.meta.url), ['--shops', baseUrl], {
                    env: { ...process.env, BRINDO_BENCH_TOKENS: JSON.stringify(tokens) },
                });
                child.once('message', resolve);
                child.once('error', reject);
            });
            return { status: 200 };
        }]);
        const pings = await stopPings();
        const restarts = linesOf(join(runDir, 'restarts')).slice(restartsBefore);
        const { statuses, done } = load;
        const of = (...codes) => codes.reduce((n, code) => n + (statuses[code] ?? 0), 0);
        const other = Object.entries(statuses).filter(([code]) => !['200', '429', '503', '0', '502', '504'].includes(code));
        results.push({
            label: 'overload',
            name: `${SHOPS} shops' owners reading and selling with no pause for ${OVERLOAD_MS / 1000} s (${done} answered, ` +
                `${(done / (OVERLOAD_MS / 1000)).toFixed(0)} a second: ${of('200')} done, ${of('429', '503')} refused 429/503, ` +
                `${of('0', '502', '504')} lost${other.length ? `, ${other.map(([c, n]) => `${n} answered ${c}`).join(', ')}` : ''}); ` +
                `/server/ping on its own port answered in ${quantile(pings, 0.5).toFixed(0)} ms median, ${pings[pings.length - 1].toFixed(0)} ms ` +
                `at most; the server restarted ${restarts.length} times${restarts.length ? ` (${restarts.join('; ')})` : ''}` +
                `${serverPid() === pidBefore ? '' : ', its process replaced'}`,
            burst,
        });
    }
    return results;
}

// The bursts of many sign-ins at the door (see the top of this file: door, first, tills);
// answers their results.
const DOOR_ADDRESSES = 50;
const DOOR_SENDERS = 4; // each address's, each sending its next as soon as the last is answered
const DOOR_MS = 20_000;
const FIRSTS = 25;
const FIRST_SENDS = 7; // the first and six more, each after the Retry-After asked
const TILLS = 20;
const TILL_WAIT_MS = 30_000; // as the application does: sent again after each Retry-After, for up to 30 s
const TILL_READS = 10;

// `n` accounts of a new shop of their own, staff of its one branch; answers {email, password}s.
async function newShopUsers(baseUrl, adminToken, n, name) {
    const admin = (method, path, body) => call(baseUrl, adminToken, method, path, body).then((answer) => {
        if (answer.status !== 200) throw new Error(`${method} ${path}: ${answer.text.slice(0, 200)}`);
        return JSON.parse(answer.text).data;
    });
    const roles = JSON.parse(readFileSync(join(root, 'cloud', 'peer.json'), 'utf8')).roles;
    const run = randomUUID().slice(0, 6);
    const shop = await admin('POST', '/items/Subscriptions', { business_name: name, package: 'Pro', has_cloud_migration: false });
    const branch = await admin('POST', '/items/Branches', { subscription: shop.id, name: 'Cabang Utama', is_active: true });
    const users = [];
    for (let i = 1; i <= n; i += 1) {
        const password = randomUUID();
        const email = `kasir-${i}-${run}@${name.toLowerCase().replace(/[^a-z]+/g, '-')}.brindo.example.com`;
        const user = await admin('POST', '/users', { email, password, role: roles.kasir, subscription: shop.id, status: 'active' });
        await admin('POST', '/items/branch_access', { subscription: shop.id, user: user.id, branch: branch.id });
        users.push({ email, password });
    }
    return users;
}

// A sign-in as the application sends it from `address`: answered 429, sent again after the
// Retry-After asked (a second when none) while `sends` allow and the next send would start within
// `withinMs`; answers its time, status, sends and token.
async function patientSignIn(baseUrl, address, { email, password }, { sends = Infinity, withinMs = Infinity } = {}) {
    const startedAt = performance.now();
    let answer;
    let sent = 0;
    for (;;) {
        sent += 1;
        answer = await callFrom(address, baseUrl, null, 'POST', '/auth/login', { email, password })
            .catch(() => ({ status: 0, text: '' }));
        if (answer.status !== 429 || sent >= sends) break;
        const wait = 1000 * (Number(answer.retryAfter) || 1);
        if (performance.now() + wait - startedAt > withinMs) break;
        await pause(wait);
    }
    let token = null;
    try {
        token = JSON.parse(answer.text).data.access_token;
    } catch {
        // refused
    }
    return { ms: performance.now() - startedAt, status: answer.status, sends: sent, token };
}

const msList = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length ? `${(quantile(sorted, 0.5) / 1000).toFixed(1)} s median, ${(sorted[sorted.length - 1] / 1000).toFixed(1)} s at most` : 'none';
};
const statusesOf = (answers) => {
    const counts = {};
    for (const { status } of answers) counts[status] = (counts[status] ?? 0) + 1;
    return Object.entries(counts).map(([status, n]) => `${n} × ${status}`).join(', ');
};

async function crowdBursts(baseUrl, credentials, { server, reader }) {
    const account = credentials.tenants.other.users.owner;
    const results = [];
    // Her till signed in from her shop's address before.
    await patientSignIn(baseUrl, OTHER_SHOP_ADDRESS, account, { sends: 10 });
    const floods = [
        ['door: unknown e-mails', 'sign-ins of unknown e-mails', (i) => ['/auth/login', { email: `tak-dikenal-${i}@pintu.brindo.example.com`, password: 'salah' }]],
        ['door: wrong passwords', 'wrong passwords for her own e-mail', (i) => ['/auth/login', { email: account.email, password: `salah-${i}` }]],
        ['door: reset requests', 'password reset requests of unknown e-mails', (i) => ['/auth/password/request', { email: `tak-dikenal-${i}@pintu.brindo.example.com` }]],
    ];
    let freshAddress = 0;
    for (const [label, what, request] of floods) {
        if (!runs(label)) continue;
        const sent = [];
        const flood = async () => {
            const until = performance.now() + DOOR_MS;
            await Promise.all(Array.from({ length: DOOR_ADDRESSES * DOOR_SENDERS }, async (_, k) => {
                const address = `127.0.19.${1 + (k % DOOR_ADDRESSES)}`;
                for (let i = k; performance.now() < until; i += DOOR_ADDRESSES * DOOR_SENDERS) {
                    const [path, body] = request(i);
                    sent.push(await fromAddress(baseUrl, address, 'POST', path, body));
                }
            }));
            return { status: 200 };
        };
        const stopWatching = measuringProcess('--door-watch', baseUrl, {
            BRINDO_BENCH_ACCOUNT: JSON.stringify([account.email, account.password]),
            BRINDO_BENCH_FROM: OTHER_SHOP_ADDRESS,
            BRINDO_BENCH_FRESH: `127.0.${30 + freshAddress++}`,
        });
        const burst = await duringShopBurst(baseUrl, reader, account, [flood]);
        const watched = await stopWatching();
        const refreshes = watched.filter((w) => w.kind === 'refresh');
        const fresh = watched.filter((w) => w.kind === 'new address');
        const known = burst.signIns;
        results.push({
            label,
            name: `${DOOR_SENDERS} senders from each of ${DOOR_ADDRESSES} addresses, ${what}, kept going for ` +
                `${DOOR_MS / 1000} s (${sent.length} sent: ${statusesOf(sent)}); the other shop's owner on her ` +
                `known till signed in in ${msList(known.map((k) => k.ms))} (${statusesOf(known)}), refreshed in ` +
                `${msList(refreshes.map((r) => r.ms))} (${statusesOf(refreshes)}), and from a new address signed in in ` +
                `${msList(fresh.map((f) => f.ms))} (${statusesOf(fresh)}, at most ${Math.max(0, ...fresh.map((f) => f.sends))} sends)`,
            burst,
        });
    }

    if (runs('first')) {
        const users = await newShopUsers(baseUrl, server, FIRSTS, 'Toko Rantai');
        let answers = [];
        const firsts = async () => {
            answers = await Promise.all(users.map((user) => patientSignIn(baseUrl, '127.0.21.1', user, { sends: FIRST_SENDS })));
            return { status: 200 };
        };
        const burst = await duringShopBurst(baseUrl, reader, account, [firsts]);
        const signedIn = answers.filter((a) => a.status === 200);
        results.push({
            label: 'first sign-ins',
            name: `${FIRSTS} accounts signing in for the first time at once from one address, each sent again after its ` +
                `Retry-After up to ${FIRST_SENDS - 1} times: ${signedIn.length} of ${FIRSTS} signed in, in ` +
                `${msList(signedIn.map((a) => a.ms))}, ${Math.max(...answers.map((a) => a.sends))} sends at most ` +
                `(last answers: ${statusesOf(answers)})`,
            burst,
        });
    }

    if (runs('tills')) {
        const users = await newShopUsers(baseUrl, server, TILLS, 'Toko Dua Puluh Kasir');
        for (const round of ['first', 'again']) {
            let tills = [];
            const open = async () => {
                tills = await Promise.all(users.map(async (user) => {
                    const signedIn = await patientSignIn(baseUrl, '127.0.22.1', user, { withinMs: TILL_WAIT_MS });
                    const after = [];
                    if (signedIn.token) {
                        // Then the till reads as it opens, on the connection it keeps.
                        for (let r = 0; r < TILL_READS; r += 1) {
                            after.push(await callFrom('127.0.22.1', baseUrl, signedIn.token, 'GET',
                                r % 2 ? '/users/me?fields=id' : '/items/Customers?limit=20&fields=id,name').catch(() => ({ status: 0 })));
                        }
                    }
                    return { ...signedIn, after };
                }));
                return { status: 200 };
            };
            const burst = await duringShopBurst(baseUrl, reader, account, [open]);
            const signedIn = tills.filter((t) => t.status === 200);
            const all = tills.flatMap((t) => [t, ...t.after]);
            results.push({
                label: `tills (${round})`,
                name: `${TILLS} tills of one shop behind one address signing in at once (${round === 'first' ? 'for the first time' : 'again'}), ` +
                    `each sent again after its Retry-After for up to ${TILL_WAIT_MS / 1000} s, then ${TILL_READS} reads each: ` +
                    `${signedIn.length} of ${TILLS} signed in, in ${msList(signedIn.map((t) => t.ms))}, ` +
                    `${Math.max(...tills.map((t) => t.sends))} sends at most; every answer: ${statusesOf(all)}`,
                burst,
            });
            await pause(3000);
        }
    }
    return results;
}

// The other tenant's owner's writes, at most five a second, in a process of its own from `from`,
// until told to stop; answers their times.
function writerProcess(baseUrl, token, from) {
    return measuringProcess('--writer', baseUrl, {
        BRINDO_BENCH_TOKEN: token, BRINDO_BENCH_FROM: from, BRINDO_BENCH_WRITE_EVERY_MS: '200',
    });
}

// A process lost under load (BRINDO_BENCH_BURSTS name: kill): the server on PostgreSQL as
// KILL_PROCESSES processes, KILL_SHOPS shops of their own, each with its till's realtime socket
// (subscribed to its orders, opened again through the proxy 2 s after it is lost, as the
// application's) and its owner reading and selling at a shop's pace (a request a second, every
// fifth a sale) for KILL_MS; KILL_AT_MS in, one process is killed (SIGKILL). It counts the
// answers (done, refused 429/503, lost: none, 502 or 504; reads and sales apart), how long the
// process took to answer again, and the tills whose socket was lost and how soon each was
// subscribed again through another process.
const KILL_PROCESSES = 4;
const KILL_SHOPS = 50;
const KILL_MS = 60_000;
const KILL_AT_MS = 20_000;

// A till's socket from `from`, subscribed to its shop's orders and opened again 2 s after it is
// lost; answers its record: when it lost a socket and when it was subscribed again.
async function benchTill(baseUrl, token, shop, from) {
    const { default: WebSocket } = await import(
        pathToFileURL(join(root, 'cloud', 'node_modules', 'ws', 'wrapper.mjs')).href);
    const till = { subscribed: 0, lost: [], again: [], stopped: false, socket: null };
    const open = () => {
        const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`, { localAddress: from });
        till.socket = socket;
        let held = false;
        socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: token })));
        socket.on('error', () => {});
        socket.on('close', () => {
            if (till.stopped) return;
            if (held) till.lost.push(performance.now());
            setTimeout(() => !till.stopped && open(), 2000);
        });
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'auth' && message.status === 'ok') {
                const query = { filter: { subscription: { _eq: shop } }, fields: ['id'], limit: 1 };
                socket.send(JSON.stringify({ type: 'subscribe', collection: 'Orders', uid: 'Orders', query }));
            } else if (message.type === 'ping') {
                socket.send(JSON.stringify({ type: 'pong' }));
            } else if (message.type === 'subscription' && message.event === 'init') {
                if (held) return;
                held = true;
                till.subscribed += 1;
                if (till.lost.length) till.again.push(performance.now());
            }
        });
    };
    open();
    const deadline = performance.now() + 60_000;
    while (!till.subscribed && performance.now() < deadline) await pause(50);
    return till;
}

// The connections each of the ports holds open, from /proc/net/tcp.
function connectionsOf(ports) {
    const held = ports.map(() => 0);
    for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
        const fields = line.trim().split(/\s+/);
        if (fields.length < 4 || fields[3] !== '01') continue;
        const at = ports.indexOf(parseInt(fields[1].split(':')[1], 16));
        if (at >= 0) held[at] += 1;
    }
    return held;
}

async function processLoss() {
    cloudPeer('start', 'test', '--db', 'postgres', '--processes', String(KILL_PROCESSES));
    try {
        const baseUrl = cloudPeer('url', 'test');
        const credentials = JSON.parse(readFileSync(join(runDir, 'credentials.json'), 'utf8'));
        const server = await signIn(baseUrl, credentials.admin);
        const shops = [];
        const tokens = await benchShops(baseUrl, server, KILL_SHOPS, shops);
        const tills = [];
        for (let s = 0; s < tokens.length; s += 10) {
            tills.push(...await Promise.all(tokens.slice(s, s + 10).map((token, i) =>
                benchTill(baseUrl, token, shops[s + i], `127.0.16.${s + i + 1}`))));
        }
        const victim = 2;
        const pidFile = join(runDir, `server-${victim}.pid`);
        const port = readFileSync(join(runDir, 'server-ports'), 'utf8').trim().split('\n')[victim - 1];
        const load = new Promise((resolve, reject) => {
            const child = fork(fileURLToPath(import.meta.url), ['--shops', baseUrl], {
                env: {
                    ...process.env, BRINDO_BENCH_TOKENS: JSON.stringify(tokens), BRINDO_BENCH_PACE_MS: '1000',
                    BRINDO_BENCH_SALE_EVERY: '5', BRINDO_BENCH_SHOPS_MS: String(KILL_MS),
                },
            });
            child.once('message', resolve);
            child.once('error', reject);
        });
        await pause(KILL_AT_MS);
        const held = connectionsOf(readFileSync(join(runDir, 'server-ports'), 'utf8').trim().split('\n').map(Number));
        const killed = Number(readFileSync(pidFile, 'utf8'));
        process.kill(killed, 'SIGKILL');
        const killedAt = performance.now();
        let restartMs = null;
        while (performance.now() - killedAt < 120_000) {
            let pid = null;
            try {
                pid = Number(readFileSync(pidFile, 'utf8'));
            } catch {
                // between two runs
            }
            if (pid && pid !== killed) {
                const health = await timedWithin(2000, () => fromAddress(`http://127.0.0.1:${port}`, '127.0.0.1', 'GET', '/server/health'));
                if (health.status === 200) {
                    restartMs = performance.now() - killedAt;
                    break;
                }
            }
            await pause(200);
        }
        const { statuses, kinds, done } = await load;
        await pause(3000);
        for (const till of tills) {
            till.stopped = true;
            till.socket?.terminate();
        }
        const of = (counts, ...codes) => codes.reduce((n, code) => n + (counts[code] ?? 0), 0);
        const lostTills = tills.filter((till) => till.lost.some((at) => at >= killedAt));
        const moved = lostTills.filter((till) => till.again.some((at) => at >= killedAt));
        const moveMs = moved.map((till) => till.again.find((at) => at >= killedAt) - till.lost.find((at) => at >= killedAt))
            .sort((a, b) => a - b);
        const kindLine = (name) => `${name}s ${of(kinds[name], '200')} done, ${of(kinds[name], '429', '503')} refused, ` +
            `${of(kinds[name], '502')} answered 502, ${of(kinds[name], '0', '504')} unanswered`;
        console.log(`postgres, ${KILL_PROCESSES} processes: ${KILL_SHOPS} shops at a request a second each (every fifth a ` +
            `sale) for ${KILL_MS / 1000} s, process ${victim} killed (SIGKILL) ${KILL_AT_MS / 1000} s in: ${done} answered ` +
            `(${kindLine('read')}; ${kindLine('sale')}; other: ${JSON.stringify(Object.fromEntries(Object.entries(statuses)
                .filter(([code]) => !['200', '429', '503', '502', '0', '504'].includes(code))))}); the process answered again ` +
            `${restartMs === null ? 'not within 2 minutes' : `${(restartMs / 1000).toFixed(1)} s after the kill`}; ` +
            `the processes held ${held.join(', ')} connections (sockets and requests) just before; ` +
            `${lostTills.length} of ${tills.length} tills lost their socket, ${moved.length} subscribed again through ` +
            `another process${moveMs.length ? ` ${(quantile(moveMs, 0.5) / 1000).toFixed(1)} s median, ` +
            `${(moveMs[moveMs.length - 1] / 1000).toFixed(1)} s at most after the loss` : ''}`);
    } finally {
        cloudPeer('stop', 'test');
    }
}

const BIG_SHOP_CUSTOMERS = 50_000;
const BIG_SHOP_CUSTOMER = 'Pelanggan Toko Raksasa';
// The application's limits on one answer (its HTTP client): the longest silence, the whole
// exchange and the largest body.
const APP_SILENCE_MS = 20_000;
const APP_EXCHANGE_MS = 120_000;
const APP_BODY_BYTES = 32 * 1024 * 1024;

// One GET as `token`, read as it comes: its status, time, the wait for its first bytes and the
// longest silence after them, its size and its text.
function streamedGet(baseUrl, token, path) {
    return new Promise((resolve) => {
        const startedAt = performance.now();
        const request = http.get(new URL(path, baseUrl), { headers: { Authorization: `Bearer ${token}` }, agent: false },
            (response) => {
                const chunks = [];
                let firstMs = null;
                let last = performance.now();
                let longestGapMs = 0;
                response.on('data', (chunk) => {
                    const now = performance.now();
                    if (firstMs === null) firstMs = now - startedAt;
                    else longestGapMs = Math.max(longestGapMs, now - last);
                    last = now;
                    chunks.push(chunk);
                });
                response.on('end', () => {
                    const body = Buffer.concat(chunks);
                    resolve({ status: response.statusCode, ms: performance.now() - startedAt, firstMs, longestGapMs,
                        bytes: body.length, text: body.toString() });
                });
                response.on('error', () => resolve({ status: 0, ms: performance.now() - startedAt, text: 'cut' }));
            });
        request.on('error', () => resolve({ status: 0, ms: performance.now() - startedAt, text: 'connection failed' }));
    });
}

// The bursts of a shop of 50,000 customers (see the top of this file), each beside another
// shop's reads, sign-ins and writes from processes and an address of their own; answers their
// results.
async function bigShopBursts(baseUrl, credentials, reader, wanted) {
    const shop = credentials.tenants.bigShop;
    const db = serverDatabase(join(root, 'cloud', '.run', 'test'));
    try {
        await seedCustomers(db, shop.subscription, BIG_SHOP_CUSTOMERS, BIG_SHOP_CUSTOMER);
    } finally {
        await db.destroy();
    }
    const cashier = await signIn(baseUrl, shop.users.kasir);
    const owner = await signIn(baseUrl, shop.users.owner);
    const account = credentials.tenants.other.users.owner;
    const filter = (...more) => encodeURIComponent(JSON.stringify({ _and: [{ subscription: { _eq: shop.subscription } }, ...more] }));
    const named = filter({ name: { _eq: BIG_SHOP_CUSTOMER } });
    const reads = {
        full: `/items/Customers?filter=${named}&fields=*&sort=date_updated&limit=-1`,
        counts: `/items/Customers?filter=${named}&aggregate[count]=id&groupBy[]=phone&limit=-1`,
        searches: `/items/Customers?filter=${filter({ is_deleted: { _neq: true } },
            { _or: [{ name: { _icontains: 'tidak ada' } }, { phone: { _icontains: 'tidak ada' } }] })}&fields=*&limit=50`,
    };
    // The application's mirror of the collection: its fields, every row, oldest change first.
    const mirror = `/items/Customers?filter=${filter()}&fields=id,local_id,name,phone,is_deleted,date_created,` +
        'date_updated&sort=date_updated&limit=-1';
    const rowsOf = (answer) => (answer.status === 200 ? JSON.parse(answer.text).data.length : 0);
    const sent = async (token, path) => {
        const answer = await streamedGet(baseUrl, token, path);
        return { ...answer, rows: rowsOf(answer), text: answer.text.slice(0, 200) };
    };
    const writesAlone = [];
    for (let i = 0; i < 20; i += 1) {
        const startedAt = performance.now();
        await callFrom(OTHER_SHOP_ADDRESS, baseUrl, reader, 'POST', '/items/Customers', { name: 'Pelanggan Lain' });
        writesAlone.push({ ms: performance.now() - startedAt });
    }
    const beside = async (requests) => {
        const stopWriting = writerProcess(baseUrl, reader, OTHER_SHOP_ADDRESS);
        const burst = await duringSignedBurst(baseUrl, reader, account, requests);
        burst.writes = await stopWriting();
        burst.writesAlone = writesAlone;
        return burst;
    };
    const median = (answers) => quantile(answers.map((a) => a.ms).sort((a, b) => a - b), 0.5) ?? 0;
    const told = (answers, kind) => {
        const ok = answers.filter((a) => a.status === 200);
        return `${ok.length} ${kind} (${answers.length - ok.length} refused), each ${median(ok).toFixed(0)} ms median`;
    };
    const results = [];
    for (const kind of ['full', 'counts', 'searches']) {
        if (!wanted.includes(`big-${kind}`)) continue;
        let answers = [];
        const burst = await beside([async () => {
            answers = await keptGoing(AT_ONCE, FLOOD_MS, () => sent(cashier, reads[kind]));
            return { status: 200 };
        }]);
        const whole = kind !== 'full' || answers.every((a) => a.rows === BIG_SHOP_CUSTOMERS);
        results.push({
            label: `big-${kind}`,
            name: `the cashier's ${kind === 'full' ? 'full reads' : kind === 'counts' ? 'counts of 50,000 groups' : 'searches'}` +
                ` of ${BIG_SHOP_CUSTOMERS} customers, ${AT_ONCE} at once for ${FLOOD_MS / 1000} s: ` +
                `${told(answers, 'answered')}${whole ? '' : ', SOME SHORT'}`,
            burst,
        });
    }
    if (wanted.includes('big-mixed')) {
        let answers = [];
        const burst = await beside([async () => {
            answers = await Promise.all(['full', 'counts', 'searches'].flatMap((kind) =>
                Array.from({ length: AT_ONCE }, () => sent(cashier, reads[kind]))));
            return { status: 200 };
        }]);
        const short = answers.slice(0, AT_ONCE).some((a) => a.rows !== BIG_SHOP_CUSTOMERS);
        results.push({
            label: 'big-mixed',
            name: `the cashier's ${AT_ONCE} full reads, ${AT_ONCE} counts of 50,000 groups and ${AT_ONCE} searches ` +
                `of ${BIG_SHOP_CUSTOMERS} customers at once: ${told(answers, 'answered')}${short ? ', SOME SHORT' : ''}, ` +
                `the last after ${(Math.max(...answers.map((a) => a.ms)) / 1000).toFixed(1)} s`,
            burst,
        });
    }
    if (wanted.includes('big-owner')) {
        let own = null;
        let mirrored = null;
        const burst = await beside([async () => {
            own = await sent(owner, reads.full);
            mirrored = await sent(owner, mirror);
            return { status: 200 };
        }]);
        const fits = (a) => a.status === 200 && a.ms < APP_EXCHANGE_MS && a.bytes <= APP_BODY_BYTES &&
            a.firstMs < APP_SILENCE_MS && a.longestGapMs < APP_SILENCE_MS;
        const words = (a) => `${a.rows} rows, ${(a.bytes / 1e6).toFixed(1)} MB in ${(a.ms / 1000).toFixed(1)} s ` +
            `(first bytes after ${a.firstMs?.toFixed(0)} ms, at most ${a.longestGapMs?.toFixed(0)} ms of silence)`;
        results.push({
            label: 'big-owner',
            name: `the owner's full read: ${words(own)}; the application's mirror of the collection: ` +
                `${words(mirrored)}, ${fits(mirrored) && mirrored.rows >= BIG_SHOP_CUSTOMERS ? 'within' : 'NOT within'} ` +
                'its client\'s limits',
            burst,
        });
    }
    return results;
}

const PASSWORD_MS = 15_000;
const RESETS = 2000;

// Password changes and reset requests (see the top of this file), each beside another shop's
// reads, sign-ins and writes from processes and an address of their own; answers their results.
async function passwordBursts(baseUrl, credentials, reader) {
    const account = credentials.tenants.other.users.owner;
    const staff = credentials.tenants.demo.users;
    const results = [];
    const told = (answers) => {
        const ok = countOf(answers, 200) + countOf(answers, 204);
        const ms = answers.map((a) => a.ms).sort((a, b) => a - b);
        return `${ok} done, ${countOf(answers, 429)} answered 429, ` +
            `${answers.length - ok - countOf(answers, 429)} otherwise; each ${quantile(ms, 0.5)?.toFixed(0)} ms median, ` +
            `${ms.at(-1)?.toFixed(0)} ms at most`;
    };
    const changes = async (roles) => {
        const users = await Promise.all(roles.map(async (role) => ({ ...staff[role], token: await signIn(baseUrl, staff[role]) })));
        let answers = [];
        const burst = await duringShopBurst(baseUrl, reader, account, [async () => {
            answers = (await Promise.all(users.map((user) => keptGoing(AT_ONCE, PASSWORD_MS, async () => {
                const startedAt = performance.now();
                const answer = await call(baseUrl, user.token, 'PATCH', '/users/me', { password: user.password })
                    .catch(() => ({ status: 0, text: 'failed' }));
                return { ...answer, ms: performance.now() - startedAt };
            })))).flat();
            return { status: 200 };
        }]);
        return { answers, burst };
    };
    if (runs('password changes by a cashier')) {
        const { answers, burst } = await changes(['kasir']);
        results.push({
            label: 'password changes by a cashier',
            name: `the cashier's own password change, ${AT_ONCE} at once for ${PASSWORD_MS / 1000} s: ${told(answers)}`,
            burst,
        });
    }
    if (runs('password changes by three users')) {
        const { answers, burst } = await changes(['owner', 'admin', 'kasir']);
        results.push({
            label: 'password changes by three users',
            name: `one shop's owner, admin and cashier each changing her own password, ${AT_ONCE} at once for ` +
                `${PASSWORD_MS / 1000} s: ${told(answers)}`,
            burst,
        });
    }
    const emails = Object.values(staff).map((user) => user.email);
    const mails = () => linesOf(join(runDir, 'mails.log')).length;
    for (const [label, from] of [['resets from one address', ['127.0.16.1']],
        ['resets from twenty addresses', addresses('127.0.17', 20)]]) {
        if (!runs(label)) continue;
        const mailsBefore = mails();
        const requests = Array.from({ length: RESETS }, (_, i) => async () => {
            const startedAt = performance.now();
            const answer = await fromAddress(baseUrl, from[i % from.length], 'POST', '/auth/password/request',
                { email: emails[i % emails.length] });
            return { ...answer, ms: performance.now() - startedAt };
        });
        const burst = await duringShopBurst(baseUrl, reader, account, requests, [200, 204, 429]);
        await pause(2000); // the mails of the last ones on their way
        results.push({
            label,
            name: `${RESETS} reset requests at once naming ${emails.length} real accounts from ${from.length} ` +
                `address${from.length > 1 ? 'es' : ''}: ${told(burst.answers)}; ${mails() - mailsBefore} mails handed over`,
            burst,
        });
    }
    return results;
}

// The server's descriptors once a burst has passed: waits (up to 30 s) until they are back within
// a few of `idle`; answers the count and how long that took.
async function descriptorsAfter(idle) {
    const startedAt = performance.now();
    let count = serverDescriptors();
    while (count > idle + 5 && performance.now() - startedAt < 30_000) {
        await pause(250);
        count = serverDescriptors();
    }
    return `${count} ${(performance.now() - startedAt) / 1000 < 30 ? 'within' : 'still after'} ` +
        `${((performance.now() - startedAt) / 1000).toFixed(1)} s`;
}

// The other tenant's owner's two sign-ins during a burst: from her own address (127.0.0.1, where
// the bench signed her in before) and from one she never used. Answers a request of the burst
// that records them, and a function that words them.
function ownerSignIns(baseUrl, owner, newAddress) {
    const signIns = {};
    const send = async () => {
        await pause(200); // once the burst is on its way
        [signIns.own, signIns.fresh] = await Promise.all([
            signInProcess(baseUrl, '127.0.0.1', owner),
            signInProcess(baseUrl, newAddress, owner),
        ]);
        return { status: 'sign-in' };
    };
    const said = ({ ms, status, sends }) => `${ms.toFixed(0)} ms (${status}${sends > 1 ? `, ${sends} sends` : ''})`;
    return { send, words: () => `another shop's owner signed in in ${said(signIns.own)} from her own ` +
        `address, ${said(signIns.fresh)} from a new one` };
}

const outcome = ({ ms, failed, peakMb, peakFds, fdsAfter }) =>
    `took ${(ms / 1000).toFixed(1)} s, server at most ${peakMb.toFixed(0)} MB` +
    (fdsAfter ? `, ${peakFds} descriptors at most, ${fdsAfter}` : '') +
    (failed.length ? `; ${failed.length} answered ${failed[0].status} ${failed[0].text.slice(0, 200)}` : '');

const customers = (n, name) => Array.from({ length: n }, () => ({ name }));

// The owner creates CHANGES_A_SECOND customers a second for FLOOD_MS, each news to every
// subscription to customers; answers the first failed create, or {status: 200}.
async function ownersChanges(baseUrl, owner) {
    const answers = [];
    for (let i = 0; i < (FLOOD_MS / 1000) * CHANGES_A_SECOND; i += 1) {
        const next = performance.now() + 1000 / CHANGES_A_SECOND;
        answers.push(call(baseUrl, owner, 'POST', '/items/Customers', { name: 'Pelanggan Berita' }));
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - performance.now())));
    }
    return (await Promise.all(answers)).find((a) => a.status !== 200) ?? { status: 200 };
}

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
        const idleFds = serverDescriptors();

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
            if (!runs(name)) continue;
            const refused = await send(over);
            const cap = refused.status === 400
                ? `${over} refused`
                : `no cap: ${over} answered ${refused.status}`;
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: REQUESTS }, () => () => send(size)));
            results.push({ label: name, name: `${name} burst of ${REQUESTS} × ${size} rows (${cap})`, burst });
        }

        if (runs('single-row')) {
            // Each of FLOOD_AT_ONCE senders sends its next create as soon as the last is answered.
            const until = performance.now() + FLOOD_MS;
            const sender = async () => {
                const answers = [];
                while (performance.now() < until) {
                    answers.push(await call(baseUrl, cashier, 'POST', '/items/Customers',
                        { name: 'Pelanggan Serbu' }));
                }
                return answers;
            };
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: FLOOD_AT_ONCE }, () => sender));
            // A sender past her bound is answered 429 and sends again at once, as a hostile one would.
            const sent = burst.answers.flat();
            burst.failed = sent.filter((a) => a.status !== 200 && a.status !== 429);
            const past = sent.filter((a) => a.status === 429).length;
            results.push({
                label: 'single-row creates',
                name: `${FLOOD_AT_ONCE} single-row creates at once for ${FLOOD_MS / 1000} s ` +
                    `(${sent.length - past} written, ${past} answered 429)`,
                burst,
            });
        }

        if (runs('subscriptions')) {
            const { default: WebSocket } = await import(
                pathToFileURL(join(root, 'cloud', 'node_modules', 'ws', 'wrapper.mjs')).href);
            const tenant = credentials.tenants.demo.subscription;
            // A socket signed in as the cashier; null when the server does not keep it open.
            const openSocket = () => new Promise((resolve) => {
                const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
                const counts = { init: 0, refused: 0, news: 0 };
                let settled = false;
                const settle = (value) => {
                    if (!settled) resolve(value);
                    settled = true;
                };
                socket.on('error', () => settle(null));
                socket.on('close', () => settle(null));
                socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: cashier })));
                socket.on('message', (data) => {
                    const message = JSON.parse(String(data));
                    if (message.type === 'ping') socket.send(JSON.stringify({ type: 'pong' }));
                    else if (message.type === 'pong') settle({ socket, counts });
                    else if (message.status === 'error') {
                        counts.refused += 1;
                        settle(null);
                    } else if (message.event === 'init') counts.init += 1;
                    else if (message.type === 'subscription') counts.news += 1;
                    if (message.type === 'auth' && message.status === 'ok')
                        socket.send(JSON.stringify({ type: 'ping' }));
                });
            });
            const opened = await Promise.all(Array.from({ length: SOCKETS }, openSocket));
            const sockets = opened.filter(Boolean);
            const each = Math.ceil(SUBSCRIPTIONS / sockets.length);
            const subscribeAll = ({ socket }, s) => async () => {
                for (let i = 0; i < each; i += 1) {
                    if (i > 0 && i % SUBSCRIPTIONS_A_SECOND === 0)
                        await new Promise((resolve) => setTimeout(resolve, 1000));
                    socket.send(JSON.stringify({
                        type: 'subscribe',
                        collection: 'Customers',
                        uid: `Customers-${s}-${i}`,
                        query: { filter: { subscription: { _eq: tenant } }, fields: ['id'], limit: 1 },
                    }));
                }
                return { status: 200 };
            };
            const burst = await duringBurst(baseUrl, reader,
                [...sockets.map((socket, s) => subscribeAll(socket, s)), () => ownersChanges(baseUrl, owner)]);
            const counts = sockets.map((s) => s.counts);
            const sum = (key) => counts.reduce((n, c) => n + c[key], 0);
            for (const { socket } of sockets) socket.terminate();
            results.push({
                label: 'subscriptions',
                name: `${SUBSCRIPTIONS} subscriptions over ${sockets.length} of ${SOCKETS} sockets ` +
                    `(${sum('init')} taken, ${sum('refused')} refused) and ${CHANGES_A_SECOND} changes a ` +
                    `second for ${FLOOD_MS / 1000} s (${sum('news')} news heard)`,
                burst,
            });
        }

        if (runs('batches')) {
            const burst = await duringBurst(baseUrl, reader, Array.from({ length: BATCHES }, () => () =>
                call(baseUrl, owner, 'POST', '/items/Customers', customers(ROWS, 'Pelanggan Serbu'))));
            results.push({ label: 'batches', name: `${BATCHES} batches of ${ROWS} rows at once`, burst });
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
            const label = `${who}'s refused imports`;
            if (!runs(label)) continue;
            const burst = await duringBurst(baseUrl, reader,
                Array.from({ length: REQUESTS }, () => bigImport(token)), [status]);
            results.push({ label, name: `the ${who}'s ${REQUESTS} imports of 10 MB (all ${status})`, burst });
        }

        if (runs('registrations')) {
            const register = `/flows/trigger/${credentials.flows.deviceRegister}`;
            const device = () => ({ installation_id: randomUUID(), token: 'push', platform: 'windows' });
            // Up to her bound (a server kept running from an earlier run may hold some already).
            for (let i = 0; i < INSTALLATIONS; i += 1) {
                const registered = await call(baseUrl, cashier, 'POST', register, device());
                if (registered.status === 400) break;
                if (registered.status !== 200) throw new Error(`registration: ${registered.text}`);
            }
            // The owner sells on a till of her own: another process.
            let ownerCheckout = null;
            const ownSale = async () => {
                ownerCheckout = await saleProcess(baseUrl, owner);
                return { status: 400, text: '' };
            };
            const registrations = await duringBurst(baseUrl, reader, [
                ...Array.from({ length: REGISTRATIONS }, () => () => call(baseUrl, cashier, 'POST', register, device())),
                ownSale,
            ], [400, 429]);
            const past = registrations.answers.filter((a) => a.status === 429).length;
            results.push({
                label: 'refused registrations',
                name: `${REGISTRATIONS} registrations past the bound at once (${past} answered 429, the ` +
                    `others 400), the owner's one-line checkout beside them took ` +
                    `${ownerCheckout.ms.toFixed(0)} ms (${ownerCheckout.status})`,
                burst: registrations,
            });
        }
        const otherOwner = credentials.tenants.other.users.owner;
        let freshAddress = 0;
        // describe(burst) words the burst once it has passed.
        const entranceBurst = async (label, requests, expected, describe) => {
            const signIns = ownerSignIns(baseUrl, otherOwner, `127.0.10.${(freshAddress += 1)}`);
            const burst = await duringBurst(baseUrl, reader, [...requests, signIns.send], [...expected, 'sign-in']);
            burst.fdsAfter = await descriptorsAfter(idleFds);
            results.push({ label, name: `${describe(burst)}; ${signIns.words()}`, burst });
        };

        const costly = ['spellings', 'pipelined', 'sockets', 'wide', 'full'].filter(runs);
        if (costly.length > 0) {
            const burstsOf = await costlyBursts(baseUrl, credentials, { cashier, owner, reader }, costly);
            results.push(...burstsOf);
        }

        const big = ['big-full', 'big-counts', 'big-searches', 'big-mixed', 'big-owner'].filter(runs);
        if (big.length > 0) results.push(...(await bigShopBursts(baseUrl, credentials, reader, big)));

        if (runs('held')) {
            // Each batch at once, each connection closed by its caller 300 ms later.
            let heard = 0;
            const batches = async () => {
                for (let b = 0; b < UPGRADE_BATCHES; b += 1) {
                    const batch = Array.from({ length: UPGRADES }, (_, i) => rawConnection(baseUrl,
                        `127.0.11.${1 + (i % 10)}`,
                        'GET /anything HTTP/1.1\r\nHost: brindo\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n' +
                        'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n'));
                    await pause(UPGRADE_HOLD_MS);
                    for (const connection of batch) connection.close();
                    heard += (await Promise.all(batch.map((c) => c.heard))).filter(Boolean).length;
                }
                return { status: 'held' };
            };
            await entranceBurst('held upgrades', [batches], ['held'], () =>
                `${UPGRADE_BATCHES} batches of ${UPGRADES} held upgrades (${heard} answered or closed ` +
                'before their caller closed them)');
        }

        if (runs('slow')) {
            // A byte a second, for SLOW_MS, over ten addresses.
            let cut = 0;
            const senders = async () => {
                const heads = [
                    'GET /server/health HTTP/1.1\r\nHost: brindo\r\nX-Lambat: ',
                    'POST /items/Customers HTTP/1.1\r\nHost: brindo\r\nContent-Type: application/json\r\n' +
                        'Content-Length: 100000\r\n\r\n{"name":"',
                ];
                const connections = Array.from({ length: 2 * SLOW_SENDERS }, (_, i) =>
                    rawConnection(baseUrl, `127.0.12.${1 + (i % 10)}`, heads[i % 2]));
                const until = performance.now() + SLOW_MS;
                while (performance.now() < until) {
                    await pause(1000);
                    for (const { socket } of connections) if (!socket.destroyed) socket.write('a');
                }
                for (const connection of connections) {
                    if (connection.socket.destroyed) cut += 1;
                    connection.close();
                }
                return { status: 'slow' };
            };
            await entranceBurst('slow senders', [senders], ['slow'], () =>
                `${SLOW_SENDERS} slow headers and ${SLOW_SENDERS} slow bodies for ${SLOW_MS / 1000} s ` +
                `(${cut} cut before the end)`);
        }

        // Wrong passwords for the server's own accounts (a check each, the costliest case).
        const emails = Object.values(credentials.tenants).flatMap((t) => Object.values(t.users).map((u) => u.email));
        for (const [label, from] of [['sign-ins from one address', ['127.0.8.1']],
            ['sign-ins from fifty addresses', addresses('127.0.9', 50)]]) {
            if (!runs(label)) continue;
            const wrong = Array.from({ length: SIGN_INS }, (_, i) => () =>
                fromAddress(baseUrl, from[i % from.length], 'POST', '/auth/login',
                    { email: emails[i % emails.length], password: `salah-${i}` }));
            await entranceBurst(label, wrong, [401, 429], ({ answers }) => {
                const count = (status) => answers.filter((a) => a.status === status).length;
                return `${SIGN_INS} wrong sign-ins at once of ${emails.length} accounts from ${from.length} ` +
                    `address${from.length > 1 ? 'es' : ''} (${count(429)} answered 429, ${count(401)} checked)`;
            });
        }

        results.push(...await doorBursts(baseUrl, credentials, { server, reader }, engine));
        results.push(...await crowdBursts(baseUrl, credentials, { server, reader }));

        if (['password', 'resets'].some(runs)) results.push(...await passwordBursts(baseUrl, credentials, reader));

        const aloneMs = (await saleProcess(baseUrl, owner)).ms;
        const aloneSignIn = await signInProcess(baseUrl, '127.0.0.1', otherOwner);

        console.log(`${engine}: server idle at ${idleMb.toFixed(0)} MB and ${idleFds} descriptors; the ` +
            `owner's one-line checkout alone ${aloneMs.toFixed(0)} ms; another shop's owner's sign-in ` +
            `alone ${aloneSignIn.ms.toFixed(0)} ms`);
        for (const { name, burst } of results) console.log(`${engine}: ${name} ${outcome(burst)}`);
        const idleP95 = p95Of(idle);
        console.log(`  other tenant's read, idle: ${summary(idle)}`);
        for (const { label, burst } of results) {
            const ratio = (p95Of(burst.during) / idleP95).toFixed(1);
            console.log(`  other tenant's read, during the ${label}: ${summary(burst.during)}; p95 ${ratio} × idle`);
            if (burst.signIns) console.log(`  other tenant's sign-in, during the ${label}: ${summary(burst.signIns)}`);
            if (burst.writes) {
                const alone = burst.writesAlone ? ` (alone: ${summary(burst.writesAlone)})` : '';
                console.log(`  other tenant's write, during the ${label}: ${summary(burst.writes)}${alone}`);
            }
        }
    } finally {
        cloudPeer('stop', 'test');
    }
}

if (process.argv[2] === '--reader') {
    // The reader's process: reads until the bench says stop, then ends.
    let reading = true;
    process.once('message', () => {
        reading = false;
    });
    const startedAt = performance.now();
    const token = process.env.BRINDO_BENCH_TOKEN;
    while (reading && performance.now() - startedAt < LIMIT_MS)
        process.send(await timedRead(process.argv[3], token, process.env.BRINDO_BENCH_FROM || undefined));
    process.disconnect();
    process.exit(0);
}
if (process.argv[2] === '--signer') {
    // The signer's process: the other tenant's owner signs in once a second until told to stop.
    let signing = true;
    process.once('message', () => {
        signing = false;
    });
    const [email, password] = JSON.parse(process.env.BRINDO_BENCH_ACCOUNT);
    const startedAt = performance.now();
    while (signing && performance.now() - startedAt < LIMIT_MS) {
        const next = performance.now() + 1000;
        const began = performance.now();
        const answer = await callFrom(process.env.BRINDO_BENCH_FROM, process.argv[3], null, 'POST', '/auth/login',
            { email, password }).catch(() => ({ status: 0 }));
        process.send({ ms: performance.now() - began, failed: answer.status !== 200, status: answer.status });
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - performance.now())));
    }
    process.disconnect();
    process.exit(0);
}
if (process.argv[2] === '--door-watch') {
    // The other shop's owner during a crowd at the door: her till refreshes its session (from
    // where it signed in) and she signs in from a new address, as the application does (sent
    // again after each Retry-After for up to 30 s), one after another until told to stop.
    let watching = true;
    process.once('message', () => {
        watching = false;
    });
    const [email, password] = JSON.parse(process.env.BRINDO_BENCH_ACCOUNT);
    const baseUrl = process.argv[3];
    const from = process.env.BRINDO_BENCH_FROM;
    const signedIn = await callFrom(from, baseUrl, null, 'POST', '/auth/login', { email, password }).catch(() => ({ status: 0 }));
    let refreshToken = signedIn.status === 200 ? JSON.parse(signedIn.text).data.refresh_token : null;
    const startedAt = performance.now();
    for (let n = 0; watching && performance.now() - startedAt < LIMIT_MS; n += 1) {
        if (refreshToken) {
            const began = performance.now();
            const answer = await callFrom(from, baseUrl, null, 'POST', '/auth/refresh', { refresh_token: refreshToken, mode: 'json' })
                .catch(() => ({ status: 0 }));
            if (answer.status === 200) refreshToken = JSON.parse(answer.text).data.refresh_token;
            process.send({ kind: 'refresh', ms: performance.now() - began, status: answer.status });
        }
        // (An address she never signed in from.)
        const address = `${process.env.BRINDO_BENCH_FRESH}.${1 + n}`;
        const answer = await patientSignIn(baseUrl, address, { email, password }, { withinMs: 30_000 });
        process.send({ kind: 'new address', ms: answer.ms, status: answer.status, sends: answer.sends });
        await pause(1000);
    }
    process.disconnect();
    process.exit(0);
}
if (process.argv[2] === '--writer') {
    // The writer's process: the other tenant's owner creates a customer after another until told
    // to stop, at most one every BRINDO_BENCH_WRITE_EVERY_MS when that is set.
    let writing = true;
    process.once('message', () => {
        writing = false;
    });
    const every = Number(process.env.BRINDO_BENCH_WRITE_EVERY_MS ?? 0);
    const startedAt = performance.now();
    while (writing && performance.now() - startedAt < LIMIT_MS) {
        const next = performance.now() + every;
        const began = performance.now();
        const answer = await callFrom(process.env.BRINDO_BENCH_FROM, process.argv[3], process.env.BRINDO_BENCH_TOKEN,
            'POST', '/items/Customers', { name: 'Pelanggan Lain' }).catch(() => ({ status: 0 }));
        process.send({ ms: performance.now() - began, failed: answer.status !== 200, status: answer.status });
        if (every > 0) await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - performance.now())));
    }
    process.disconnect();
    process.exit(0);
}
if (process.argv[2] === '--sign-in') {
    // The other shop's owner's process: one sign-in as the application sends it, its time sent back.
    const startedAt = performance.now();
    const answer = await appSignIn(process.argv[3], process.argv[4], process.env.BRINDO_BENCH_EMAIL,
        process.env.BRINDO_BENCH_PASSWORD);
    process.send({ ms: performance.now() - startedAt, ...answer }, () => process.exit(0));
}
if (process.argv[2] === '--sale') {
    // The seller's process: one one-line checkout, its time sent back.
    const startedAt = performance.now();
    const answer = await call(process.argv[3], process.env.BRINDO_BENCH_TOKEN, 'POST',
        '/brindo-checkout/complete', { version: 1, checkout_id: randomUUID(), operations: customerCreates(1) });
    process.send({ ms: performance.now() - startedAt, status: answer.status }, () => process.exit(0));
}

if (process.argv[2] === '--shops') {
    // Busy shops: each owner, from an address of her shop's own, reads her customers and sells,
    // the next request as soon as the last is answered, for OVERLOAD_MS; sends back the statuses.
    // With BRINDO_BENCH_PACE_MS each shop sends one request that often at most, a sale every
    // BRINDO_BENCH_SALE_EVERY requests (every second one by default), for BRINDO_BENCH_SHOPS_MS.
    const tokens = JSON.parse(process.env.BRINDO_BENCH_TOKENS);
    const baseUrl = process.argv[3];
    const pace = Number(process.env.BRINDO_BENCH_PACE_MS ?? 0);
    const saleEvery = Number(process.env.BRINDO_BENCH_SALE_EVERY ?? 2);
    const statuses = {};
    const kinds = { read: {}, sale: {} };
    let done = 0;
    const until = performance.now() + Number(process.env.BRINDO_BENCH_SHOPS_MS ?? OVERLOAD_MS);
    const send = (token, from, i) => {
        const read = i % saleEvery !== saleEvery - 1;
        return new Promise((resolve) => {
            const text = read ? undefined : JSON.stringify({
                version: 1, checkout_id: randomUUID(), operations: customerCreates(1),
            });
            const request = http.request(new URL(read ? '/items/Customers?limit=20&fields=id,name&sort=-date_created'
                : '/brindo-checkout/complete', baseUrl), {
                method: read ? 'GET' : 'POST',
                localAddress: from,
                agent: false,
                headers: { Authorization: `Bearer ${token}`, ...(text ? { 'Content-Type': 'application/json' } : {}) },
            }, (response) => {
                response.resume();
                response.on('end', () => resolve(response.statusCode));
                response.on('error', () => resolve(0));
            });
            request.on('error', () => resolve(0));
            request.setTimeout(120_000, () => request.destroy());
            request.end(text);
        });
    };
    await Promise.all(tokens.map(async (token, s) => {
        const from = `127.0.15.${s + 1}`;
        // (Paced shops start at moments of their own within the first pace.)
        if (pace) await pause(Math.random() * pace);
        for (let i = 0; performance.now() < until; i += 1) {
            const next = performance.now() + pace;
            const status = await send(token, from, i);
            statuses[status] = (statuses[status] ?? 0) + 1;
            const kind = kinds[i % saleEvery !== saleEvery - 1 ? 'read' : 'sale'];
            kind[status] = (kind[status] ?? 0) + 1;
            done += 1;
            if (pace) await pause(Math.max(0, next - performance.now()));
        }
    }));
    process.send({ statuses, kinds, done }, () => process.exit(0));
}

if (!['--reader', '--sale', '--sign-in', '--signer', '--writer', '--shops', '--door-watch'].includes(process.argv[2])) {
    const engines = process.argv.slice(2);
    const wanted = engines.length ? engines : ['sqlite', 'postgres'];
    for (const engine of wanted) {
        if (!['sqlite', 'postgres'].includes(engine)) throw new Error(`unknown engine "${engine}"`);
    }
    const load = loadavg().map((l) => l.toFixed(1)).join(' ');
    console.log(`load average ${load} on ${cpus().length} cores`);
    const onlyKill = wantedBursts.length > 0 && wantedBursts.every((w) => 'kill'.startsWith(w));
    for (const engine of wanted) if (!onlyKill) await replay(engine);
    // (Several processes run on PostgreSQL alone.)
    if (runs('kill') && wanted.includes('postgres')) await processLoss();
}
