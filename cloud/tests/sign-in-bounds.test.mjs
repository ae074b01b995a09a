// The bookkeeping of password work on its own (lib/sign-in-bounds.mjs): work runs a few at a
// time, known pairs first and strangers by turns of their address (one that asked least lately
// first), a key's work a few at once, a stranger that waited too long refused unrun, when its time
// is up; a stranger's place is bounded per address and in all, a pair that signed in lately and a
// session handed out lately have rooms of their own. The server's side is in sign-in.test.mjs and
// entrance.test.mjs.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { checksAtOnce, FairTurns, strangersChecksAtOnce, LiveSessions, SignInPlaces, WaitedTooLong } from '../lib/sign-in-bounds.mjs';

const settle = () => new Promise((resolve) => setImmediate(resolve));

// Work that runs until told to end.
function heldWork(ran, name) {
    let end;
    const ended = new Promise((resolve) => {
        end = resolve;
    });
    return { work: () => (ran.push(name), ended), end: () => end(name) };
}

test('work runs a few at once: known pairs first, then strangers by turns of their address', async () => {
    let clock = 0;
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }), () => clock);
    const ran = [];
    const works = {};
    const run = (lane, name, options) => {
        works[name] = heldWork(ran, name);
        return turns.run(lane, works[name].work, options);
    };
    const answers = [
        run('a', 'a1'), run('a', 'a2'), run('a', 'a3'), run('b', 'b1'), run('c', 'c1'),
        run('known', 'k1', { goesFirst: true }),
    ];
    await settle();
    assert.deepEqual(ran, ['a1']);
    assert.equal(turns.waiting, 5);
    // a had its turn: b and c, which had none, go before its next.
    for (const name of ['a1', 'k1', 'b1', 'c1', 'a2']) {
        works[name].end();
        await settle();
    }
    assert.deepEqual(ran, ['a1', 'k1', 'b1', 'c1', 'a2', 'a3']);
    works.a3.end();
    assert.deepEqual(await Promise.all(answers), ['a1', 'a2', 'a3', 'b1', 'c1', 'k1']);
    assert.equal(turns.running, 0);
});

test('a stranger\'s check that waited too long is refused unrun; a known pair\'s is not', async () => {
    let clock = 0;
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }), () => clock);
    const ran = [];
    const first = heldWork(ran, 'first');
    turns.run('a', first.work);
    const late = turns.run('b', () => ran.push('late'));
    const known = turns.run('k', () => ran.push('known'), { goesFirst: true });
    clock = 1500;
    const fresh = turns.run('c', () => ran.push('fresh'));
    first.end();
    await assert.rejects(late, WaitedTooLong);
    await Promise.all([known, fresh]);
    assert.deepEqual(ran, ['first', 'known', 'fresh']);
});

test('work with no bound on its wait waits for its turn however long', async () => {
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: Infinity }));
    const busy = heldWork([], 'busy');
    turns.run('a', busy.work);
    const waiting = turns.run('b', () => 'ran');
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(turns.waiting, 1);
    busy.end();
    assert.equal(await waiting, 'ran');
});

test('a failing check frees its turn', async () => {
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }));
    await assert.rejects(turns.run('a', () => { throw new Error('rusak'); }), /rusak/);
    assert.equal(await turns.run('a', () => 'lagi'), 'lagi');
    assert.equal(turns.running, 0);
});

test('a lane that asked least lately goes first, then the one whose turn is longest past', async () => {
    let clock = 0;
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }), () => clock);
    const ran = [];
    const works = {};
    const run = (lane, name) => {
        works[name] = heldWork(ran, name);
        return turns.run(lane, works[name].work);
    };
    run('a', 'a1');
    run('a', 'a2');
    run('b', 'b1');
    run('b', 'b2');
    await settle();
    for (const name of ['a1', 'b1']) {
        works[name].end();
        await settle();
    }
    run('c', 'c1'); // new, while a and b each had a turn
    clock = 500;
    works.a2.end();
    await settle();
    assert.deepEqual(ran, ['a1', 'b1', 'a2', 'c1']);
    works.c1.end();
    await settle();
    assert.deepEqual(ran, ['a1', 'b1', 'a2', 'c1', 'b2']);
    works.b2.end();
});

