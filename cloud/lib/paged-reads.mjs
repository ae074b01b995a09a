// A read of many rows made in pages. The server makes a read's answer in one piece: its rows taken
// from the database, made into the answer and written as one text, each step holding the
// server's one thread for as long as the rows take (a second or more for 50,000 customers), in
// front of every other shop's requests. Here the read is made as the server would make it, a
// page at a time:
// - the keys of the rows it answers, in its order, by the server's own query for the caller's
//   rights, filter, sort, offset and limit (a pk breaks ties of the sort), one statement whose
//   rows are just keys, taken as they are (the server's own handling of 50,000 rows is what
//   holds the thread);
// - each page of those keys read by the server's own read, with the caller's rights and the
//   read's fields, in the same order;
// - a count of every group the same way: the keys in the order of the groups, each page's
//   groups counted by the server and added up.
// Every page reads one snapshot of the database (PostgreSQL: a repeatable-read transaction;
// SQLite: a read transaction on a connection of its own), so the pages together answer what
// one read at the start would have: every row once, whatever changes meanwhile. A few of these
// reads run at once in the whole server; the rest wait their place.

import { getAstFromQuery } from '@directus/api/database/get-ast-from-query/get-ast-from-query';
import { getDBQuery } from '@directus/api/database/run-ast/lib/get-db-query';
import { parseCurrentLevel } from '@directus/api/database/run-ast/lib/parse-current-level';
import emitter from '@directus/api/emitter';
import { fetchPermissions } from '@directus/api/permissions/lib/fetch-permissions';
import { fetchPolicies } from '@directus/api/permissions/lib/fetch-policies';
import { processAst } from '@directus/api/permissions/modules/process-ast/process-ast';
import { runAst } from '@directus/api/database/run-ast/run-ast';
import { ItemsService } from '@directus/api/services/items';

import { isPostgres } from './engine.mjs';
import { openReader } from './sqlite-reader.mjs';
import { TenantTurns } from './tenant-turns.mjs';

// A page's answer is about this much text: the server's work for one (its rows read, made into
// the answer and written) is then some milliseconds, whatever a row holds. The first page is
// small; the next are sized on the rows seen.
const PAGE_BYTES = 128 * 1024;
const FIRST_PAGE = 200;
const MOST_ROWS = 1000;
// The answer is made in one piece when its rows (or groups) are at most this many.
export const WHOLE_ROWS = 500;
// Snapshots open at once in the whole server, each holding a connection while its pages are made.
const SNAPSHOTS = 4;

const places = new TenantTurns(() => ({ atOnce: SNAPSHOTS, pauseMs: 0 }));

// Runs work(knex) on one snapshot of the database, then lets it go.
async function inSnapshot(database, work) {
    const postgres = isPostgres(database);
    const connection = postgres ? undefined : await openReader(database);
    try {
        const trx = await database.transaction(
            postgres ? { isolationLevel: 'repeatable read', readOnly: true } : { connection },
        );
        try {
            const answer = await work(trx);
            await trx.commit();
            return answer;
        } catch (error) {
            await trx.rollback().catch(() => {});
            throw error;
        }
    } finally {
        connection?.close();
    }
}

const withKey = (sort, pk) =>
    (sort ?? []).some((field) => field === pk || field === `-${pk}`) ? [...(sort ?? [])] : [...(sort ?? []), pk];

// The server's own steps of a read: its query as the server's hooks leave it, made into the
// server's tree of what to read and checked against the caller's rights (which throws the
// server's own refusal). A read of rows is sorted to the key, so its order is one order.
async function prepared(collection, query, { accountability, schema, knex }) {
    const asked = await emitter.emitFilter(
        ['items.query', `${collection}.items.query`],
        query,
        { collection },
        { database: knex, schema, accountability },
    );
    const ast = await getAstFromQuery({ collection, query: asked, accountability }, { schema, knex });
    if (!query.aggregate) ast.query.sort = withKey(ast.query.sort, schema.collections[collection].primary);
    return { asked, ast: await processAst({ ast, action: 'read', accountability }, { knex, schema }) };
}

// The keys of the rows `query` answers, in its order: the server's own query for the caller,
// its rows taken as they come (keys need none of the server's handling of a row).
async function keysOf(collection, query, context) {
    const { schema, accountability, knex } = context;
    const pk = schema.collections[collection].primary;
    const { ast } = await prepared(collection, { ...query, fields: [pk] }, context);
    const { fieldNodes } = await parseCurrentLevel(schema, collection, ast.children, ast.query);
    const policies = await fetchPolicies(accountability, { schema, knex });
    const permissions = await fetchPermissions({ action: 'read', accountability, policies }, { schema, knex });
    const rows = await getDBQuery(
        { table: collection, fieldNodes, o2mNodes: [], query: ast.query, cases: ast.cases, permissions },
        { schema, knex },
    );
    const keys = rows.map((row) => row[pk]);
    if (keys.some((key) => key === undefined || key === null))
        throw new Error('brindo: the server\'s query answered rows without their keys');
    return keys;
}

