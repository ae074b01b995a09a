// Busy shops through the proxy at a shop's own pace, and what the server does with them.
//
//   node bench/cloud_scale.mjs [postgres|sqlite]             (postgres when none is named)
//
// Settings (environment):
//   BRINDO_SCALE_SHOPS      busy shops, a list run one after another (1,10,50,100,200)
//   BRINDO_SCALE_PROCESSES  server processes, a list; each starts a fresh test server with that
//                           many (1,2,4: scripts/cloud-peer start --processes N; a count other
//                           than 1 is skipped where the start takes none)
//   BRINDO_SCALE_MODE       paced (a shop's own pace), closed (each user's next request as soon
//                           as the last is answered: the server's saturation), or both (paced)
//   BRINDO_SCALE_SECONDS    how long each run is measured (30), after BRINDO_SCALE_WARMUP (5)
//   BRINDO_SCALE_SOCKETS    0: the tills hold no realtime socket (each holds one otherwise)
//
// For each process count it starts a fresh test server (scripts/cloud-peer start test --db
// <engine>, which replaces a test server running in this checkout), makes the largest number of
// shops asked for (each a tenant of its own with a branch, an owner, an admin and a cashier who
// work in it, a cash account and two items), signs their users in, and runs each number of shops
// in each mode for the time asked. A shop's three users send from an address of the shop's own,
// each one request at a time, as a till does:
// - the cashier sells through the checkout endpoint (the order, two lines, their stock rows and
//   the payment statement) and reads the items of her branch;
// - the owner reads the day's orders and counts them by status;
// - the admin reads the account statements;
// and the cashier's till keeps its realtime socket subscribed to the shop's orders.
// Paced, a shop sends one sale every 5 s and four reads in between (one request a second); a
// request whose turn comes while its user's last is still on its way waits for it, and a turn
// missed so is counted, not sent later. Meanwhile another shop (the test tenant "other") reads
// its orders once a second and signs in every 5 s, from a process and an address of its own.
//
// It prints, for each run: requests a second done (and offered), sales a second, the sale's and
// the reads' p50/p95, the answers that were not 2xx, another shop's read p95 and sign-in median
// and p95, and the CPU of the server's processes, PostgreSQL, Redis, nginx and the bench's own
// drivers, in % of one core, counted from /proc over the measured time; with the machine's load.
// The server is stopped at the end.

