// Every bound of the guard holds for the whole server however many processes serve it: the same
// cases run against one process keeping its counts in memory, and against one, two and three
// processes keeping them in a Redis server they share (each "process" a store of its own, with
// its own connections, lines and leases; the calls go to them in turn). A process that dies
// holding places leaves nothing taken for longer than a place's life.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
    SharedFairTurns,
    SharedKeyCounts,
    SharedLiveSessions,
    SharedSignInPlaces,
    SharedTenantTurns,
    SharedUploadReservations,
    SharedUserRequests,
    SharedUserSockets,
} from '../lib/shared-bounds.mjs';
import { RedisPlaces, StoreUnavailable } from '../lib/shared-places.mjs';
import { FairTurns, LiveSessions, SignInPlaces, WaitedTooLong } from '../lib/sign-in-bounds.mjs';
import { TenantTurns } from '../lib/tenant-turns.mjs';
import { KeyCounts, UploadReservations, UserRequests, UserSockets } from '../lib/user-bounds.mjs';
import { noRedis, startRedis } from './redis.mjs';
import { until } from './peer.mjs';

// A place's life where a process is killed: short, so its places lapse soon (long enough that
// the living renew theirs on a loaded machine). The other cases keep the server's own.
const TTL_MS = 3000;

let redis;
let round = 0;
const stores = [];

// `count` stores of one server (their keys under one prefix of their own).
function storesOf(count, ttlMs = undefined) {
    const prefix = `t${(round += 1)}:`;
    const made = Array.from({ length: count }, () => new RedisPlaces({ url: redis.url }, { prefix, ttlMs, pollMs: 50 }));
    stores.push(...made);
    return made;
}

// Each case: its name, and make(kind, ...limits) -> one bound per process.
const servers = [
    { name: 'one process, its counts in memory', memory: true, processes: 1 },
    { name: 'one process, its counts in Redis', processes: 1 },
    { name: 'two processes', processes: 2 },
    { name: 'three processes', processes: 3 },
];

// Calls go to the processes in turn.
const inTurn = (bounds) => {
    let next = 0;
    return () => bounds[(next++) % bounds.length];
};

function boundsOf(server) {
    const shared = server.memory ? null : storesOf(server.processes);
    const each = (memory, sharedOne) => (shared ? shared.map(sharedOne) : [memory()]);
    return {
        requests: (limits) => inTurn(each(() => new UserRequests(limits), (s) => new SharedUserRequests(limits, s))),
        // Also onItsWay(tenant): its writes running and waiting, as the server knows them.
        turns: (limits) => {
            const bounds = each(() => new TenantTurns(limits), (s) => new SharedTenantTurns('writes', limits, s));
            const onItsWay = async (tenant) => {
                if (shared) return shared[0].count(`writes:${tenant}`, { line: true });
                const turn = bounds[0].turns.get(tenant);
                return turn ? turn.active + turn.waiting.length : 0;
            };
            return Object.assign(inTurn(bounds), { onItsWay });
        },
        sockets: (limits) => inTurn(each(() => new UserSockets(limits), (s) => new SharedUserSockets(limits, s))),
        counts: (limit) => inTurn(each(() => new KeyCounts(limit), (s) => new SharedKeyCounts('unsigned', limit, s))),
        uploads: () => inTurn(each(() => new UploadReservations(), (s) => new SharedUploadReservations(s))),
        signIns: (limits) => inTurn(each(() => new SignInPlaces(limits), (s) => new SharedSignInPlaces(limits, s))),
        sessions: (limits) => inTurn(each(() => new LiveSessions(limits), (s) => new SharedLiveSessions(limits, s))),
        strangers: (limits) => inTurn(each(() => new FairTurns(limits), (s) => new SharedFairTurns('strangers', limits, s))),
        checks: (limits, now) => inTurn(each(() => new FairTurns(limits, now), (s) => new SharedFairTurns('checks', limits, s, now))),
    };
}

