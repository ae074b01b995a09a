// SQLite statements kept prepared. The sqlite3 driver prepares, runs and finalizes a statement for
// every query, three trips to its worker threads, and a sale is a score of small statements: a
// query whose rows are read to the end runs here on a statement kept prepared per connection
// (one trip), and so does the transaction control around them. Read to the end, a statement
// holds no transaction open between uses. Queries run for their effect alone (knex's "run",
// which answers the row id and the count of rows changed) and any other statement (schema
// changes, pragmas) go as before. What a query answers and the errors it raises are the driver's
// own either way. A server whose driver lacks what this replaces or uses does not start.

import { getDatabaseClient } from '@directus/api/database/index';

const KEPT = 200; // statements kept per connection, the least recently used dropped
const CACHED = /^\s*(select|insert|update|delete|with|begin|commit|rollback|savepoint|release)\b/i;
const PATCHED = Symbol('brindo: statements kept prepared');

const kept = new WeakMap(); // connection -> Map of SQL text -> prepared statement

function statementsOf(connection) {
    let statements = kept.get(connection);
    if (!statements) {
        statements = new Map();
        kept.set(connection, statements);
        // The driver closes a connection only once its statements are finalized.
        const close = connection.close.bind(connection);
        connection.close = (callback) => {
            const open = [...statements.values()];
            statements.clear();
            Promise.all(
                open.map((p) => p.then((s) => s && new Promise((done) => s.finalize(done)))),
            ).then(() => close(callback));
            return connection;
        };
    }
    return statements;
}

// The statement for the SQL, prepared once; null when it does not prepare (the caller then runs
// it as before, which reports the error as the driver does).
function prepared(connection, sql) {
    const statements = statementsOf(connection);
    let statement = statements.get(sql);
    if (statement) {
        statements.delete(sql);
    } else {
        statement = new Promise((resolve) => {
            const made = connection.prepare(sql, (error) => resolve(error ? null : made));
        });
        if (statements.size >= KEPT) {
            const [oldest, dropped] = statements.entries().next().value;
            statements.delete(oldest);
            dropped.then((s) => s?.finalize());
        }
    }
    statements.set(sql, statement);
    // One that failed to prepare is not kept.
    statement.then((s) => s === null && statements.get(sql) === statement && statements.delete(sql));
    return statement;
}

const has = (object, ...names) => names.every((name) => typeof object?.[name] === 'function');

export function keepStatementsPrepared(knex) {
    if (getDatabaseClient(knex) !== 'sqlite') return;
    const dialect = Object.getPrototypeOf(knex.client);
    const driver = knex.client.driver;
    const known =
        has(dialect, '_query') &&
        dialect._query.length === 2 &&
        has(driver?.Database?.prototype, 'prepare', 'close') &&
        has(driver?.Statement?.prototype, 'all', 'finalize');
    if (!known)
        throw new Error('brindo: the SQLite driver is not the one whose statements are kept here; not starting');
    if (dialect[PATCHED]) return;
    dialect[PATCHED] = true;
    const query = dialect._query;
    dialect._query = function (connection, obj) {
        // As the dialect chooses: "run" for a write that answers no rows.
        const run = ['insert', 'update'].includes(obj.method)
            ? !obj.returning
            : ['counter', 'del'].includes(obj.method);
        if (run || !obj.sql || !CACHED.test(obj.sql) || typeof connection?.prepare !== 'function')
            return query.call(this, connection, obj);
        return prepared(connection, obj.sql).then((statement) => {
            if (!statement) return query.call(this, connection, obj);
            return new Promise((resolve, reject) => {
                statement.all(obj.bindings ?? [], function (error, response) {
                    if (error) return reject(error);
                    obj.response = response;
                    obj.context = this;
                    return resolve(obj);
                });
            });
        });
    };
}