import { fork, spawnSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import http from 'node:http';
import { cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const peer = join(root, 'scripts', 'cloud-peer');
const runDir = join(root, 'cloud', '.run', 'test');
const list = (name, fallback) =>
    (process.env[name] ?? fallback).split(',').map((v) => v.trim()).filter(Boolean);
const SHOPS = list('BRINDO_SCALE_SHOPS', '1,10,50,100,200').map(Number);
const PROCESSES = list('BRINDO_SCALE_PROCESSES', '1,2,4').map(Number);
const MODES = list('BRINDO_SCALE_MODE', 'paced');
const SECONDS = Number(process.env.BRINDO_SCALE_SECONDS ?? 30);
const WARMUP = Number(process.env.BRINDO_SCALE_WARMUP ?? 5);
const CYCLE_MS = 5000; // a shop's sale comes every 5 s
const SHOPS_A_DRIVER = 50;
const OTHER_ADDRESS = '127.0.0.2';
// Each shop's cashier's till keeps its realtime socket subscribed to the shop's orders, as the
// application does with self-ordering on (0: no sockets).
const SOCKETS = process.env.BRINDO_SCALE_SOCKETS !== '0';
const TICKS_A_SECOND = 100;

// One user's turns in a shop's cycle: what, and when within the 5 s (paced).
const TURNS = {
    kasir: [['sale', 0], ['items', 2500]],
    owner: [['orders', 1250], ['count', 3750]],
    admin: [['statements', 625]],
};

function cloudPeer(args) {
    const run = spawnSync(peer, args, { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`scripts/cloud-peer ${args.join(' ')} failed`);
    return run.stdout.trim();
}

export async function call(baseUrl, token, method, path, body) {
    const response = await fetch(baseUrl + path, {
        method,
        headers: {
            ...(token ? { Authorization: `Bearer ${token}` } : {}),
            ...(body ? { 'Content-Type': 'application/json' } : {}),
        },
        body: body ? JSON.stringify(body) : undefined,
    });
    const text = await response.text();
    return { status: response.status, text, retryAfter: response.headers.get('retry-after') };
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Rows made by the server's administrator, `each` a request (200, the most one takes); answers
// them as created.
async function createAll(baseUrl, admin, path, rows, each = 200) {
    const made = [];
    for (let i = 0; i < rows.length; i += each) {
        const answer = await call(baseUrl, admin, 'POST', path, rows.slice(i, i + each));
        if (answer.status !== 200) throw new Error(`POST ${path}: ${answer.status} ${answer.text.slice(0, 300)}`);
        made.push(...JSON.parse(answer.text).data);
    }
    return made;
}

const shopAddress = (i) => `127.0.${20 + Math.floor(i / 250)}.${(i % 250) + 1}`;

// Signs in as the application does, from `from`: a 429 waits for its Retry-After.
export async function signInFrom(baseUrl, from, email, password) {
    for (let send = 1; send <= 30; send += 1) {
        const answer = await request(baseUrl, { from, method: 'POST', path: '/auth/login', body: { email, password } });
        if (answer.status === 200) return JSON.parse(answer.text).data.access_token;
        if (answer.status !== 429 && answer.status !== 503) throw new Error(`sign-in of ${email}: ${answer.status} ${answer.text}`);
        await pause(1000 * (Number(answer.retryAfter) || 1));
    }
    throw new Error(`sign-in of ${email}: still refused`);
}

// `n` shops of their own, their users signed in; answers what the drivers need of each.
export async function makeShops(baseUrl, admin, n) {
    const roles = JSON.parse(readFileSync(join(root, 'cloud', 'peer.json'), 'utf8')).roles;
    const run = randomUUID().slice(0, 6);
    // A batch's rows come back in no set order: each is found again by what names it.
    const byTenant = (rows) => new Map(rows.map((r) => [String(r.subscription), r]));
    const names = Array.from({ length: n }, (_, i) => `Toko Ramai ${run} ${i + 1}`);
    const madeSubs = new Map((await createAll(baseUrl, admin, '/items/Subscriptions?fields=id,business_name',
        names.map((name) => ({ business_name: name, package: 'Pro', has_cloud_migration: true }))))
        .map((r) => [r.business_name, r]));
    const subs = names.map((name) => madeSubs.get(name));
    const branchOf = byTenant(await createAll(baseUrl, admin, '/items/Branches?fields=id,subscription',
        subs.map((s) => ({ subscription: s.id, name: 'Cabang Utama', is_active: true }))));
    const branches = subs.map((s) => branchOf.get(String(s.id)));
    const password = randomUUID();
    const emailOf = (role, i) => `${role}-${run}@ramai-${i + 1}.brindo.example.com`;
    const people = subs.flatMap((s, i) => ['owner', 'admin', 'kasir'].map((role) => ({
        email: emailOf(role, i), password, role: roles[role], subscription: s.id, status: 'active',
    })));
    // A user's password is hashed as she is made (most of a second of a core on a busy machine):
    // a few at a time, each request answered well within the proxy's time.
    const users = await createAll(baseUrl, admin, '/users?fields=id,email', people, 15);
    const idOf = new Map(users.map((u) => [u.email, u.id]));
    await createAll(baseUrl, admin, '/items/branch_access?fields=id', subs.flatMap((s, i) => ['admin', 'kasir'].map((role) => ({
        subscription: s.id, branch: branches[i].id, user: idOf.get(emailOf(role, i)),
    }))));
    const accountOf = byTenant(await createAll(baseUrl, admin, '/items/Accounts?fields=id,subscription',
        subs.map((s, i) => ({ subscription: s.id, branch: branches[i].id, local_id: 'kas', type: 'Cash', name: 'Kas' }))));
    const productOf = byTenant(await createAll(baseUrl, admin, '/items/Products?fields=id,subscription',
        subs.map((s) => ({ subscription: s.id, local_id: 'kopi', name: 'Kopi' }))));
    const goods = [['Latte', 25000, 9000], ['Teh', 8000, 2000]];
    const items = new Map((await createAll(baseUrl, admin, '/items/Items?fields=id,subscription,name',
        subs.flatMap((s) => goods.map(([name, price, cost]) => ({
            subscription: s.id, product: productOf.get(String(s.id)).id, local_id: name, name, price, cost,
        }))))).map((r) => [`${r.subscription}/${r.name}`, r.id]));
    const shops = subs.map((s, i) => ({
        tenant: s.id, branch: branches[i].id, account: accountOf.get(String(s.id)).id, from: shopAddress(i),
        goods: goods.map(([name, price]) => ({ item: items.get(`${s.id}/${name}`), product: productOf.get(String(s.id)).id, price })),
        emails: Object.fromEntries(['owner', 'admin', 'kasir'].map((role) => [role, emailOf(role, i)])),
    }));
    // A few sign-ins at once (the server checks two passwords at a time), each from its shop's
    // address.
    const signIns = shops.flatMap((shop) => Object.entries(shop.emails).map(([role, email]) => ({ shop, role, email })));
    const started = performance.now();
    for (let i = 0; i < signIns.length; i += 6) {
        await Promise.all(signIns.slice(i, i + 6).map(async ({ shop, role, email }) => {
            shop.tokens = shop.tokens ?? {};
            shop.tokens[role] = await signInFrom(baseUrl, shop.from, email, password);
        }));
    }
    console.log(`  ${n} shops made, their ${signIns.length} users signed in in ${((performance.now() - started) / 1000).toFixed(0)} s`);
    for (const shop of shops) shop.password = password;
    return shops;
}

// One HTTP request from `from` (over `agent` when given); answers {status, text, retryAfter};
// status 0 when it failed without an answer.
export function request(baseUrl, { from, agent, token, method = 'GET', path, body }) {
    return new Promise((resolve) => {
        const text = body === undefined ? undefined : JSON.stringify(body);
        const req = http.request(new URL(path, baseUrl), {
            method,
            agent: agent ?? false,
            localAddress: from,
            headers: {
                ...(token ? { Authorization: `Bearer ${token}` } : {}),
                ...(text ? { 'Content-Type': 'application/json' } : {}),
            },
        }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({
                status: res.statusCode, text: Buffer.concat(chunks).toString(), retryAfter: res.headers['retry-after'],
            }));
            res.on('error', () => resolve({ status: 0, text: 'cut' }));
        });
        req.on('error', (error) => resolve({ status: 0, text: String(error.message) }));
        req.setTimeout(120_000, () => req.destroy());
        req.end(text);
    });
}

// The batch a till sends for one paid sale: the order, its two lines, their stock rows and the
// payment statement.
export function saleOf(shop) {
    const orderId = randomUUID();
    const created = new Date().toISOString();
    const lines = shop.goods.map((g, i) => ({ ...g, qty: i + 1 }));
    const subtotal = lines.reduce((sum, l) => sum + l.price * l.qty, 0);
    const note = 'Penjualan SO-991231001';
    const op = (collection, localPk, payload) => ({ collection, op: 'create', local_pk: localPk, branch: shop.branch, payload });
    const operations = [op('Orders', orderId, {
        local_id: orderId, number: 'SO-991231001', customer: null, subtotal,
        discount_type: null, discount_percentage: 0, discount_amount: 0,
        additional_cost_type: null, additional_cost_percentage: 0, additional_cost_amount: 0,
        order_type: 'Takeaway', tax_percentage: 0, tax_amount: 0,
        service_charge_percentage: 0, service_charge_amount: 0, total: subtotal,
        payment_method: 'cash', payment_amount: subtotal, payment_note: '-', note: '-',
        status: 'Completed', dining_table: null, created_at: created, is_deleted: false,
    })];
    for (const l of lines) {
        const id = randomUUID();
        operations.push(op('OrderItems', id, {
            local_id: id, orders: orderId, product: l.product, item: l.item,
            price: l.price, qty: l.qty, subtotal: l.price * l.qty, note: null, is_deleted: false,
        }));
        const key = String(Math.floor(Math.random() * 1e9));
        operations.push(op('Stocks', key, {
            local_id: `checkout:${orderId}:stock:${key}`, item: l.item, orders: orderId,
            type: 'Out', qty: -l.qty, note, created_at: created, is_deleted: false,
        }));
    }
    const statement = randomUUID();
    operations.push(op('AccountStatements', statement, {
        local_id: statement, number: 'TRX/991231/001', type: 'Debit', account: shop.account,
        amount: subtotal, created_at: created, entity: 'Orders', entity_id: orderId,
        description: note, is_deleted: false,
    }));
    return { version: 1, checkout_id: orderId, operations };
}

// A request of one kind, as the application sends it.
export function requestOf(kind, shop) {
    const day = new Date(Date.now() - 24 * 3600 * 1000).toISOString();
    const json = (v) => encodeURIComponent(JSON.stringify(v));
    const own = { subscription: { _eq: shop.tenant } };
    switch (kind) {
        case 'sale':
            return { method: 'POST', path: '/brindo-checkout/complete', body: saleOf(shop), role: 'kasir' };
        case 'items':
            return {
                role: 'kasir',
                path: `/items/Items?filter=${json({ _and: [own, { is_deleted: { _eq: false } }] })}` +
                    '&fields=id,name,price,product,stock_enabled&sort=name&limit=50',
            };
        case 'orders':
            return {
                role: 'owner',
                path: `/items/Orders?filter=${json({ _and: [own, { branch: { _eq: shop.branch } }, { created_at: { _gte: day } }] })}` +
                    '&fields=id,number,status,total,created_at&sort=-created_at&limit=50',
            };
        case 'count':
            return {
                role: 'owner',
                path: `/items/Orders?filter=${json({ _and: [own, { created_at: { _gte: day } }] })}` +
                    '&aggregate[count]=id&groupBy[]=status',
            };
        case 'statements':
            return {
                role: 'admin',
                path: `/items/AccountStatements?filter=${json({ _and: [own, { branch: { _eq: shop.branch } }] })}` +
                    '&fields=id,number,type,amount,created_at&sort=-created_at&limit=50',
            };
        default:
            throw new Error(kind);
    }
}

// The CPU time (clock ticks) of the processes named, their reaped children's included.
export function ticksOf(pids) {
    let ticks = 0;
    for (const pid of pids) {
        try {
            const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            ticks += Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
        } catch {
            // ended meanwhile
        }
    }
    return ticks;
}

// The test server's processes by part: its server processes, PostgreSQL's, Redis's and nginx's,
// found under the supervisor and the database server, or by their folder.
export function stackParts() {
    const pidIn = (name) => {
        try {
            return Number(readFileSync(join(runDir, name), 'utf8'));
        } catch {
            return null;
        }
    };
    const all = new Map(); // pid -> {parent, command}
    for (const entry of readdirSync('/proc')) {
        if (!/^[0-9]+$/.test(entry)) continue;
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').replace(/\0/g, ' ');
            all.set(Number(entry), { parent, command });
        } catch {
            // ended meanwhile
        }
    }
    const under = (ancestor) => {
        const found = new Set(ancestor ? [ancestor] : []);
        for (let grew = true; grew;) {
            grew = false;
            for (const [pid, { parent }] of all) {
                if (!found.has(pid) && found.has(parent)) {
                    found.add(pid);
                    grew = true;
                }
            }
        }
        return [...found].filter((pid) => all.has(pid));
    };
    const inRunDir = (pid) => {
        try {
            return all.get(pid).command.includes(runDir) || readlinkSync(`/proc/${pid}/cwd`).startsWith(runDir);
        } catch {
            return false;
        }
    };
    const supervised = under(pidIn('supervisor.pid'));
    const isNode = (pid) => /dist\/cli\/run\.js/.test(all.get(pid).command);
    const redis = [...all.keys()].filter((pid) => /redis-server/.test(all.get(pid).command) &&
        (pid === pidIn('redis.pid') || supervised.includes(pid) || inRunDir(pid)));
    return {
        server: supervised.filter(isNode),
        postgres: under(pidIn('db.pid')),
        redis: redis.flatMap(under),
        nginx: supervised.filter((pid) => /nginx/.test(all.get(pid).command)),
    };
}

const quantile = (sorted, q) => (sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]);
const ms = (v) => (Number.isNaN(v) ? '-' : v >= 1000 ? `${(v / 1000).toFixed(1)} s` : `${v.toFixed(0)} ms`);
const ok = (status) => status >= 200 && status < 300;

