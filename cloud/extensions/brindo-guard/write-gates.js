// The gates of the server's many-row write routes: "/items", GraphQL and imports. Each gate is
// mounted on its route the way the server's own router is ("app.use"), so it meets every
// spelling the router accepts ("/GraphQL", "/items/Customers/", "/Utils/Import/…") and judges
// the request by the route that will run it, not by how its path is written. For a user of a
// tenant it:
// - refuses a cashier's GraphQL writes and imports (403): a cashier's device writes through
//   "/items" and the checkout actions only;
// - counts the rows the request would write (an "/items" batch, every alias and list of a GraphQL
//   mutation, the rows of an imported file, nested rows included) and refuses more than the cap
//   (400) before any of them is written; the server itself stops a write only once its rows
//   outnumber the cap, after writing the rows before, and counts each GraphQL field and each
//   imported row apart;
// - runs the tenant's writes of several rows in the tenant's turns (tenant-turns), holding no
//   database connection while they wait.

import { Readable } from 'node:stream';

import Busboy from 'busboy';
import { getOperationAST, parse as parseGraphql, valueFromASTUntyped } from 'graphql';
import Papa from 'papaparse';

import { InvalidPayloadError } from '@directus/errors';

import { refused } from '../../lib/tenancy.mjs';

// An imported file is read whole before it runs; a file this large holds far more rows than
// one request may write.
export const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

// The rows a payload writes: each object, each element of a list (an id in a list of related
// rows changes that row), and the rows nested in them.
export function rowsIn(value) {
    if (Array.isArray(value))
        return value.reduce((n, v) => n + (isPlain(v) || Array.isArray(v) ? rowsIn(v) : 1), 0);
    if (!isPlain(value)) return 0;
    let rows = 1;
    for (const inner of Object.values(value)) {
        if (isPlain(inner) || Array.isArray(inner)) rows += rowsIn(inner);
    }
    return rows;
}

// "/items": a batch is an array, or keys, or a query (whose rows the server counts from its keys
// before it writes any).
function itemsWrite(req) {
    if (!['POST', 'PATCH', 'DELETE'].includes(req.method)) return null;
    const body = req.body;
    if (Array.isArray(body)) return { batch: true, rows: rowsIn(body) };
    if (!isPlain(body)) return { batch: false, rows: 1 };
    if (Array.isArray(body.keys)) return { batch: true, rows: Math.max(body.keys.length, 1) };
    if ('query' in body) return { batch: true, rows: 0 };
    return { batch: false, rows: Math.max(rowsIn(body), 1) };
}

// The rows of one root field of a mutation: its "ids", or its "data" (one object or a list).
function fieldRows(field, variables) {
    const args = {};
    for (const argument of field.arguments ?? [])
        args[argument.name.value] = valueFromASTUntyped(argument.value, variables);
    const ids = Array.isArray(args.ids) ? args.ids.length : 0;
    const data = args.data === undefined || args.data === null ? 0 : rowsIn(args.data);
    return Math.max(1, ids, data);
}

// The rows the mutation the server would run writes, summed over every root field (each alias
// is a write of its own), fragments included. Null when the request is not a mutation.
export function graphqlWrite(body) {
    if (!isPlain(body) || typeof body.query !== 'string') return null;
    let document;
    try {
        document = parseGraphql(body.query);
    } catch {
        return null; // the server answers what it cannot read
    }
    const operation = getOperationAST(document, body.operationName || null);
    if (operation?.operation !== 'mutation') return null;
    const fragments = new Map(
        document.definitions
            .filter((d) => d.kind === 'FragmentDefinition')
            .map((d) => [d.name.value, d]),
    );
    const variables = {};
    for (const definition of operation.variableDefinitions ?? []) {
        if (definition.defaultValue)
            variables[definition.variable.name.value] = valueFromASTUntyped(definition.defaultValue);
    }
    if (isPlain(body.variables)) Object.assign(variables, body.variables);
    let rows = 0;
    const walk = (selectionSet, inside) => {
        for (const selection of selectionSet.selections) {
            if (selection.kind === 'Field') rows += fieldRows(selection, variables);
            else if (selection.kind === 'InlineFragment') walk(selection.selectionSet, inside);
            else if (selection.kind === 'FragmentSpread' && !inside.has(selection.name.value)) {
                const fragment = fragments.get(selection.name.value);
                if (fragment)
                    walk(fragment.selectionSet, new Set([...inside, selection.name.value]));
            }
        }
    };
    walk(operation.selectionSet, new Set());
    return { batch: true, rows };
}