test('an address that keeps asking waits behind one that asks now and then, whatever its turns', async () => {
    let clock = 0;
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }), () => clock);
    const ran = [];
    const busy = heldWork(ran, 'busy');
    turns.run('k', busy.work, { goesFirst: true });
    // Fifty addresses each asked ten times a second ago (refused or done), and ask again now.
    for (let a = 0; a < 50; a += 1) turns.asked.set(`f${a}`, { n: 10, at: -1000 });
    for (let a = 0; a < 50; a += 1) turns.run(`f${a}`, () => ran.push(`f${a}`));
    turns.run('new', () => ran.push('new'));
    busy.end();
    await settle();
    assert.equal(ran[1], 'new', 'the newcomer went first');
});

test('work of one key runs a few at once; the rest of its lane and others go meanwhile', async () => {
    const turns = new FairTurns(() => ({ atOnce: 3, strangerWaitMs: 10000, perKey: 2 }));
    const ran = [];
    const works = {};
    const run = (lane, name, key) => {
        works[name] = heldWork(ran, name);
        return turns.run(lane, works[name].work, { key });
    };
    run('a', 'x1', 'x');
    run('b', 'x2', 'x');
    run('c', 'x3', 'x');
    run('c', 'y1', 'y');
    await settle();
    assert.deepEqual(ran, ['x1', 'x2', 'y1'], 'x past its two waits; y of the same lane goes');
    works.x1.end();
    await settle();
    assert.deepEqual(ran, ['x1', 'x2', 'y1', 'x3']);
});

test('a stranger waits no longer than its time from when it came, and is refused then', async () => {
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 300 }));
    const busy = heldWork([], 'busy');
    turns.run('a', busy.work, { goesFirst: true });
    const startedAt = performance.now();
    const refusedAt = (promise) => promise.then(() => null, (error) => {
        assert.ok(error instanceof WaitedTooLong);
        return performance.now() - startedAt;
    });
    const waited = refusedAt(turns.run('b', () => 'never'));
    // Came 250 ms ago (its turn at the door already waited): 50 ms are left; one that came 400 ms
    // ago has none.
    const late = refusedAt(turns.run('c', () => 'never', { since: performance.now() - 250 }));
    const over = refusedAt(turns.run('d', () => 'never', { since: performance.now() - 400 }));
    const [overAt, lateAt, waitedAt] = await Promise.all([over, late, waited]);
    assert.ok(overAt < lateAt && lateAt < waitedAt, `${overAt}, ${lateAt}, ${waitedAt}`);
    assert.ok(lateAt >= 45 && waitedAt >= 295, `refused before its time was up: ${lateAt}, ${waitedAt}`);
    assert.equal(turns.waiting, 0);
    busy.end();
});

test('checks at once: the cores left beside the reads, one thread each, at least two', () => {
    assert.deepEqual([2, 4, 8, 16, 32, 64].map(checksAtOnce), [2, 2, 6, 14, 30, 62]);
});

test('strangers\' share of the checks: half of them, rounded up, at least one', () => {
    assert.deepEqual([1, 2, 3, 6, 7, 14].map(strangersChecksAtOnce), [1, 1, 2, 3, 4, 7]);
});

