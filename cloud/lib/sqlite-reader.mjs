// A second, read-only SQLite connection for reads outside a transaction. Every query shares the
// server's one connection, so a long write transaction (a batch of 200 rows is a second of the
// server's own work between its statements) held every other shop's read until it ended. With
// the write-ahead log a reader does not wait for a writer: such a read runs here at once, on the
// last committed state, which is all a read outside a transaction could see once it got the
// connection. Writes, raw statements and everything inside a transaction stay on the one
// connection, in the order they always ran. A server whose driver or query builder lacks what
// this replaces does not start.
//
// A tenant's costly reads (a search through every row, a count) run on a reader of their own, so
// the other shops' reads never wait behind their scans on the one reader.

import { AsyncLocalStorage } from 'node:async_hooks';

import { getDatabaseClient } from '@directus/api/database/index';

const READS = new Set(['select', 'first', 'pluck']);
const PATCHED = Symbol('brindo: reads beside the writer');
const SELF = Symbol('brindo: the server\'s own client');
const BUSY_MS = 5000; // a reader waits only while the log is being recovered or restarted

const costly = new AsyncLocalStorage();

// Runs `work` as a costly read: its reads outside a transaction take the costly reads' reader.
export const asCostlyRead = (work) => costly.run(true, work);

// Whether the builder only reads: a query builder's select, not a raw statement, not one pinned
// to a connection (a transaction's).
const onlyReads = (builder) =>
    builder?._method !== undefined && READS.has(builder._method) && !builder._connection && !builder._single?.lock;

// A read-only connection to the server's SQLite file, of its own.
export function openReader(knex) {
    const { driver, connectionSettings } = knex.client;
    return new Promise((resolve, reject) => {
        const db = new driver.Database(connectionSettings.filename, driver.OPEN_READONLY, (error) => {
            if (error) return reject(error);
            db.configure('busyTimeout', BUSY_MS);
            return resolve(db);
        });
    });
}

export function readBesideWriter(knex) {
    if (getDatabaseClient(knex) !== 'sqlite') return;
    const client = knex.client;
    const driver = client.driver;
    const filename = client.connectionSettings?.filename;
    const known =
        typeof client.runner === 'function' &&
        typeof driver?.Database === 'function' &&
        driver.OPEN_READONLY !== undefined &&
        typeof filename === 'string' &&
        filename !== ':memory:';
    if (!known) throw new Error('brindo: the SQLite client is not the one whose reads run beside writes; not starting');
    if (client[PATCHED]) return;
    client[PATCHED] = true;

    const readers = new Map(); // ordinary or costly -> the connection on its way
    const readerConnection = (kind) => {
        if (!readers.has(kind)) {
            readers.set(kind, openReader(knex).catch((error) => {
                readers.delete(kind);
                throw error;
            }));
        }
        return readers.get(kind);
    };

    // The server's own client, also when it is wrapped: its counts and groupings read through a
    // proxy of it (their parameters prepared for the engine), which ran them on the writer
    // behind every write transaction.
    client[SELF] = client;
    const runner = client.runner;
    client.runner = function (builder) {
        const made = runner.call(this, builder);
        // A transaction's client is made from this one's kind: only the server's own client
        // reads beside it.
        const own = this === client || (this?.[SELF] === client && !this.transacting);
        if (!own || !onlyReads(builder)) return made;
        made.ensureConnection = async function (callback, parameters) {
            this.connection = await readerConnection(costly.getStore() === true ? 'costly' : 'ordinary');
            return callback(this, parameters);
        };
        return made;
    };
}
