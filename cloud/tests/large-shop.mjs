// A shop of 50,000 customers: its costliest reads (every row, a count of every group, a search
// through every row) take the shop's turn, and a large answer is made in pages, so another
// shop's reads stay prompt; every row and group is still answered as the server's own read
// answers it. Time limits are generous (bench/cloud_tenant_burst.mjs holds the figures).
//
// Its customers are written straight into the server's database, which SQLite's writer meets as
// a lock held: ./scripts/test runs this file alone, before the other tests (the application's
// peer tests then find the shop made).

import assert from 'node:assert/strict';
import { dirname } from 'node:path';
import { before, describe, test } from 'node:test';
import { Worker } from 'node:worker_threads';

import { serverDatabase, seedCustomers } from './big-shop.mjs';
import { admin, baseUrl, session, skip, tenant, userOf } from './peer.mjs';

const CUSTOMERS = 50_000;
const NAME = 'Pelanggan Toko Raksasa';
const AT_ONCE = 4;

const query = (params) =>
    Object.entries(params).map(([k, v]) => `${k}=${encodeURIComponent(typeof v === 'string' ? v : JSON.stringify(v))}`).join('&');

// One read of `path` as `token`: its status, body, headers, and when its first and last bytes
// came (ms after it was sent).
async function timedRead(token, path) {
    const sentAt = performance.now();
    const response = await fetch(baseUrl + path, {
        headers: { Authorization: `Bearer ${token}` },
        signal: AbortSignal.timeout(180_000),
    });
    const firstMs = performance.now() - sentAt;
    const text = await response.text();
    return { status: response.status, text, headers: response.headers, firstMs, lastMs: performance.now() - sentAt };
}

// Another shop's reads of one customer, one after another from an address of its own (the server
// bounds requests per address) and a thread of its own (this one parses the large answers),
// while `burst()` runs; answers their times.
async function readsBeside(token, burst) {
    const reader = new Worker(`
        const { parentPort, workerData } = require('node:worker_threads');
        const http = require('node:http');
        let going = true;
        parentPort.once('message', () => { going = false; });
        const read = () => new Promise((resolve) => {
            const startedAt = performance.now();
            const request = http.get(workerData.url, {
                headers: { Authorization: 'Bearer ' + workerData.token },
                localAddress: '127.0.0.2',
                agent: false,
            }, (response) => {
                response.resume();
                response.on('end', () => resolve({ ms: performance.now() - startedAt, status: response.statusCode }));
            });
            request.on('error', () => resolve({ ms: performance.now() - startedAt, status: 0 }));
        });
        (async () => {
            const reads = [];
            while (going) reads.push(await read());
            parentPort.postMessage(reads);
        })();
    `, { eval: true, workerData: { url: `${baseUrl}/items/Customers?limit=1&fields=id`, token } });
    const reads = new Promise((resolve, reject) => {
        reader.once('message', resolve);
        reader.once('error', reject);
    });
    try {
        await burst();
    } finally {
        reader.postMessage('stop');
    }
    return reads;
}

const p95 = (times) => times.sort((a, b) => a - b)[Math.ceil(0.95 * times.length) - 1];

