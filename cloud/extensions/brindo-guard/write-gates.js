// The gates of the server's many-row write routes, "/items" and imports. Each is mounted on its
// route the way the server's own router is ("app.use"), so it meets every spelling the router
// accepts ("/items/Customers/", "/Utils/Import/…") and judges the request by the route that
// will run it.
// - "/items", for a user of a tenant: counts the rows the request would write (a batch, the rows
//   nested in a row) and refuses more than the cap (400) before any of them is written; the
//   server itself stops a write only once its rows outnumber the cap, after writing the rows
//   before. A batch the role has no right to write at all is refused (403) before it waits for
//   anything, and the others run in the tenant's turns (tenant-turns), holding no database
//   connection while they wait. A request refused here takes no turn.
// - imports, the server's administrator's alone: anyone else is refused (403) before the file is
//   read. The administrator's file is counted as it arrives and refused (400) as soon as its rows
//   pass the cap, the rest neither kept nor parsed. A request of no file or of several files is
//   refused (the server answers after its first file and imports the others after the answer
//   went out), and a file of no rows is answered at once (the server would hold its transaction
//   open for good, waiting for a row).

import { Readable } from 'node:stream';

import Busboy from 'busboy';
import Papa from 'papaparse';
import streamJson from 'stream-json';

import { InvalidPayloadError } from '@directus/errors';

import { refused } from '../../lib/tenancy.mjs';
import { onRequestEnd } from './user-bounds.js';

// The most bytes an import's request carries; a file this large holds far more rows than one
// request may write.
const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const invalid = (reason) => new InvalidPayloadError({ reason });

// The rows a payload writes: each object, each element of a list (an id in a list of related
// rows changes that row), and the rows nested in them. Counted without recursion, so no nesting
// can overflow the stack.
export function rowsIn(value) {
    const nested = (v) => isPlain(v) || Array.isArray(v);
    const pending = nested(value) ? [value] : [];
    let rows = 0;
    while (pending.length > 0) {
        const next = pending.pop();
        if (isPlain(next)) rows += 1;
        for (const inner of Object.values(next)) {
            if (nested(inner)) pending.push(inner);
            else if (Array.isArray(next)) rows += 1;
        }
    }
    return rows;
}

const ACTIONS = { POST: 'create', PATCH: 'update', DELETE: 'delete' };

// "/items": a batch is a list (of rows to create, of ids to delete); anything else is one row.
function itemsWrite(req) {
    const action = ACTIONS[req.method];
    if (!action) return null;
    let collection;
    try {
        collection = decodeURIComponent(req.path.split('/')[1] ?? '');
    } catch {
        return null; // the server answers what it cannot route
    }
    const body = req.body;
    if (Array.isArray(body)) return { action, collection, batch: true, rows: rowsIn(body) };
    return { action, collection, batch: false, rows: Math.max(rowsIn(body), 1) };
}

// Counts the rows of a JSON file as it arrives, as rowsIn counts them: each object inside the
// list and each plain value of a list. A file that is not one list of JSON fails the stream.
function jsonRowCounter(onRow) {
    const tokens = streamJson.parser({ streamValues: false });
    const open = []; // 'a' or 'o' per container entered
    tokens.on('data', ({ name }) => {
        if (open.length === 0 && name !== 'startArray') {
            tokens.destroy(invalid('The imported file must hold a list'));
            return;
        }
        if (name === 'startArray') open.push('a');
        else if (name === 'startObject') {
            onRow();
            open.push('o');
        } else if (name === 'endArray' || name === 'endObject') open.pop();
        else if (name !== 'keyValue' && open.at(-1) === 'a') onRow();
    });
    return { stream: tokens, failure: () => invalid('The imported file is not a JSON list') };
}

// A CSV file's rows as the server's import reads them (the header line, then a row a line).
function csvRowCounter(onRow) {
    const rows = Papa.parse(Papa.NODE_STREAM_INPUT, { header: true });
    rows.on('data', onRow);
    return { stream: rows, failure: () => invalid('The imported file is not CSV') };
}

