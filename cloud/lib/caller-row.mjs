// The rights of a shop's users name the caller's own row ($CURRENT_USER.subscription), and the
// server reads that row anew each time it takes her permissions: three or four times for one
// read of a list, each a whole read of the users collection (its query built, a statement, its
// answer processed). Here a shop user's request reads her row with each set of fields once, and
// hands each later ask a copy of that answer. A write of users, in this process or told from
// another, starts over, so a request that changes a user reads her again after it; an ask that
// fails is not kept; outside a signed-in request every read is made as before. A server whose
// users service is not the one this knows does not start.

import { requestOfWork } from './statement-bounds.mjs';

const PATCHED = Symbol('brindo: caller rows read once a request');
const KEPT = Symbol('brindo: caller rows of the request');

let usersWritten = 0;

// Told before and after every write of users.
export function callerRowsChanged() {
    usersWritten += 1;
}

// UsersService: the server's users service class.
export function readCallerRowOnce(UsersService, requestOf = requestOfWork) {
    const proto = UsersService?.prototype;
    if (proto?.[PATCHED]) return;
    const readOne = proto?.readOne;
    if (typeof readOne !== 'function' || readOne.length !== 1)
        throw new Error('brindo: the server\'s users service is not the one whose reads are kept here; not starting');
    proto[PATCHED] = true;
    proto.readOne = function (key, query, opts) {
        const request = requestOf();
        // Only the server's own ask: by key, with the fields alone, without a caller's rights.
        const own =
            typeof request?.user === 'string' && this.accountability === null && opts === undefined &&
            this.collection === 'directus_users' && String(key) === request.user &&
            query !== null && typeof query === 'object' && Array.isArray(query.fields) &&
            Object.keys(query).length === 1 && query.fields.every((f) => typeof f === 'string');
        if (!own) return readOne.call(this, key, query, opts);
        if (request[KEPT]?.written !== usersWritten) request[KEPT] = { written: usersWritten, rows: new Map() };
        const kept = request[KEPT];
        const at = JSON.stringify([this.collection, String(key), query.fields]);
        let answer = kept.rows.get(at);
        if (!answer) {
            answer = readOne.call(this, key, query, opts);
            kept.rows.set(at, answer);
            answer.catch(() => {
                if (kept.rows.get(at) === answer) kept.rows.delete(at);
            });
        }
        return answer.then((row) => structuredClone(row));
    };
}