describe('a large shop\'s reads', { skip }, () => {
    let owner;
    let kasir;
    let other;
    let server;
    let shop;
    const named = { name: { _eq: NAME } };

    before(async () => {
        shop = tenant('bigShop').subscription;
        const db = serverDatabase(dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS));
        try {
            await seedCustomers(db, shop, CUSTOMERS, NAME);
        } finally {
            await db.destroy();
        }
        [owner, kasir, other, server] = await Promise.all([
            session(userOf('bigShop', 'owner')),
            session(userOf('bigShop', 'kasir')),
            session(userOf('other', 'owner')),
            admin(),
        ]);
    });

    test('every row is answered once, as the server\'s own read answers it, in pages', async () => {
        // The server's administrator reads in one piece; the shop's owner reads the same.
        const params = { fields: '*', sort: 'phone', limit: '-1' };
        const own = await timedRead(owner.token, `/items/Customers?${query({ ...params, filter: named })}`);
        assert.equal(own.status, 200, own.text.slice(0, 300));
        const whole = await timedRead(server.token, `/items/Customers?${query({
            ...params, filter: { _and: [{ subscription: { _eq: shop } }, named] },
        })}`);
        assert.equal(own.text, whole.text);
        assert.equal(JSON.parse(own.text).data.length, CUSTOMERS);
        // Its first rows came while the rest were being made.
        assert.ok(own.firstMs < own.lastMs / 2, `first bytes after ${own.firstMs} ms of ${own.lastMs}`);
        // A read the server refuses is refused alike, whatever its size.
        const refusals = await Promise.all(['-1', '1'].map((limit) =>
            timedRead(owner.token, `/items/Customers?${query({ filter: named, fields: 'id,tidak_ada', limit })}`)));
        assert.equal(refusals[0].status, 403, refusals[0].text);
        assert.equal(refusals[0].text, refusals[1].text);

        // The mirror's read, sorted by the time of the last change, while rows change under it:
        // each row once, whatever moved.
        const mirror = `/items/Customers?${query({ filter: named, fields: 'id,name,phone,date_updated', sort: 'date_updated', limit: '-1' })}`;
        const read = timedRead(owner.token, mirror);
        let reading = true;
        read.finally(() => { reading = false; });
        const moved = JSON.parse(whole.text).data.slice(0, 20);
        for (let i = 0; reading && i < 200; i += 1) {
            const row = moved[i % moved.length];
            const changed = await owner.patch(`/items/Customers/${row.id}`, { phone: row.phone });
            assert.equal(changed.status, 200, changed.text);
        }
        const answer = await read;
        assert.equal(answer.status, 200, answer.text.slice(0, 300));
        const ids = JSON.parse(answer.text).data.map((r) => r.id);
        assert.equal(ids.length, CUSTOMERS);
        assert.equal(new Set(ids).size, CUSTOMERS);
    });

    test('every group is counted, as the server\'s own count counts it', async () => {
        const byKey = (text) => JSON.parse(text).data.map((g) => JSON.stringify(g)).sort();
        for (const groupBy of ['phone', 'name']) {
            const params = { 'aggregate[count]': 'id', 'groupBy[]': groupBy, limit: '-1' };
            const own = await timedRead(owner.token, `/items/Customers?${query({ ...params, filter: named })}`);
            assert.equal(own.status, 200, own.text.slice(0, 300));
            const whole = await timedRead(server.token, `/items/Customers?${query({
                ...params, filter: { _and: [{ subscription: { _eq: shop } }, named] },
            })}`);
            assert.deepEqual(byKey(own.text), byKey(whole.text), groupBy);
        }
    });

    // The application's count of every group, asked from an offset: the server's own answer.
    // No order is asked for, so which groups it skips is the database's choice; how many is not.
    test('a count of every group from an offset skips as many groups as the server\'s own', async () => {
        const params = { 'aggregate[count]': 'id', 'groupBy[]': 'phone', limit: '-1', offset: '10' };
        const own = await timedRead(owner.token, `/items/Customers?${query({ ...params, filter: named })}`);
        assert.equal(own.status, 200, own.text.slice(0, 300));
        const whole = await timedRead(server.token, `/items/Customers?${query({
            ...params, filter: { _and: [{ subscription: { _eq: shop } }, named] },
        })}`);
        assert.equal(JSON.parse(own.text).data.length, JSON.parse(whole.text).data.length);
        assert.equal(JSON.parse(whole.text).data.length, CUSTOMERS - 10);
    });

    // A shop's costly reads take turns: one sent while two full reads of the shop wait or run is
    // answered after the last of them.
    test('a count of every group and a search take the shop\'s turn', async () => {
        const full = `/items/Customers?${query({ filter: named, fields: 'id', limit: '-1' })}`;
        const costly = [
            ['grouped count', `/items/Customers?${query({ filter: named, 'aggregate[count]': 'id', 'groupBy[]': 'name', limit: '-1' })}`],
            ['search', `/items/Customers?${query({ filter: { name: { _icontains: 'tidak ada' } }, fields: '*', limit: '50' })}`],
        ];
        for (const [what, path] of costly) {
            const startedAt = performance.now();
            const fulls = Array.from({ length: 2 }, () => timedRead(kasir.token, full));
            await new Promise((resolve) => setTimeout(resolve, 100));
            const second = await timedRead(kasir.token, path);
            const secondEnd = performance.now() - startedAt;
            const ended = await Promise.all(fulls);
            for (const one of ended) assert.equal(one.status, 200, one.text.slice(0, 300));
            assert.equal(second.status, 200, second.text.slice(0, 300));
            const last = Math.max(...ended.map((one) => one.lastMs));
            assert.ok(secondEnd > last - 200, `${what} answered after ${secondEnd.toFixed(0)} ms, the full reads after ${last.toFixed(0)} ms`);
        }
    });

    // Another shop's reads meanwhile: each answered, p95 within a generous second.
    async function promptBeside(burst) {
        const reads = await readsBeside(other.token, burst);
        assert.ok(reads.every((r) => r.status === 200), 'every read of the other shop answered');
        const times = reads.map((r) => r.ms);
        assert.ok(p95(times) < 1000, `the other shop's reads: p95 ${p95(times).toFixed(0)} ms over ${times.length}`);
    }

    const search = `/items/Customers?${query({
        filter: { _or: [{ name: { _icontains: 'tidak ada' } }, { phone: { _icontains: 'x' } }] }, fields: '*', limit: '50',
    })}`;

    test('another shop\'s reads stay prompt while the shop\'s cashier searches through every row', async () => {
        const answers = [];
        await promptBeside(async () => {
            const until = performance.now() + 4000;
            await Promise.all(Array.from({ length: AT_ONCE }, async () => {
                while (performance.now() < until) answers.push(await timedRead(kasir.token, search));
            }));
        });
        for (const answer of answers) assert.equal(answer.status, 200, answer.text.slice(0, 300));
    });

    test('another shop\'s reads stay prompt while the shop\'s cashier reads the most she may', async () => {
        const paths = [
            ...Array(AT_ONCE).fill(`/items/Customers?${query({ filter: named, fields: '*', sort: 'date_updated', limit: '-1' })}`),
            ...Array(AT_ONCE).fill(`/items/Customers?${query({ filter: named, 'aggregate[count]': 'id', 'groupBy[]': 'phone', limit: '-1' })}`),
            ...Array(AT_ONCE).fill(search),
        ];
        let answers = [];
        await promptBeside(async () => {
            answers = await Promise.all(paths.map((path) => timedRead(kasir.token, path)));
        });
        for (const answer of answers) assert.equal(answer.status, 200, answer.text.slice(0, 300));
        for (const answer of answers.slice(0, AT_ONCE)) assert.equal(JSON.parse(answer.text).data.length, CUSTOMERS);
    });
});