function latencies(records) {
    const sorted = records.filter((r) => ok(r.status)).map((r) => r.ms).sort((a, b) => a - b);
    return { n: sorted.length, p50: quantile(sorted, 0.5), p95: quantile(sorted, 0.95) };
}

// Runs `shops` busy shops in `mode` for the measured time, with the other shop beside them;
// answers the figures.
async function runShops(baseUrl, shops, other, mode) {
    const drivers = [];
    for (let i = 0; i < shops.length; i += SHOPS_A_DRIVER) drivers.push(shops.slice(i, i + SHOPS_A_DRIVER));
    const startAt = Date.now() + 2000; // every driver starts on one clock
    const measureFrom = startAt + WARMUP * 1000;
    const measureTo = measureFrom + SECONDS * 1000;
    const settings = { baseUrl, mode, startAt, measureFrom, measureTo };
    const children = drivers.map((part) => fork(fileURLToPath(import.meta.url), ['--driver'], {
        env: { ...process.env, BRINDO_SCALE_RUN: JSON.stringify({ ...settings, shops: part }) },
    }));
    children.push(fork(fileURLToPath(import.meta.url), ['--other'], {
        env: { ...process.env, BRINDO_SCALE_RUN: JSON.stringify({ ...settings, shop: other }) },
    }));
    const answers = children.map((child) => new Promise((resolve, reject) => {
        child.once('message', resolve);
        child.once('error', reject);
    }));
    // The CPU of each part over the measured time.
    await pause(measureFrom - Date.now());
    const parts = stackParts();
    const before = Object.fromEntries(Object.entries(parts).map(([name, pids]) => [name, ticksOf(pids)]));
    const loadBefore = loadavg()[0];
    await pause(measureTo - Date.now());
    const cpu = Object.fromEntries(Object.entries(parts).map(([name, pids]) =>
        [name, (100 * (ticksOf(pids) - before[name])) / (SECONDS * TICKS_A_SECOND)]));
    const load = Math.max(loadBefore, loadavg()[0]);
    const results = await Promise.all(answers);
    const busy = results.slice(0, -1);
    const records = busy.flatMap((r) => r.records);
    const offered = busy.reduce((n, r) => n + r.offered, 0);
    const missed = busy.reduce((n, r) => n + r.missed, 0);
    cpu.bench = busy.reduce((n, r) => n + r.cpuMs, 0) / (10 * SECONDS);
    const news = busy.reduce((n, r) => n + r.news, 0);
    const open = busy.reduce((n, r) => n + r.open, 0);
    const failures = Object.assign({}, ...busy.map((r) => r.firstFailure));
    for (const [kind, text] of Object.entries(failures)) console.log(`  first ${kind} not done: ${text}`);
    return { records, offered, missed, other: results.at(-1), cpu, processes: parts.server.length, load, news, open };
}

