// Statement numbers ("TRX/" or "VOID/" + the day as yyMMdd + "/" + a running part) are the
// server's, as order numbers are: each till numbers its statements from what it holds, so two
// tills of one tenant booking on the same day send the same number. A new statement keeps the
// number it was sent with while the tenant holds none like it; otherwise it gets the next free
// running part of its prefix (everything up to the last "/"; "TRX/" and its day when the number
// has no running part). A cashier's number is kept only when it is of the statement's kind and
// its stored day, and the running part the server would give next or a free one below it, so a
// number far along the day, or of another day or kind, never moves the day's numbering. The
// tenant's counter of that prefix stays locked until the write's transaction ends, so two
// statements are never given one number, and a unique index on (tenant, number) refuses a
// duplicate from any path (made at start, lib/schema-steps.mjs). An update never changes a
// number.

import { ensureStatementCounters, shopDay, STATEMENT_COUNTERS } from '../../lib/ledger.mjs';

const COUNTERS = STATEMENT_COUNTERS;
// A prefix ending in "/", then a running part a number can hold exactly.
const NUMBERED = /^(.{1,60}\/)([0-9]{1,9})$/;
// How many numbers past the counter are looked up at once.
const AHEAD = 4;

const pad = (running) => String(running).padStart(3, '0');

// The number a new statement of the tenant is stored with. Runs inside the create's transaction.
// `own`, when given, is the only prefix the statement may carry (a cashier's: its kind and its
// own day); a number sent with it is kept only when its running part is the one the server would
// give next, or a free one below it, written as the server writes it.
export async function statementNumber(trx, tenant, sent, createdAt, own = null) {
    const text = typeof sent === 'string' ? sent.trim() : '';
    const given = NUMBERED.exec(text);
    const prefix = own ?? (given ? given[1] : `TRX/${shopDay(createdAt)}/`);
    await ensureStatementCounters(trx);
    // Taking the counter's row locks it: the numbers of one prefix are given one at a time.
    const [{ last }] = await trx(COUNTERS)
        .insert({ subscription: tenant, prefix, last: 0 })
        .onConflict(['subscription', 'prefix'])
        .merge({ last: trx.raw('??', [`${COUNTERS}.last`]) })
        .returning('last');
    // Whether the tenant holds a number. The numbers this statement may get (the one sent and
    // the next few of the prefix) are read together, and a number asked for past them with the
    // few after it.
    const heldNumbers = new Map(); // number -> whether the tenant holds it
    const readHeld = async (numbers) => {
        const unknown = [...new Set(numbers)].filter((n) => n !== '' && !heldNumbers.has(n));
        if (unknown.length === 0) return;
        for (const number of unknown) heldNumbers.set(number, false);
        const found = await trx('AccountStatements')
            .where({ subscription: tenant })
            .whereIn('number', unknown)
            .pluck('number');
        for (const number of found) heldNumbers.set(number, true);
    };
    const following = (from) => Array.from({ length: AHEAD }, (_, i) => prefix + pad(from + 1 + i));
    const held = async (number) => {
        if (!heldNumbers.has(number)) {
            const running = number.startsWith(prefix) ? Number(number.slice(prefix.length)) : NaN;
            await readHeld([number, ...(Number.isInteger(running) ? following(running) : [])]);
        }
        return heldNumbers.get(number);
    };
    const nextFree = async (from) => {
        let running = from;
        do running += 1;
        while (await held(prefix + pad(running)));
        return running;
    };
    const stored = Number(last);
    await readHeld([text, ...following(stored)]);
    let running = stored;
    let number;
    if (own) {
        const next = await nextFree(running);
        const wanted = given && given[1] === own ? Number(given[2]) : null;
        const asServer = wanted !== null && wanted >= 1 && text === own + pad(wanted);
        if (asServer && wanted === next) {
            number = text;
            running = next;
        } else if (asServer && wanted < next && !(await held(text))) {
            number = text;
        } else {
            number = own + pad(next);
            running = next;
        }
    } else if (text !== '' && !(await held(text))) {
        number = text;
        if (given) running = Math.max(running, Number(given[2]));
    } else {
        running = await nextFree(running);
        number = prefix + pad(running);
    }
    if (running !== stored)
        await trx(COUNTERS).where({ subscription: tenant, prefix }).update({ last: running });
    return number;
}

// A new statement's number, for a caller of a tenant (an administrator writes what it sends). A
// cashier books only a sale's payment ("TRX/") or its void's refund ("VOID/"), numbered by its
// own stored day; owners and admins keep the books and may keep a free number of their own.
export async function serverStatementNumber(payload, caller, { database }) {
    if (!caller?.tenant) return;
    const own =
        caller.role === 'kasir'
            ? `${payload.type === 'Credit' ? 'VOID' : 'TRX'}/${shopDay(payload.created_at)}/`
            : null;
    payload.number = await statementNumber(
        database, caller.tenant, payload.number, payload.created_at, own,
    );
}

// A statement sent again, or changed, keeps the number it was stored with.
export function keepStoredNumber(payload, collection, accountability) {
    if (collection === 'AccountStatements' && accountability && accountability.admin !== true)
        delete payload.number;
}
