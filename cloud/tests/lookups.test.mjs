// The look-ups every write from a device makes (a row by the device's "local_id", the next order
// number, a sale's statements and stock rows) go through an index, so that a push does not slow
// down as the tenant's history grows. Read from the test server's own database file.

import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import sqlite3 from 'sqlite3';

import { businessCollections } from '../tools/collections.mjs';
import { skip } from './peer.mjs';

function planOf(file, sql) {
    return new Promise((resolve, reject) => {
        const db = new sqlite3.Database(file, sqlite3.OPEN_READONLY, (opened) => {
            if (opened) return reject(opened);
            db.all(`EXPLAIN QUERY PLAN ${sql}`, (error, rows) => {
                db.close();
                if (error) reject(error);
                else resolve(rows.map((r) => r.detail).join('; '));
            });
        });
    });
}

describe('look-ups of a push', { skip }, () => {
    test('find their rows through an index, not by reading the whole collection', async () => {
        const file = join(dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? ''), 'data.db');
        const lookups = [
            ...businessCollections.map((c) => [c.collection, 'local_id = ?']),
            ['Orders', 'number = ?'],
            ['AccountStatements', "entity = 'Orders' AND entity_id IN (?, ?)"],
            ['Stocks', 'item = ? AND orders = ?'],
        ];
        for (const [collection, where] of lookups) {
            const sql = `SELECT id FROM "${collection}" WHERE subscription = ? AND ${where}`;
            const plan = await planOf(file, sql);
            assert.match(plan, /USING (COVERING )?INDEX/, `${sql}: ${plan}`);
        }
    });
});
