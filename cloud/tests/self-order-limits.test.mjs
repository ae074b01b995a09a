// The self-order bounds on their own, with a clock the test moves: a full window refuses, a
// place given back or expired is free again, and a table and an address are counted together.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
    ORDERS_PER_ADDRESS,
    ORDERS_PER_TABLE,
    perAddress,
    perTable,
    reservePlace,
    WindowLimit,
} from '../extensions/brindo-self-order/limits.js';

test('a window refuses when full and frees places as they expire or are given back', () => {
    let now = 0;
    const limit = new WindowLimit(2, 1000, () => now);
    assert.deepEqual([limit.take('a'), limit.take('a'), limit.take('a')], [true, true, false]);
    assert.equal(limit.take('b'), true, 'another key has its own window');
    limit.give('a');
    assert.equal(limit.take('a'), true, 'a place given back is free again');
    now = 999;
    assert.equal(limit.take('a'), false);
    now = 1001;
    assert.equal(limit.take('a'), true, 'places older than the window expire');
});

test('one address is bounded across tables, and a refusal by either takes nothing', () => {
    const address = `test-address-${Math.random()}`;
    const release = [];
    for (let i = 0; i < ORDERS_PER_ADDRESS; i += 1) {
        const place = reservePlace(`table-${address}-${i % 10}`, address);
        assert.ok(place, `order ${i + 1}`);
        release.push(place);
    }
    const tableKey = `fresh-table-${address}`;
    assert.equal(reservePlace(tableKey, address), null, 'the address is full');
    // The refused order left the table's window as it was.
    assert.equal(perTable.recent(tableKey).length, 0);
    release.pop()();
    assert.ok(reservePlace(tableKey, address), 'a place given back by the address is free');
    assert.ok(ORDERS_PER_TABLE < ORDERS_PER_ADDRESS);
    assert.equal(perAddress.recent(address).length, ORDERS_PER_ADDRESS);
});
