// What the server extensions need to know of the database engine under them: SQLite (one shop,
// the tests) runs one transaction at a time on its single connection; PostgreSQL (a cloud shared
// by many shops) runs them side by side, so a read that a write depends on locks its row
// (knex's forNoKeyUpdate: a row lock on PostgreSQL, nothing on SQLite, whose one writer needs
// none; "no key" leaves inserts that only reference the row unblocked).

import pg from 'pg';

import { getDatabaseClient } from '@directus/api/database/index';

// PostgreSQL hands 64-bit integers and numerics over as text. Money is a bigInteger here, and the
// application reads it, and counts, as JSON numbers, as SQLite gives them; a value beyond the
// exact range of a double stays text rather than lose digits.
function exactNumber(text) {
    const value = Number(text);
    return Number.isInteger(value) && !Number.isSafeInteger(value) ? text : value;
}
pg.types.setTypeParser(pg.types.builtins.INT8, exactNumber);
pg.types.setTypeParser(pg.types.builtins.NUMERIC, exactNumber);

// Of the server's own database when no connection is given.
export const isPostgres = (knex) => getDatabaseClient(knex) === 'postgres';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// Whether a value can name a row by a uuid key: PostgreSQL refuses to compare anything else with
// a uuid column (SQLite simply finds nothing).
export const isUuid = (value) => typeof value === 'string' && UUID.test(value);

// SQLite's rollback journal syncs the disk three or four times a commit (the journal, the file,
// the journal's removal); its write-ahead log syncs once, as durably. The mode stays with the
// file. The single connection holds no transaction while the server starts.
export async function journalAhead(knex) {
    if (getDatabaseClient(knex) !== 'sqlite') return;
    await knex.raw('PRAGMA journal_mode = WAL');
}
