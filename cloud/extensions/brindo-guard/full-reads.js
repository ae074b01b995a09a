// A tenant user's costly reads of a collection wait for the tenant's read turn
// (lib/tenant-turns.mjs), holding nothing but their connection, and keep the turn until their
// answer is made or the request ends: a read of every row (or of more rows than a page of the
// application's holds), any count, and a search through every row (a text matched anywhere in a
// field). So one shop's costliest reads run one at a time, whatever their kind. On SQLite they
// read on a connection of their own, beside the one the other reads share (lib/sqlite-reader.mjs).
//
// A large answer, of rows or of counted groups, is made in pages (lib/paged-reads.mjs) and
// written as each is made, the server's thread given to everyone else between two pages; it is
// the answer the server would give, in its shape and order, only sent in parts. An answer of at
// most 500 rows or groups is the server's own, in one piece.

import { LARGEST_PAGE } from '../../lib/app-requests.mjs';
import { WHOLE_ROWS, countsGroups, readInPages } from '../../lib/paged-reads.mjs';
import { asCostlyRead } from '../../lib/sqlite-reader.mjs';
import { onRequestEnd } from './user-bounds.js';

// Operators that compare a text anywhere in a field: the database reads every row for them.
const SEARCHES = /^_n?i?(contains|starts_with|ends_with)$|^_regex$/;

function searches(filter, depth = 0) {
    if (typeof filter !== 'object' || filter === null || depth > 64) return false;
    return Object.entries(filter).some(([key, value]) => SEARCHES.test(key) || searches(value, depth + 1));
}

const readsMany = (limit) => limit === -1 || (typeof limit === 'number' && limit > LARGEST_PAGE);

// What a GET "/items/<collection>" costs: 'paged' for a read made in pages, 'turn' for one that
// takes the turn as it is, null for a read of a page of rows.
function costOf(req) {
    if (req.method !== 'GET') return null;
    const segments = req.path.split('/').filter(Boolean);
    if (segments.length !== 1) return null;
    const query = req.sanitizedQuery ?? {};
    if (query.aggregate || query.group) return query.limit === -1 && countsGroups(query) ? 'paged' : 'turn';
    if (readsMany(query.limit)) return query.limit === -1 || query.limit > WHOLE_ROWS ? 'paged' : 'turn';
    return searches(query.filter) ? 'turn' : null;
}

// The server's own headers of a read's answer (its "respond" step).
function startAnswer(res) {
    res.status(200);
    res.setHeader('Cache-Control', 'no-cache');
    res.setHeader('Vary', 'Origin, Cache-Control');
    res.setHeader('Content-Type', 'application/json; charset=utf-8');
}

class Gone extends Error {}

// Reads in pages and writes each as it is made; calls next() instead when the answer is one page.
async function answerInPages(req, res, next, database) {
    const collection = req.path.split('/').filter(Boolean)[0];
    let started = false;
    let items = false;
    let paged;
    try {
        paged = await readInPages(collection, req.sanitizedQuery, {
            accountability: req.accountability,
            schema: req.schema,
            database,
        }, async (text) => {
            if (req.socket.destroyed) throw new Gone();
            if (!started) {
                startAnswer(res);
                res.write('{"data":[');
                started = true;
            }
            if (text) res.write(items ? `,${text}` : text);
            items ||= Boolean(text);
            await new Promise(setImmediate);
        });
    } catch (error) {
        if (error instanceof Gone) return;
        // A failure before the first page is answered as the server answers it; after, the answer
        // is cut, so the caller never takes a part for the whole.
        if (!started) return next(error);
        res.destroy();
        return;
    }
    if (!paged) return asCostlyRead(next);
    if (paged.whole) {
        startAnswer(res);
        res.json({ data: paged.whole });
        return;
    }
    res.end(']}');
}

// callerOf(accountability) -> {tenant}; inReadTurn(tenant, work) runs work in the tenant's turn.
export function installFullReadTurns(app, { callerOf, inReadTurn, database }) {
    app.use('/items', async (req, res, next) => {
        let caller;
        let cost;
        try {
            const accountability = req.accountability;
            cost = accountability?.user && accountability.admin !== true ? costOf(req) : null;
            if (!cost) return next();
            caller = await callerOf(accountability);
        } catch (error) {
            return next(error);
        }
        return inReadTurn(caller.tenant, () => new Promise((done) => {
            // The turn passes on once the answer is made: a till that takes its time to download
            // it holds up no other read of its shop (its own place it keeps until then).
            res.once('prefinish', done);
            onRequestEnd(req, res, done);
            if (req.socket.destroyed) return;
            if (cost === 'paged') answerInPages(req, res, next, database);
            else asCostlyRead(next);
        })).catch(next);
    });
}