test('a stranger\'s place is bounded per address; a known pair has its own room, past it a stranger', () => {
    let clock = 0;
    const places = new SignInPlaces(() => ({
        perAddress: 2, perTrusted: 1, perSession: 1, trustedForMs: 1000, trustedKept: 2,
    }), () => clock);
    const enter = (address, email) => places.enter(address, email);

    const a = [enter('1.1.1.1', 'x'), enter('1.1.1.1', 'y')];
    assert.equal(enter('1.1.1.1', 'z'), null, 'past the address\'s bound');
    a[0].leave();
    a[0].leave(); // a second leave frees nothing more
    a.push(enter('1.1.1.1', 'z'));
    assert.equal(enter('1.1.1.1', 'w'), null);

    // x signs in from 7.7.7.7: that pair keeps room of its own, whatever strangers hold there.
    const own = enter('7.7.7.7', 'x');
    assert.equal(own.trusted, false, 'not known yet');
    own.succeeded();
    assert.deepEqual([places.knowsAddress('7.7.7.7'), places.knowsAddress('1.1.1.1')], [true, false]);
    const other = enter('7.7.7.7', 'y');
    assert.equal(enter('7.7.7.7', 'v'), null, 'the address is full');
    const known = enter('7.7.7.7', 'x');
    assert.equal(known?.trusted, true);
    assert.equal(enter('7.7.7.7', 'x'), null, 'past its room a known pair is a stranger, and the address is full');
    other.leave();
    const overflow = enter('7.7.7.7', 'x');
    assert.equal(overflow?.trusted, false, 'past its room a known pair waits as strangers do');
    for (const place of [own, overflow, known]) place.leave();

    // Room is kept for a while, for so many pairs.
    clock = 2000;
    assert.equal(enter('7.7.7.7', 'x').trusted, false, 'forgotten after its time');
    for (const pair of [['8.8.8.8', 'p'], ['9.9.9.9', 'q'], ['7.7.7.7', 'x']]) {
        const place = enter(...pair);
        place.succeeded();
        place.leave();
    }
    assert.equal(places.trusted.size, 2, 'the oldest pair is forgotten first');
    assert.deepEqual(['7.7.7.7', '8.8.8.8', '9.9.9.9'].map((a) => places.knowsAddress(a)), [true, false, true]);
    assert.equal(enter('8.8.8.8', 'p').trusted, false);
    assert.equal(enter('7.7.7.7', 'x').trusted, true);
});

test('strangers in line are few: a newcomer takes the newest place of the address holding the most', async () => {
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 10000, kept: 4 }));
    const ran = [];
    const busy = heldWork(ran, 'busy');
    const outcome = (promise) => promise.then(() => 'ran', (error) => (error instanceof WaitedTooLong ? 'refused' : error));
    const answers = {};
    answers.a1 = outcome(turns.run('a', busy.work));
    for (const name of ['a2', 'a3', 'b1']) answers[name] = outcome(turns.run(name[0], () => ran.push(name)));
    // Full: a holds three, b one, c none.
    answers.c1 = outcome(turns.run('c', () => ran.push('c1')));
    assert.equal(await answers.a3, 'refused', 'the newest of the address holding the most gave way');
    answers.b2 = outcome(turns.run('b', () => ran.push('b2')));
    assert.equal(await answers.b2, 'refused', 'b would hold as many as a: no place for it');
    answers.d1 = outcome(turns.run('d', () => ran.push('d1')));
    assert.equal(await answers.a2, 'refused');
    busy.end();
    await Promise.all(Object.values(answers));
    // (b, which asked twice, after c and d, which asked once.)
    assert.deepEqual(ran, ['busy', 'c1', 'd1', 'b1']);
    assert.equal(turns.heldByLane.size, 0);
});

test('a refresh of a session handed out lately has its own room; any other is a stranger\'s', () => {
    let clock = 0;
    const sessions = new LiveSessions(() => ({ sessionsForMs: 1000, sessionsKept: 2 }), () => clock);
    const places = new SignInPlaces(() => ({
        perAddress: 1, perTrusted: 1, perSession: 1, trustedForMs: 1000, trustedKept: 2,
    }), () => clock);
    sessions.add('token-a');
    const stranger = places.enterRefresh('1.1.1.1', sessions.liveKey('made-up'));
    assert.equal(stranger.trusted, false);
    assert.equal(places.enterRefresh('1.1.1.1', null), null, 'the address is full');
    const live = places.enterRefresh('1.1.1.1', sessions.liveKey('token-a'));
    assert.equal(live?.trusted, true, 'a live session goes in whatever strangers hold');
    assert.equal(places.enterRefresh('2.2.2.2', sessions.liveKey('token-a')).trusted, false,
        'past its room, a stranger\'s');
    live.succeeded(); // (a refresh makes no pair known)
    assert.equal(places.trusted.size, 0);
    live.leave();

    sessions.forget('token-a');
    assert.equal(sessions.liveKey('token-a'), null, 'refreshed or ended: forgotten');
    sessions.add('token-b');
    sessions.add('token-c');
    sessions.add('token-d');
    assert.equal(sessions.liveKey('token-b'), null, 'the oldest forgotten past the count');
    assert.notEqual(sessions.liveKey('token-d'), null);
    clock = 2000;
    assert.equal(sessions.liveKey('token-d'), null, 'forgotten after its time');
    assert.ok(!JSON.stringify([...sessions.handedOut.keys()]).includes('token'), 'kept as digests alone');
});
