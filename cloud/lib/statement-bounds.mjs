// On PostgreSQL each statement of a tenant user's request has a time bound, the database's own
// (statement_timeout): a read or write that would run longer is cancelled by the database and
// answered 503, and the connection it held goes back to the pool. The server's administrator
// and the server's own start (its schema steps, before any request) keep no bound; statements
// of no request in particular (a sign-in, the server's own upkeep) take the connection as it
// is.
//
// The bound is a setting of the connection, so it is set where it changes: a connection from the
// pool gets it (or loses it) before the first statement of a request that wants otherwise, for
// the session outside a transaction and for that transaction alone inside one (SET LOCAL ends
// with it, whether it commits or rolls back). A server whose driver lacks what this replaces
// does not start.

import { AsyncLocalStorage } from 'node:async_hooks';

import { createError } from '@directus/errors';

import { isPostgres } from './engine.mjs';

// Longer than any statement of the application's requests (a full read of a large shop's
// collection takes a second or two) and than the turn a sale's row lock waits for (5 s, whose
// own answer must come first).
export const TENANT_STATEMENT_MS = 15000;

const PATCHED = Symbol('brindo: tenant statements bounded');
const tenantRequest = new AsyncLocalStorage();

// Runs `work` as a tenant user's request (of `user`, her id): the statements it starts are bounded.
export const asTenantRequest = (work, user = null) => tenantRequest.run({ bounded: true, user }, work);
// Runs `work` as the server administrator's request: its statements are not.
export const asServerRequest = (work) => tenantRequest.run({ bounded: false, user: null }, work);
// The signed-in request the running work belongs to ({bounded, user}, an object of its own for
// each request, for what is kept for its length alone), or undefined outside one.
export const requestOfWork = () => tenantRequest.getStore();

const TRANSACTION_STARTS = /^\s*begin\b/i;
const TRANSACTION_ENDS = /^\s*(commit|rollback)\s*;?\s*$/i;

export function boundTenantStatements(knex, ms = TENANT_STATEMENT_MS) {
    if (!isPostgres(knex)) return;
    const dialect = Object.getPrototypeOf(knex.client);
    if (typeof dialect._query !== 'function' || dialect._query.length !== 2)
        throw new Error('brindo: the PostgreSQL client is not the one whose statements are bounded here; not starting');
    if (dialect[PATCHED]) return;
    dialect[PATCHED] = true;
    const query = dialect._query;
    const set = (self, connection, sql) => query.call(self, connection, { sql, bindings: [], method: 'raw' });
    dialect._query = async function (connection, obj) {
        const asked = tenantRequest.getStore()?.bounded;
        const state = (connection.brindoTimeout ??= { session: 0, local: null, inTransaction: false });
        const sql = typeof obj.sql === 'string' ? obj.sql : '';
        if (TRANSACTION_STARTS.test(sql)) {
            const answer = await query.call(this, connection, obj);
            state.inTransaction = true;
            state.local = null;
            return answer;
        }
        if (TRANSACTION_ENDS.test(sql)) {
            state.inTransaction = false;
            state.local = null;
            return query.call(this, connection, obj);
        }
        if (asked === undefined) return query.call(this, connection, obj);
        const wanted = asked ? ms : 0;
        if (state.inTransaction) {
            if ((state.local ?? state.session) !== wanted) {
                await set(this, connection, `SET LOCAL statement_timeout = ${wanted}`);
                state.local = wanted;
            }
        } else if (state.session !== wanted) {
            await set(this, connection, `SET statement_timeout = ${wanted}`);
            state.session = wanted;
        }
        return query.call(this, connection, obj);
    };
}

const StatementTooLong = createError(
    'REQUEST_TOO_LONG',
    'This request runs longer than the server gives one; it was stopped.',
    503,
);

// The database's answer to a statement it cancelled at its time bound, or null.
export function tooLongOf(error) {
    return error?.code === '57014' ? new StatementTooLong() : null;
}