// A read of the rows of some keys, as the server reads `query` (its fields, sort and rights):
// read(keys) answers their rows, in the query's order.
async function readerOf(collection, query, context) {
    const { schema, accountability, knex } = context;
    const pk = schema.collections[collection].primary;
    const { asked, ast } = await prepared(collection, { ...query, filter: { [pk]: { _in: [] } }, limit: -1 }, context);
    return async (keys) => {
        // The server's run copies the tree it is given.
        const tree = { ...ast, query: { ...ast.query, filter: { [pk]: { _in: keys } } } };
        const rows = await runAst(tree, schema, accountability, { knex });
        return emitter.emitFilter(
            ['items.read', `${collection}.items.read`],
            rows,
            { query: asked, collection },
            { database: knex, schema, accountability },
        );
    };
}

// Whether `query` counts groups of rows in a way pages can add up: counts of named fields of
// every row its filter takes, as the application asks for them. Any other count (of "*", which
// the server answers flat, or searched, sorted or from an offset) is the server's own, in one
// piece.
const PAGED_COUNT = new Set(['aggregate', 'group', 'filter', 'limit']);
export const countsGroups = (query) => {
    const aggregates = Object.keys(query.aggregate ?? {});
    const counted = [query.aggregate?.count ?? []].flat();
    return Boolean(query.group?.length) && aggregates.length === 1 && aggregates[0] === 'count' &&
        counted.length > 0 && counted.every((field) => typeof field === 'string' && field !== '*') &&
        Object.keys(query).every((key) => PAGED_COUNT.has(key));
};

// Adds each group of `rows` (the server's answer to a grouped count) into `groups`, a Map of the
// group's values (as text) to its row.
function addGroups(groups, rows, counted) {
    for (const row of rows) {
        const values = { ...row };
        delete values.count;
        const key = JSON.stringify(values);
        const held = groups.get(key);
        if (!held) {
            groups.set(key, row);
            continue;
        }
        for (const field of counted) held.count[field] = Number(held.count[field]) + Number(row.count[field]);
    }
}

// The JSON text of `items` without its brackets.
const inner = (items) => JSON.stringify(items).slice(1, -1);

// Reads `keys` a slice at a time with read(slice), one slice ahead of the one handle(rows, slice)
// is given: the database answers the next while the server makes the last into the answer. A
// slice is as long as size() says once the slice before the last was handled.
async function eachSlice(keys, read, handle, size) {
    let at = 0;
    const next = () => {
        const slice = keys.slice(at, at + size());
        at += slice.length;
        if (slice.length === 0) return null;
        const rows = read(slice);
        rows.catch(() => {}); // awaited in its turn; not heard when an earlier one failed
        return { slice, rows };
    };
    let current = next();
    let ahead = null;
    try {
        while (current) {
            ahead = next();
            await handle(await current.rows, current.slice);
            current = ahead;
        }
    } finally {
        // The snapshot ends once nothing reads it.
        await ahead?.rows.catch(() => {});
    }
}

// Reads `query` of `collection` as the caller of `accountability`, in pages. `page(text)` gets
// each page's rows (or groups) as JSON text without the brackets around them, in order, and may
// take its time (it is awaited). Answers true once every page has been given; when the answer
// has at most WHOLE_ROWS items none is given, and the answer is false for rows (the caller reads
// as it would have) or {whole} with the counted groups.
export function readInPages(collection, query, { accountability, schema, database }, page) {
    return places.run('server', () => inSnapshot(database, async (knex) => {
        const context = { accountability, schema, knex };
        if (query.aggregate) {
            // Few groups are counted at once, as the server counts them.
            const service = new ItemsService(collection, context);
            const first = await service.readByQuery({ ...query, limit: WHOLE_ROWS + 1 });
            if (first.length <= WHOLE_ROWS) return { whole: first };
            const keys = await keysOf(collection, { filter: query.filter, sort: [...query.group], limit: -1 }, context);
            const read = await readerOf(collection, { aggregate: query.aggregate, group: query.group }, context);
            const groups = new Map();
            const counted = [query.aggregate.count].flat();
            await eachSlice(keys, read, async (rows) => {
                addGroups(groups, rows, counted);
                await new Promise(setImmediate);
            }, () => MOST_ROWS);
            const all = [...groups.values()];
            for (let at = 0; at < all.length; at += MOST_ROWS) await page(inner(all.slice(at, at + MOST_ROWS)));
            return true;
        }
        const keys = await keysOf(collection, query, context);
        if (keys.length <= WHOLE_ROWS) return false;
        const { offset: _offset, limit: _limit, filter: _filter, ...rest } = query;
        const read = await readerOf(collection, rest, context);
        let size = FIRST_PAGE;
        await eachSlice(keys, read, async (rows, slice) => {
            const text = inner(rows);
            const perRow = Math.max(1, text.length / slice.length);
            size = Math.max(1, Math.min(MOST_ROWS, Math.floor(PAGE_BYTES / perRow)));
            await page(text);
        }, () => size);
        return true;
    }));
}
