// The bookkeeping of password work on its own (lib/sign-in-bounds.mjs): checks run a few at a
// time, known pairs first and strangers by turns of their address, a stranger that waited too long
// is refused unrun; a sign-in's place is bounded per address and per e-mail, and a pair that
// signed in lately has room of its own. The server's side is in sign-in.test.mjs.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FairTurns, SignInPlaces, WaitedTooLong } from '../lib/sign-in-bounds.mjs';

const settle = () => new Promise((resolve) => setImmediate(resolve));

// Work that runs until told to end.
function heldWork(ran, name) {
    let end;
    const ended = new Promise((resolve) => {
        end = resolve;
    });
    return { work: () => (ran.push(name), ended), end: () => end(name) };
}

test('checks run a few at once: known pairs first, then strangers by turns of their address', async () => {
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
    for (const name of ['a1', 'k1', 'a2', 'b1', 'c1']) {
        works[name].end();
        await settle();
    }
    assert.deepEqual(ran, ['a1', 'k1', 'a2', 'b1', 'c1', 'a3']);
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

test('a failing check frees its turn', async () => {
    const turns = new FairTurns(() => ({ atOnce: 1, strangerWaitMs: 1000 }));
    await assert.rejects(turns.run('a', () => { throw new Error('rusak'); }), /rusak/);
    assert.equal(await turns.run('a', () => 'lagi'), 'lagi');
    assert.equal(turns.running, 0);
});

test('a sign-in\'s place: bounded per address, per e-mail and in all; a known pair has its own room', () => {
    let clock = 0;
    const places = new SignInPlaces(() => ({
        perAddress: 2, perEmail: 3, perTrusted: 1, allAtOnce: 5, trustedForMs: 1000, trustedKept: 2,
    }), () => clock);
    const enter = (address, email) => places.enter(address, email);

    const a = [enter('1.1.1.1', 'x'), enter('1.1.1.1', 'y')];
    assert.equal(enter('1.1.1.1', 'z'), null, 'past the address\'s bound');
    const x = [enter('2.2.2.2', 'x'), enter('3.3.3.3', 'x')];
    assert.equal(enter('4.4.4.4', 'x'), null, 'past the e-mail\'s bound');
    const all = enter('5.5.5.5', 'w');
    assert.equal(enter('6.6.6.6', 'v'), null, 'past all at once');

    // x signs in from 7.7.7.7: that pair keeps room of its own, whatever strangers hold.
    all.leave();
    const owner = enter('7.7.7.7', 'x');
    assert.equal(owner, null, 'not known yet: the e-mail is full');
    a[0].leave();
    const own = enter('7.7.7.7', 'x');
    own.succeeded();
    own.leave();
    x.push(enter('4.4.4.4', 'x'));
    assert.equal(enter('6.6.6.6', 'x'), null, 'strangers still meet the e-mail\'s bound');
    const known = enter('7.7.7.7', 'x');
    assert.equal(known?.trusted, true);
    assert.equal(enter('7.7.7.7', 'x'), null, 'a known pair is bounded too');
    known.leave();
    known.leave(); // a second leave frees nothing more

    // Room is kept for a while, for so many pairs.
    clock = 2000;
    assert.equal(enter('7.7.7.7', 'x'), null, 'forgotten after its time: a stranger again, the e-mail full');
    for (const place of [...a, ...x]) place.leave();
    for (const pair of [['8.8.8.8', 'p'], ['9.9.9.9', 'q'], ['7.7.7.7', 'x']]) {
        const place = enter(...pair);
        place.succeeded();
        place.leave();
    }
    assert.equal(places.trusted.size, 2, 'the oldest pair is forgotten first');
    assert.equal(enter('8.8.8.8', 'p').trusted, false);
    assert.equal(enter('7.7.7.7', 'x').trusted, true);
});