// The request's bytes, at most `limit` of them.
function readBody(req, limit) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > limit) {
                req.removeAllListeners('data');
                req.resume();
                reject(new InvalidPayloadError({ reason: 'The imported file is too large' }));
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => resolve(Buffer.concat(chunks)));
        req.on('error', reject);
    });
}

// The first file of a multipart body: its bytes and type; null when there is none.
function fileOf(headers, raw) {
    return new Promise((resolve, reject) => {
        let busboy;
        try {
            busboy = Busboy({ headers });
        } catch {
            resolve(null); // not multipart: the server refuses it itself
            return;
        }
        let found = null;
        busboy.on('file', (_name, stream, { mimeType }) => {
            const chunks = [];
            stream.on('data', (chunk) => {
                if (!found) chunks.push(chunk);
            });
            stream.on('end', () => {
                found ??= { mimeType, bytes: Buffer.concat(chunks) };
            });
        });
        busboy.on('error', () => resolve(null));
        busboy.on('close', () => resolve(found));
        Readable.from([raw], { objectMode: false }).pipe(busboy);
    });
}

// The rows an import of the file writes, read as the server's import reads it: a JSON array, or
// CSV with a header line (every line after it a row).
export function importedRows(mimeType, bytes) {
    const text = bytes.toString('utf8');
    if (mimeType === 'application/json') {
        let rows;
        try {
            rows = JSON.parse(text);
        } catch {
            throw new InvalidPayloadError({ reason: 'The imported file is not JSON' });
        }
        if (!Array.isArray(rows))
            throw new InvalidPayloadError({ reason: 'The imported file must hold a list' });
        return rowsIn(rows);
    }
    if (mimeType === 'text/csv' || mimeType === 'application/vnd.ms-excel') {
        const parsed = Papa.parse(text, { header: true, dynamicTyping: false });
        return parsed.data.length;
    }
    return 0; // the server refuses other types
}

// Reads the import's file ahead of the server, which then reads the same bytes again.
async function importWrite(req) {
    if (req.method !== 'POST') return null;
    const raw = await readBody(req, MAX_IMPORT_BYTES);
    req.pipe = (destination, options) =>
        Readable.from([raw], { objectMode: false }).pipe(destination, options);
    const file = await fileOf(req.headers, raw);
    return { batch: true, rows: file ? importedRows(file.mimeType, file.bytes) : 0 };
}

// cap: the most rows one request may write; callerOf(accountability) -> {tenant, role};
// inTenantTurn(tenant, work) runs work in the tenant's turn.
export function installWriteGates(app, { cap, callerOf, inTenantTurn }) {
    const gate = (kind, measure) => async (req, res, next) => {
        const accountability = req.accountability;
        if (!accountability?.user || accountability.admin === true) return next();
        let caller;
        try {
            caller = await callerOf(accountability);
        } catch {
            return next(); // the write's own rights answer
        }
        let write;
        try {
            if (caller.role === 'kasir' && kind !== 'items') {
                // Only writes are refused: a cashier's GraphQL reads stay open.
                const writes = kind === 'import' ? req.method === 'POST' : graphqlWrite(req.body);
                if (writes) throw refused('A cashier writes through "/items" and the checkout actions.');
            }
            write = await measure(req);
        } catch (error) {
            return next(error);
        }
        if (!write) return next();
        if (write.rows > cap) {
            return next(new InvalidPayloadError({
                reason: `A request writes at most ${cap} rows; this one would write ${write.rows}`,
            }));
        }
        if (!write.batch) return next();
        inTenantTurn(caller.tenant, () => new Promise((done) => {
            res.once('finish', done);
            res.once('close', done);
            next();
        })).catch(next);
    };
    app.use('/items', gate('items', itemsWrite));
    // GraphQL runs a mutation only when it is sent by POST.
    app.use('/graphql', gate('graphql', (req) => (req.method === 'POST' ? graphqlWrite(req.body) : null)));
    app.use('/utils/import', gate('import', importWrite));
}
