// A tenant's writes take turns: beyond the writes it may run at once they wait in order, a write
// that fails passes its turn on, and another tenant never waits for them.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TenantTurns } from '../lib/tenant-turns.mjs';

test('a tenant\'s writes beyond its turns wait in order; another tenant\'s do not', async () => {
    const turns = new TenantTurns(() => ({ atOnce: 2, pauseMs: 0 }));
    const started = [];
    const ends = {};
    const write = (tenant, name) =>
        turns.run(tenant, () => {
            started.push(name);
            return new Promise((resolve, reject) => {
                ends[name] = { resolve, reject };
            });
        });
    const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

    const runs = ['a1', 'a2', 'a3', 'a4'].map((name) => write('a', name));
    runs.push(write('b', 'b1'));
    await settle();
    assert.deepEqual(started, ['a1', 'a2', 'b1']);

    ends.a1.resolve('done');
    assert.equal(await runs[0], 'done');
    await settle();
    assert.deepEqual(started, ['a1', 'a2', 'b1', 'a3']);

    ends.a2.reject(new Error('refused'));
    await assert.rejects(runs[1], /refused/);
    await settle();
    assert.deepEqual(started, ['a1', 'a2', 'b1', 'a3', 'a4']);

    for (const name of ['a3', 'a4', 'b1']) ends[name].resolve(name);
    await Promise.allSettled(runs);
    assert.equal(turns.turns.size, 0, 'a tenant without writes is forgotten');
});
