// A PostgreSQL statement with values goes to the database as five messages (parse, bind,
// describe, execute, sync), and the driver writes each to its socket on its own: five system
// calls for every statement, the largest single cost of a small statement in the server's
// thread. Here they are held back while the driver makes them and written at once, the same
// bytes in the same order. A server whose driver lacks what this wraps does not start.

import { isPostgres } from './engine.mjs';

const PATCHED = Symbol('brindo: statements written whole');

export function writeStatementsWhole(knex) {
    if (!isPostgres(knex)) return;
    const Query = knex.client?.driver?.Query;
    if (typeof Query?.prototype?.prepare !== 'function' || Query.prototype.prepare.length !== 1)
        throw new Error('brindo: the PostgreSQL driver is not the one whose writes are joined here; not starting');
    if (Query.prototype[PATCHED]) return;
    Query.prototype[PATCHED] = true;
    const prepare = Query.prototype.prepare;
    Query.prototype.prepare = function (connection) {
        const stream = connection?.stream;
        if (typeof stream?.cork !== 'function') return prepare.call(this, connection);
        stream.cork();
        try {
            return prepare.call(this, connection);
        } finally {
            stream.uncork();
        }
    };
}