function report(engine, processes, shops, mode, run) {
    const { records, offered, cpu, other } = run;
    const done = records.filter((r) => ok(r.status));
    const sales = records.filter((r) => r.kind === 'sale');
    const reads = records.filter((r) => r.kind !== 'sale');
    const sale = latencies(sales);
    const read = latencies(reads);
    const statuses = {};
    for (const r of records) if (!ok(r.status)) statuses[r.status] = (statuses[r.status] ?? 0) + 1;
    const refusals = Object.entries(statuses).map(([s, n]) => `${n}×${s}`).join(' ') || 'none';
    const otherRead = latencies(other.records.filter((r) => r.kind === 'read'));
    const otherSignIn = latencies(other.records.filter((r) => r.kind === 'sign-in'));
    const otherFailed = other.records.filter((r) => !ok(r.status)).length;
    const per = (n) => (n / SECONDS).toFixed(1);
    const asked = mode === 'paced' ? ` of ${per(offered)} offered` : '';
    const tills = SOCKETS ? `${run.open} tills' sockets heard ${run.news} news; ` : '';
    console.log(`${engine} ${processes}p ${shops} shops ${mode}: ${per(done.length)} requests/s done${asked}, ` +
        `${per(sales.filter((r) => ok(r.status)).length)} sales/s; sale p50 ${ms(sale.p50)} p95 ${ms(sale.p95)}; ` +
        `reads p50 ${ms(read.p50)} p95 ${ms(read.p95)}; not done: ${refusals}; ` +
        `another shop's read p95 ${ms(otherRead.p95)} (${otherRead.n} reads), sign-in p50 ${ms(otherSignIn.p50)} ` +
        `p95 ${ms(otherSignIn.p95)}${otherFailed ? `, ${otherFailed} of its requests not done` : ''}; ` +
        `${tills}CPU % of a core: server ${cpu.server.toFixed(0)} (${run.processes} process${run.processes === 1 ? '' : 'es'}), ` +
        `PostgreSQL ${cpu.postgres.toFixed(0)}, Redis ${cpu.redis.toFixed(0)}, nginx ${cpu.nginx.toFixed(0)}, ` +
        `bench's drivers ${cpu.bench.toFixed(0)}; load ${run.load.toFixed(1)}`);
}