const counters = {
    'application/json': jsonRowCounter,
    'text/csv': csvRowCounter,
    'application/vnd.ms-excel': csvRowCounter,
};

// Reads the request's file ahead of the server, counting its rows, and answers either a refusal
// or {raw, rows, counted}: the bytes the server reads again, and the rows of a counted type
// (another type is left to the server, which refuses it). Not multipart: {pass: true}.
function countImport(req, cap) {
    return new Promise((resolve) => {
        let busboy;
        try {
            busboy = Busboy({ headers: req.headers });
        } catch {
            resolve({ pass: true }); // not multipart: the server refuses it itself
            return;
        }
        const chunks = [];
        let size = 0;
        let files = 0;
        let rows = 0;
        let counted = false;
        let settled = false;
        let counting = Promise.resolve();
        const finish = (outcome) => {
            if (settled) return;
            settled = true;
            req.unpipe(busboy);
            req.removeListener('data', keep);
            // What is left of a refused file is let through unread, so the connection carries
            // the next request whole.
            if (outcome.refusal) req.resume();
            resolve(outcome);
        };
        const refuse = (refusal) => finish({ refusal });
        function keep(chunk) {
            size += chunk.length;
            if (size > MAX_IMPORT_BYTES) refuse(invalid('The imported file is too large'));
            else chunks.push(chunk);
        }
        busboy.on('file', (_name, stream, { mimeType }) => {
            files += 1;
            const counter = counters[mimeType];
            if (files > 1 || !counter) {
                stream.resume();
                if (files > 1) refuse(invalid('An import takes one file'));
                return;
            }
            counted = true;
            const { stream: rowsOf, failure } = counter(() => {
                rows += 1;
                if (rows > cap)
                    refuse(invalid(`A request writes at most ${cap} rows; this file holds more`));
            });
            counting = new Promise((done) => {
                rowsOf.on('error', (error) => {
                    refuse(error instanceof InvalidPayloadError ? error : failure());
                    done();
                });
                rowsOf.on('end', done);
            });
            stream.pipe(rowsOf);
        });
        busboy.on('error', () => finish({ pass: true })); // the server answers what it cannot read
        busboy.on('close', () => {
            counting.then(() => {
                if (files === 0) refuse(invalid('An import sends its file'));
                else finish({ raw: Buffer.concat(chunks), rows, counted });
            });
        });
        req.on('data', keep);
        req.pipe(busboy);
    });
}

// cap: the most rows one request may write; callerOf(accountability) -> {tenant, role};
// mayWrite(accountability, collection, action) throws when the role may not write there at all;
// inTenantTurn(tenant, work) runs work in the tenant's turn.
export function installWriteGates(app, { cap, callerOf, mayWrite, inTenantTurn }) {
    app.use('/items', async (req, res, next) => {
        let caller;
        try {
            const accountability = req.accountability;
            if (!accountability?.user || accountability.admin === true) return next();
            const write = itemsWrite(req);
            if (!write) return next();
            if (write.rows > cap) {
                return next(invalid(`A request writes at most ${cap} rows; this one would write ${write.rows}`));
            }
            if (!write.batch) return next();
            caller = await callerOf(accountability);
            await mayWrite(accountability, write.collection, write.action);
        } catch (error) {
            return next(error);
        }
        return inTenantTurn(caller.tenant, () => new Promise((done) => {
            onRequestEnd(req, res, done);
            next();
        })).catch(next);
    });
    app.use('/utils/import', (req, res, next) => {
        if (req.method !== 'POST') return next();
        if (req.accountability?.admin !== true)
            return next(refused('Imports are the server administrator\'s.'));
        countImport(req, cap).then((outcome) => {
            if (outcome.refusal) return next(outcome.refusal);
            if (outcome.pass) return next();
            if (outcome.counted && outcome.rows === 0) return res.status(200).end();
            const { raw } = outcome;
            req.pipe = (destination, options) =>
                Readable.from([raw], { objectMode: false }).pipe(destination, options);
            return next();
        }).catch(next);
    });
}
