// The look-ups every write from a device makes (a row by the device's "local_id", the next order
// number, a sale's statements and stock rows) go through an index, so that a push does not slow
// down as the tenant's history grows. Read from the test server's own database, on either engine.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, test } from 'node:test';

import pg from 'pg';
import sqlite3 from 'sqlite3';

import { businessCollections } from '../schema/collections.mjs';
import { skip } from './peer.mjs';

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');

function sqlitePlan(sql) {
    return new Promise((resolve, reject) => {
        const file = join(runDir, 'data.db');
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

// PostgreSQL's plans for the small test tables need not use an index, so its catalogue is read
// instead: the indexes of the table, as their definitions.
async function postgresIndexes(collection) {
    const secrets = readFileSync(join(runDir, 'secrets.env'), 'utf8');
    const client = new pg.Client({
        host: '127.0.0.1',
        port: Number(readFileSync(join(runDir, 'db-port'), 'utf8')),
        database: 'brindo',
        user: 'brindo',
        password: /^DB_PASSWORD=(.*)$/m.exec(secrets)[1],
    });
    await client.connect();
    try {
        const { rows } = await client.query(
            'SELECT indexdef FROM pg_indexes WHERE tablename = $1',
            [collection],
        );
        return rows.map((r) => r.indexdef).join('; ');
    } finally {
        await client.end();
    }
}

const engineFile = join(runDir, 'engine');
const postgres = existsSync(engineFile) && readFileSync(engineFile, 'utf8').trim() === 'postgres';

describe('look-ups of a push', { skip }, () => {
    test('find their rows through an index, not by reading the whole collection', async () => {
        const id = "'00000000-0000-4000-8000-000000000000'";
        // [collection, condition, the column the index must find the rows by]
        const lookups = [
            ...businessCollections.map((c) => [c.collection, "local_id = 'x'", 'local_id']),
            ['Orders', "number = 'SO-1'", 'number'],
            ['AccountStatements', `entity = 'Orders' AND entity_id IN (${id}, 'x')`, 'entity_id'],
            ['Stocks', `item = ${id} AND orders = ${id}`, 'orders'],
        ];
        for (const [collection, where, column] of lookups) {
            const sql = `SELECT id FROM "${collection}" WHERE subscription = ${id} AND ${where}`;
            if (postgres) {
                const indexes = await postgresIndexes(collection);
                const onColumn = new RegExp(`\\(subscription, ${column}\\)`);
                assert.match(indexes, onColumn, `${sql}: ${indexes}`);
            } else {
                const plan = await sqlitePlan(sql);
                const byIndex = new RegExp(`USING (COVERING )?INDEX \\S+ \\([^)]*\\b${column}=`);
                assert.match(plan, byIndex, `${sql}: ${plan}`);
            }
        }
    });
});