async function main() {
    const engine = process.argv[2] ?? 'postgres';
    if (!['sqlite', 'postgres'].includes(engine)) throw new Error(`unknown engine "${engine}"`);
    console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores; ` +
        `${SECONDS} s measured after ${WARMUP} s, shops ${SHOPS.join(',')}, modes ${MODES.join(',')}`);
    for (const processes of PROCESSES) {
        // A start that takes a process count is given it; one that runs a single process is
        // asked for no more.
        const counted = readFileSync(peer, 'utf8').includes('--processes');
        if (!counted && processes !== 1) {
            console.log(`${engine}: this checkout's server runs one process; ${processes} skipped`);
            continue;
        }
        cloudPeer(['start', 'test', '--db', engine, ...(counted ? ['--processes', String(processes)] : [])]);
        try {
            const baseUrl = cloudPeer(['url', 'test']);
            const credentials = JSON.parse(readFileSync(join(runDir, 'credentials.json'), 'utf8'));
            const running = stackParts().server.length;
            console.log(`${engine}: ${processes} server process${processes === 1 ? '' : 'es'} asked, ${running} running`);
            const adminToken = await signInFrom(baseUrl, '127.0.0.1', credentials.admin.email, credentials.admin.password);
            const all = await makeShops(baseUrl, adminToken, Math.max(...SHOPS));
            const otherUser = credentials.tenants.other.users.owner;
            const other = { tenant: credentials.tenants.other.subscription, email: otherUser.email, password: otherUser.password };
            for (const mode of MODES) {
                for (const n of SHOPS) report(engine, processes, n, mode, await runShops(baseUrl, all.slice(0, n), other, mode));
            }
        } finally {
            cloudPeer(['stop', 'test']);
        }
    }
}