const settle = (ms = 150) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the guard\'s bounds over the processes of a server', { skip: noRedis }, () => {
    before(async () => {
        redis = await startRedis();
    });
    after(async () => {
        await Promise.all(stores.map((store) => store.close()));
        await redis?.stop();
    });

    for (const server of servers) {
        describe(server.name, () => {
            test('a user\'s requests run a few at once, the next wait in order, past them refused', async () => {
                const next = boundsOf(server).requests(() => ({ atOnce: 2, waiting: 2, pauseMs: 0 }));
                const ran = [];
                const enter = async (user, name) => {
                    const place = await next().enter(user);
                    place?.ready.then(() => ran.push(name));
                    return place;
                };
                const a1 = await enter('a', 'a1');
                const a2 = await enter('a', 'a2');
                const a3 = await enter('a', 'a3');
                const a4 = await enter('a', 'a4');
                assert.equal(await enter('a', 'a5'), null, 'past the waiting ones');
                const b1 = await enter('b', 'b1');
                await settle();
                assert.deepEqual(ran, ['a1', 'a2', 'b1']);

                a3.leave(); // dropped while it waited
                a1.leave();
                a1.leave(); // a second leave frees nothing more
                await until(() => ran.length === 4, 'a4 running');
                await settle();
                assert.deepEqual(ran, ['a1', 'a2', 'b1', 'a4']);
                const a6 = await enter('a', 'a6');
                const a7 = await enter('a', 'a7');
                assert.equal(await enter('a', 'a8'), null, 'two wait again, no more');
                for (const place of [a2, b1]) place.leave();
                await until(() => ran.length === 5, 'a6 running');
                await settle();
                assert.deepEqual(ran.slice(4), ['a6'], 'in the order they came, whichever process they came to');
                a4.leave();
                await until(() => ran.length === 6, 'a7 running');
                a6.leave();
                a7.leave();
            });

            test('a tenant\'s writes beyond its turns wait in order; a failed one passes its turn; '
                + 'another tenant\'s do not wait', async () => {
                const next = boundsOf(server).turns(() => ({ atOnce: 2, pauseMs: 0 }));
                const started = [];
                const ends = {};
                const write = (tenant, name) => next().run(tenant, () => {
                    started.push(name);
                    return new Promise((resolve, reject) => {
                        ends[name] = { resolve, reject };
                    });
                });
                const runs = [];
                for (const [i, name] of ['a1', 'a2', 'a3', 'a4'].entries()) {
                    runs.push(write('a', name));
                    // The order they come in is the order the server knows them in.
                    await until(async () => (await next.onItsWay('a')) === i + 1, `${name} known`);
                }
                runs.push(write('b', 'b1'));
                await until(() => started.length === 3, 'three running');
                await settle();
                assert.deepEqual([...started].sort(), ['a1', 'a2', 'b1'], 'those that run at once, in any order');

                ends.a1.resolve('done');
                assert.equal(await runs[0], 'done');
                await until(() => started.length === 4, 'a3 running');
                ends.a2.reject(new Error('refused'));
                await assert.rejects(runs[1], /refused/);
                await until(() => started.length === 5, 'a4 running');
                assert.deepEqual(started.slice(3), ['a3', 'a4'], 'those that waited, in the order they came');
                for (const name of ['a3', 'a4', 'b1']) ends[name].resolve(name);
                await Promise.all(runs.slice(2));
            });

            test('a user holds a few sockets, a socket stays its first user\'s', async () => {
                const next = boundsOf(server).sockets(() => ({ perUser: 2 }));
                // A socket lives in one process: each is judged by the process it came to.
                const sockets = [{}, {}, {}, {}].map(() => ({ bound: next() }));
                const join = (socket, user) => socket.bound.join(socket, user);
                const [s1, s2, s3, s4] = sockets;
                assert.equal(await join(s1, 'u'), true);
                assert.equal(await join(s1, 'u'), true, 'signing in again as herself');
                assert.equal(await join(s2, 'u'), true);
                assert.equal(await join(s3, 'u'), false);
                assert.equal(await join(s3, 'v'), true, 'another user');
                assert.equal(await join(s2, 'v'), false, 'a socket stays its first user\'s');
                assert.equal(await join(s4, 'u'), false, 'so her places stay taken');
                s1.bound.leave(s1);
                await until(async () => join(s4, 'u'), 'the place a closed socket left');
                for (const socket of sockets) socket.bound.leave(socket);
                // The server may sign in a socket that has closed meanwhile: it takes no place.
                assert.equal(await join(s1, 'u'), false, 'a socket that left');
                const closed = { bound: next(), readyState: 3, OPEN: 1 };
                assert.equal(await join(closed, 'u'), false, 'a closed socket');
                const [s5, s6] = [{}, {}].map(() => ({ bound: next() }));
                await until(async () => (await join(s5, 'u')) && join(s6, 'u'), 'her places free');
                for (const socket of [s5, s6]) socket.bound.leave(socket);
            });

            test('an address\'s unsigned sockets and a tenant\'s uploads on their way are counted', async () => {
                const bounds = boundsOf(server);
                const counts = bounds.counts(() => 2);
                const first = await counts().take('1.1.1.1');
                const second = await counts().take('1.1.1.1');
                assert.ok(first && second);
                assert.equal(await counts().take('1.1.1.1'), null);
                assert.ok(await counts().take('2.2.2.2'), 'another address');
                first();
                await until(async () => (await counts().take('1.1.1.1')) !== null, 'the place given back');

                const uploads = bounds.uploads();
                const room = 100;
                const a = await uploads().reserve('shop', 60, room);
                assert.ok(a);
                assert.equal(await uploads().reserve('shop', 50, room), null, 'two that fit one by one, not together');
                assert.ok(await uploads().reserve('other', 50, room), 'another shop\'s room');
                const b = await uploads().reserve('shop', 40, room);
                assert.ok(b, 'what is left');
                a();
                a(); // once
                const c = await uploads().reserve('shop', 60, room);
                assert.ok(c);
                assert.equal(await uploads().reserve('shop', 1, room), null);
            });

            test('password checks run a few at once in the whole server; a stranger that waited too '
                + 'long is refused unrun; a failing check frees its turn', async () => {
                // The time a check waited is told by a clock the test moves.
                let clock = 0;
                const next = boundsOf(server).checks(() => ({ atOnce: 2, strangerWaitMs: 1000 }), () => clock);
                let running = 0;
                let most = 0;
                const ends = [];
                const check = () => {
                    running += 1;
                    most = Math.max(most, running);
                    return new Promise((resolve) => ends.push(() => {
                        running -= 1;
                        resolve('checked');
                    }));
                };
                const held = [next().run('a', check), next().run('b', check)];
                await until(() => running === 2, 'two checks running');
                const late = next().run('c', check);
                late.catch(() => {}); // refused as soon as a place frees, whichever process frees it
                const known = next().run('k', check, { goesFirst: true });
                await settle(300);
                assert.equal(running, 2, 'no third check while two run');
                clock = 1500;
                ends.shift()();
                await until(() => running === 2 && ends.length === 2, 'the known pair\'s check running');
                ends.shift()();
                await assert.rejects(late, WaitedTooLong);
                ends.shift()();
                assert.deepEqual(await Promise.all([...held, known]), ['checked', 'checked', 'checked']);
                await assert.rejects(next().run('a', () => {
                    throw new Error('rusak');
                }), /rusak/);
                const again = await Promise.all([1, 2, 3].map(() => next().run('a', async () => 'lagi')));
                assert.deepEqual(again, ['lagi', 'lagi', 'lagi']);
                assert.equal(most, 2);
            });

            test('a caller that goes first takes the next freed check before any stranger, whichever '
                + 'process the stranger came to', async () => {
                const next = boundsOf(server).checks(() => ({ atOnce: 2, strangerWaitMs: 60_000 }));
                const [knownsOwn, strangersOwn] = [next(), next()];
                const started = [];
                const ends = [];
                const check = (name) => () => {
                    started.push(name);
                    return new Promise((resolve) => ends.push(() => resolve(name)));
                };
                const runs = ['s1', 's2'].map((name) => strangersOwn.run(name, check(name)));
                await until(() => started.length === 2, 'two strangers\' checks running');
                runs.push(knownsOwn.run('k', check('k'), { goesFirst: true }));
                await settle(300);
                assert.equal(started.length, 2, 'no third check while two run');
                // A stranger comes to the process whose check has just ended.
                ends.shift()();
                await settle(0);
                runs.push(strangersOwn.run('s3', check('s3')));
                await until(() => started.length === 3, 'a third check running');
                await settle(100);
                assert.deepEqual(started.slice(2), ['k'], 'the known caller\'s check next');
                while (started.length < 4 || ends.length > 0) {
                    ends.shift()?.();
                    await settle(50);
                }
                assert.deepEqual(await Promise.all(runs), ['s1', 's2', 'k', 's3']);
            });

            test('strangers never hold more than their share of the checks, and a known caller starts at '
                + 'once while they hold it', async () => {
                const next = boundsOf(server).checks(() => ({ atOnce: 4, othersAtOnce: 2, strangerWaitMs: 60_000 }));
                const running = new Set();
                let mostStrangers = 0;
                const ends = new Map();
                const check = (name) => () => {
                    running.add(name);
                    mostStrangers = Math.max(mostStrangers, [...running].filter((n) => n.startsWith('s')).length);
                    return new Promise((resolve) => ends.set(name, () => {
                        running.delete(name);
                        resolve(name);
                    }));
                };
                const runs = ['s1', 's2', 's3', 's4', 's5'].map((name) => next().run(name, check(name)));
                await until(() => running.size >= 2, 'strangers\' checks running');
                await settle(300);
                assert.equal(running.size, 2, 'no more strangers than their share');
                // Whichever process each comes to, with no check ending meanwhile.
                runs.push(next().run('k1', check('k1'), { goesFirst: true }));
                runs.push(next().run('k2', check('k2'), { goesFirst: true }));
                await until(() => running.has('k1') && running.has('k2'), 'the known callers\' checks running', 2000);
                // A stranger's check that ends gives its place to the next stranger only.
                const [first] = [...running];
                ends.get(first)();
                await until(() => running.size === 4, 'the next stranger\'s check running');
                await settle(300);
                assert.equal(running.size, 4);
                while (ends.size < 7 || running.size > 0) {
                    for (const name of running) ends.get(name)();
                    await settle(50);
                }
                assert.deepEqual(await Promise.all(runs), ['s1', 's2', 's3', 's4', 's5', 'k1', 'k2']);
                assert.equal(mostStrangers, 2);
            });

            test('a sign-in\'s place: a stranger\'s bounded per address; a known pair and a live session '
                + 'have rooms of their own, known to every process', async () => {
                const bounds = boundsOf(server);
                const next = bounds.signIns(() => ({
                    perAddress: 2, perTrusted: 1, perSession: 1, trustedForMs: 60_000, trustedKept: 2,
                }));
                const enter = (address, email) => next().enter(address, email);
                const a = [await enter('1.1.1.1', 'x'), await enter('1.1.1.1', 'y')];
                assert.equal(await enter('1.1.1.1', 'z'), null, 'past the address\'s bound');
                assert.ok(await enter('2.2.2.2', 'x'), 'another address');

                const own = await enter('7.7.7.7', 'x');
                assert.equal(own.trusted, false);
                await own.succeeded();
                await own.leave();
                await settle(50);
                assert.equal(await next().knowsAddress('7.7.7.7'), true, 'its address known to every process');
                assert.equal(await next().knowsAddress('1.1.1.1'), false);
                const known = await enter('7.7.7.7', 'x');
                assert.equal(known?.trusted, true, 'known to every process');
                const again = await enter('7.7.7.7', 'x');
                assert.equal(again?.trusted, false, 'its room full, it goes among the strangers');
                await known.leave();
                await known.leave(); // a second leave frees nothing more
                await again.leave();
                for (const place of a) await place.leave();
                assert.ok(await enter('1.1.1.1', 'z'), 'the address\'s places given back');

                const live = bounds.sessions(() => ({ sessionsForMs: 60_000, sessionsKept: 10 }));
                await live().add('token-1');
                const key = await live().liveKey('token-1');
                assert.ok(key, 'a session handed out by one process is known to every one');
                assert.equal(await live().liveKey('token-2'), null);
                const refresh = await next().enterRefresh('8.8.8.8', key);
                assert.equal(refresh.trusted, true);
                assert.equal((await next().enterRefresh('8.8.8.8', key)).trusted, false, 'its room holds one');
                await live().forget('token-1');
                assert.equal(await live().liveKey('token-1'), null, 'forgotten once ended');
            });

            test('the strangers\' line holds its size and its running work in the whole server; a '
                + 'newcomer takes the place of the newest of a crowd', async () => {
                const line = boundsOf(server).strangers(() => ({
                    atOnce: 1, strangerWaitMs: 60_000, perKey: 1, kept: 3,
                }));
                let running = 0;
                let most = 0;
                const ends = [];
                const work = () => {
                    running += 1;
                    most = Math.max(most, running);
                    return new Promise((resolve) => ends.push(() => {
                        running -= 1;
                        resolve('done');
                    }));
                };
                // A crowd from one address: each process's share of it.
                const crowd = [1, 2, 3].map(() => line().run('crowd', work, { key: null }));
                for (const one of crowd) one.catch(() => {});
                await until(() => running === 1, 'one running');
                await settle(200);
                const newcomer = line().run('new', work, { key: null });
                const outcomes = await Promise.allSettled([newcomer, ...crowd].map((p) => Promise.race([p, settle(300)])));
                const refused = outcomes.filter((o) => o.status === 'rejected');
                assert.equal(refused.length, 1, 'one refused, the line holding three');
                assert.ok(refused.every((o) => o.reason instanceof WaitedTooLong));
                const all = [newcomer, ...crowd];
                let settled = 0;
                for (const one of all) one.then(() => (settled += 1), () => (settled += 1));
                while (settled < all.length) {
                    ends.shift()?.();
                    await settle(50);
                }
                assert.equal(most, 1, 'one at once in the whole server');
            });

            test('a newcomer gets a place in a full line whichever process holds the crowd waiting', async () => {
                const line = boundsOf(server).strangers(() => ({
                    atOnce: 1, strangerWaitMs: 60_000, perKey: 1, kept: 3,
                }));
                const [crowdsOwn, newcomersOwn] = [line(), line()];
                const ends = [];
                const work = () => new Promise((resolve) => ends.push(() => resolve('done')));
                const crowd = [1, 2, 3].map(() => crowdsOwn.run('crowd', work));
                const outcome = crowd.map(() => 'waiting');
                crowd.forEach((one, i) => one.then(() => (outcome[i] = 'ran'), (error) => (outcome[i] = error)));
                await until(() => ends.length === 1, 'one running');
                await settle(200);
                let newcomer = 'waiting';
                const asked = newcomersOwn.run('new', work).then(() => (newcomer = 'ran'), (error) => (newcomer = error));
                await until(() => outcome[2] !== 'waiting', 'the crowd\'s newest gives up its place');
                assert.ok(outcome[2] instanceof WaitedTooLong);
                assert.equal(newcomer, 'waiting', 'the newcomer waits its turn');
                while (newcomer === 'waiting' || outcome.includes('waiting')) {
                    ends.shift()?.();
                    await settle(50);
                }
                await asked;
                assert.equal(newcomer, 'ran');
                assert.deepEqual(outcome.slice(0, 2), ['ran', 'ran']);
            });
        });
    }

    test('a sign-in\'s places take keys of one size however long its e-mail is', async () => {
        const limits = () => ({
            perAddress: 2, perEmail: 2, perTrusted: 1, allAtOnce: 5, trustedForMs: 60_000, trustedKept: 2,
        });
        const [store] = storesOf(1);
        const memory = new SignInPlaces(limits);
        const email = `${'a'.repeat(10_000)}@contoh.id`;
        const shared = await new SharedSignInPlaces(limits, store).enter('1.1.1.1', email);
        await shared.succeeded();
        const inMemory = memory.enter('1.1.1.1', email);
        inMemory.succeeded();
        const client = await store.connection();
        const keys = await client.keys(`${store.prefix}*`);
        assert.ok(keys.length > 0);
        for (const key of keys) assert.ok(key.length < store.prefix.length + 100, key.slice(0, 100));
        const members = await client.zrange(store.key('r', 'signed-in'), 0, -1);
        for (const member of members) assert.ok(member.length < 100, member.slice(0, 100));
        for (const key of [...memory.byPair.keys(), ...memory.trusted.keys()]) assert.ok(key.length < 100, key.slice(0, 100));
        await shared.leave();
        inMemory.leave();
    });

    test('a store that stops answering is answered as unavailable within moments, a place waiting in '
        + 'its line too', async () => {
        const stalled = await startRedis();
        const store = new RedisPlaces({ url: stalled.url }, { prefix: 'stalled:', pollMs: 50 });
        let stopped = false;
        try {
            const first = await store.enter('k', { limit: 1 });
            const second = await store.enter('k', { limit: 1 });
            assert.equal(second.waited, true);
            second.ready.catch(() => {});
            process.kill(stalled.pid, 'SIGSTOP');
            stopped = true;
            // Generous for a loaded machine; without a bound each waits for good.
            await within(assert.rejects(store.take([['x', 1]]), StoreUnavailable), 5000);
            await within(assert.rejects(second.ready, StoreUnavailable), 5000);
            const sockets = new SharedUserSockets(() => ({ perUser: 1 }), store);
            await within(assert.rejects(sockets.join({}, 'u'), StoreUnavailable), 5000, 'a socket\'s sign-in: not one too many');
            first.leave();
            second.leave();
        } finally {
            if (stopped) process.kill(stalled.pid, 'SIGCONT');
            await store.close();
            await stalled.stop();
        }
    });

    test('a place whose taking failed while the store stalled is not left taken once it answers again', async () => {
        const stalled = await startRedis();
        // Places live long here: one left behind is still there when looked for.
        const store = new RedisPlaces({ url: stalled.url }, { prefix: 'left:', pollMs: 50, ttlMs: 120_000 });
        const looker = new RedisPlaces({ url: stalled.url }, { prefix: 'left:' });
        let stopped = false;
        try {
            await Promise.all([store.connection(), looker.connection()]);
            process.kill(stalled.pid, 'SIGSTOP');
            stopped = true;
            // Sent, so the store runs them once it answers again; their callers were told they failed.
            const taking = [
                store.take([['k', 2]]),
                store.take([['watched', 2]], { watched: true }),
                store.enter('line', { limit: 2 }),
                store.takeInLine('strangers', 'a', 4, () => {}),
            ];
            for (const one of taking) await within(assert.rejects(one, StoreUnavailable), 10_000);
            process.kill(stalled.pid, 'SIGCONT');
            stopped = false;
            const held = async () => (await Promise.all([
                looker.count('k'), looker.count('watched'), looker.count('line', { line: true }),
                looker.count('strangers-kept'), looker.count('strangers-kept-of:a'),
            ])).reduce((a, b) => a + b, 0);
            await until(async () => (await held()) === 0, 'given back', 10_000);
        } finally {
            if (stopped) process.kill(stalled.pid, 'SIGCONT');
            await Promise.all([store.close(), looker.close()]);
            await stalled.stop();
        }
    });

    test('a place that leaves its line while it is asked for again stays out of it', async () => {
        const [store] = storesOf(1);
        const first = await store.enter('k', { limit: 1 });
        const second = await store.enter('k', { limit: 1 });
        const client = await store.connection();
        const enter = client.brindoENTER;
        let left = false;
        let looked = false;
        // It leaves (and its place is given back) just as the next look finds it gone.
        client.brindoENTER = async function (...args) {
            if (args.at(-1) !== 'again' || left) return enter.apply(this, args);
            left = true;
            second.leave();
            await settle();
            const answer = await enter.apply(this, args);
            looked = true;
            return answer;
        };
        try {
            // Whatever follows the look is sent before the count, on the same connection.
            await until(() => looked, 'asked for again');
            assert.equal(await store.count('k', { line: true }), 1, 'the running place alone');
        } finally {
            client.brindoENTER = enter;
            first.leave();
        }
    });

    // A process holding places: its user's requests (running and waiting), a socket, an upload
    // and a tenant's turn; it renews them while it lives, then is killed.
    test('a process killed while holding places leaves nothing taken for longer than their life', async () => {
        const [store] = storesOf(1, TTL_MS);
        const holder = spawn(process.execPath, [fileURLToPath(new URL('places-holder.mjs', import.meta.url)),
            redis.url, store.prefix, String(TTL_MS)], { stdio: ['ignore', 'pipe', 'inherit'] });
        const exited = new Promise((resolve) => holder.once('exit', resolve));
        try {
            await new Promise((resolve, reject) => {
                holder.stdout.on('data', (chunk) => String(chunk).includes('held') && resolve());
                holder.once('exit', () => reject(new Error('the holding process ended early')));
            });
            const requests = new SharedUserRequests(() => ({ atOnce: 2, waiting: 2 }), store);
            const turns = new SharedTenantTurns('writes', () => ({ atOnce: 1, pauseMs: 0 }), store);
            const uploads = new SharedUploadReservations(store);
            const sockets = new SharedUserSockets(() => ({ perUser: 1 }), store);

            // Held while it lives, past their life (it renews them).
            await settle(TTL_MS * 2);
            assert.equal(await requests.enter('u'), null, 'her requests running and waiting');
            assert.equal(await uploads.reserve('shop', 1, 100), null, 'its upload');
            assert.equal(await sockets.join({}, 'u'), false, 'her socket');
            let turned = false;
            const turn = turns.run('shop', () => {
                turned = true;
            });
            await settle();
            assert.equal(turned, false, 'the tenant\'s turn');

            const killedAt = Date.now();
            process.kill(holder.pid, 'SIGKILL');
            await exited;
            await within(turn, TTL_MS * 4);
            const lapsed = Date.now() - killedAt;
            assert.ok(lapsed <= TTL_MS * 3, `the turn came back ${lapsed} ms after the kill`);
            await until(async () => (await store.count('requests:u', { line: true })) === 0, 'her requests gone', TTL_MS * 3);
            const place = await requests.enter('u');
            assert.ok(place, 'her requests are served again');
            await place.ready;
            place.leave();
            assert.ok(await uploads.reserve('shop', 100, 100), 'the shop\'s room is whole again');
            assert.equal(await sockets.join({}, 'u'), true, 'her socket\'s place is free');
        } finally {
            holder.kill('SIGKILL');
        }
    });
});

function within(promise, ms, what = '') {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no answer in time ${what}`)), ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}