// A till's realtime socket from its shop's address, signed in as the cashier and subscribed to the
// shop's orders as the application subscribes; answers {socket, heard} once subscribed (null when
// refused), `heard` counting the news it hears.
export async function tillSocket(baseUrl, shop) {
    const { default: WebSocket } = await import(pathToFileURL(join(root, 'cloud', 'node_modules', 'ws', 'wrapper.mjs')).href);
    return new Promise((resolve) => {
        const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`, { localAddress: shop.from });
        const till = { socket, heard: 0 };
        socket.on('error', () => resolve(null));
        socket.on('close', () => resolve(null));
        socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: shop.tokens.kasir })));
        socket.on('message', (data) => {
            const message = JSON.parse(String(data));
            if (message.type === 'ping') socket.send(JSON.stringify({ type: 'pong' }));
            else if (message.type === 'auth' && message.status === 'ok') {
                socket.send(JSON.stringify({
                    type: 'subscribe', collection: 'Orders', uid: 'Orders',
                    query: { filter: { subscription: { _eq: shop.tenant } }, fields: ['id'], limit: 1 },
                }));
            } else if (message.type === 'subscription' && message.event === 'init') resolve(till);
            else if (message.type === 'subscription') till.heard += 1;
            else if (message.status === 'error') resolve(null);
        });
    });
}

// A driver's process: its shops' users, each one request at a time, until the measured time
// ends; sends back what was measured.
async function driver() {
    const { baseUrl, mode, startAt, measureFrom, measureTo, shops } = JSON.parse(process.env.BRINDO_SCALE_RUN);
    const records = [];
    const firstFailure = {};
    let offered = 0;
    let missed = 0;
    const measured = (at) => at >= measureFrom && at < measureTo;
    // Its own CPU over the measured time, to tell a driver short of it from a slow server.
    let cpuMs = 0;
    const cpuAt = (at) => setTimeout(() => {
        const { user, system } = process.cpuUsage();
        cpuMs = (user + system) / 1000 - cpuMs;
    }, at - Date.now());
    cpuAt(measureFrom);
    cpuAt(measureTo);
    const sockets = SOCKETS ? await Promise.all(shops.map((shop) => tillSocket(baseUrl, shop))) : [];
    await Promise.all(shops.flatMap((shop) => {
        // A kept-alive connection per user, as a till keeps its own.
        const phase = Math.random() * CYCLE_MS;
        return Object.entries(TURNS).map(async ([role, turns]) => {
            const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
            const send = async (kind) => {
                const { role: who, ...req } = requestOf(kind, shop);
                const began = Date.now();
                const answer = await request(baseUrl, { ...req, from: shop.from, agent, token: shop.tokens[who] });
                if (measured(began)) records.push({ kind, ms: Date.now() - began, status: answer.status });
                if (!ok(answer.status) && !firstFailure[kind]) firstFailure[kind] = `${answer.status} ${answer.text.slice(0, 300)}`;
                // A refusal that asks for a pause gets it, as the application waits.
                if (answer.status === 429 || answer.status === 503) await pause(1000 * (Number(answer.retryAfter) || 1));
            };
            if (mode === 'closed') {
                await pause(startAt - Date.now() + Math.random() * 1000);
                for (let i = 0; Date.now() < measureTo; i += 1) await send(turns[i % turns.length][0]);
            } else {
                // Each turn at its time of each cycle; a turn whose time has passed is missed.
                const slots = [];
                for (let cycle = startAt + phase; cycle < measureTo; cycle += CYCLE_MS) {
                    for (const [kind, offset] of turns) if (cycle + offset < measureTo) slots.push([cycle + offset, kind]);
                }
                slots.sort((a, b) => a[0] - b[0]);
                for (const [at, kind] of slots) {
                    if (measured(at)) offered += 1;
                    const wait = at - Date.now();
                    if (wait < -CYCLE_MS / 2) {
                        if (measured(at)) missed += 1;
                        continue;
                    }
                    if (wait > 0) await pause(wait);
                    await send(kind);
                }
            }
            agent.destroy();
        });
    }));
    const news = sockets.reduce((n, s) => n + (s?.heard ?? 0), 0);
    const open = sockets.filter(Boolean).length;
    for (const s of sockets) s?.socket.terminate();
    process.send({ records, offered, missed, firstFailure, cpuMs, news, open }, () => process.exit(0));
}

// The other shop's process: its owner reads the shop's orders once a second and signs in every
// 5 s, from an address of its own, from the start to the end of the measured time.
async function otherShop() {
    const { baseUrl, startAt, measureFrom, measureTo, shop } = JSON.parse(process.env.BRINDO_SCALE_RUN);
    const records = [];
    const token = await signInFrom(baseUrl, OTHER_ADDRESS, shop.email, shop.password);
    await pause(startAt - Date.now());
    const path = `/items/Orders?filter=${encodeURIComponent(JSON.stringify({ subscription: { _eq: shop.tenant } }))}` +
        '&fields=id,number,status,total&sort=-created_at&limit=50';
    const reads = (async () => {
        for (let at = Date.now(); at < measureTo; at += 1000) {
            await pause(at - Date.now());
            const began = Date.now();
            const answer = await request(baseUrl, { from: OTHER_ADDRESS, token, path });
            if (began >= measureFrom) records.push({ kind: 'read', ms: Date.now() - began, status: answer.status });
        }
    })();
    const signIns = (async () => {
        for (let at = Date.now() + 500; at < measureTo; at += 5000) {
            await pause(at - Date.now());
            const began = Date.now();
            const answer = await request(baseUrl, {
                from: OTHER_ADDRESS, method: 'POST', path: '/auth/login', body: { email: shop.email, password: shop.password },
            });
            if (began >= measureFrom) records.push({ kind: 'sign-in', ms: Date.now() - began, status: answer.status });
        }
    })();
    await Promise.all([reads, signIns]);
    process.send({ records }, () => process.exit(0));
}

if (process.argv[2] === '--driver') await driver();
else if (process.argv[2] === '--other') await otherShop();
else if (import.meta.url === `file://${process.argv[1]}`) await main();
