// The gate in front of the server's routes, mounted before them as the server mounts its own
// ("app.use"), so it meets every spelling the router takes:
// - a write that names its rows by a query is refused (400) to everyone but the server's
//   administrator, before any row is read (lib/app-requests.mjs);
// - a signed-in user of a tenant sends the application's requests and nothing else: any other
//   route or method answers 403, a shape its route does not take 400 (lib/app-requests.mjs);
// - a caller who has not signed in sends what the application sends unsigned and nothing else,
//   refused (403) before its body is read; every body is read here, bounded in size and depth
//   (lib/input-bounds.mjs), once the caller is known;
// - a read of such a user names, in its filter, sort and grouping, only what the role may read,
//   through every relation (lib/read-paths.mjs), and a write only fields its collection has;
// - over the realtime socket, such a user signs in, answers pings and subscribes as the
//   application does, and hears only of her own tenant's removals.
// The server's administrator passes untouched: Directus's own tools stay theirs.

import { InvalidPayloadError, InvalidQueryError } from '@directus/errors';

import {
    checkFieldsNamed,
    judgeRequest,
    judgeRoute,
    judgeSocketMessage,
    unsignedRequests,
    writesByQuery,
} from '../../lib/app-requests.mjs';
import { nestsDeeper, readBody } from '../../lib/input-bounds.mjs';
import { checkReadPaths } from '../../lib/read-paths.mjs';
import { sharedPlaces } from '../../lib/shared-places.mjs';
import { roleOf } from '../../lib/tenancy.mjs';

const byQuery = () =>
    new InvalidPayloadError({ reason: 'A write names its rows by their ids, not by a query' });

// The collection a read of rows reads, or null for any other request.
function readCollection(entry, segments) {
    if (entry.method !== 'GET') return null;
    const [root] = entry.path;
    if (root === 'items' && segments.length === 2) return segments[1];
    if (root === 'files') return 'directus_files';
    return null;
}

// The collection a write's body names fields of, or null: the rows of "/items" and the user's
// own record.
function writtenCollection(entry, segments) {
    if (!['POST', 'PATCH'].includes(entry.method)) return null;
    const [root] = entry.path;
    if (root === 'items') return segments[1];
    if (root === 'users') return 'directus_users';
    return null;
}

// The most fields a collection of the schema has.
const widest = new WeakMap(); // schema -> count
function widestOf(schema) {
    if (!schema?.collections) return undefined;
    if (!widest.has(schema)) {
        const counts = Object.values(schema.collections).map((c) => Object.keys(c.fields).length);
        widest.set(schema, Math.max(...counts));
    }
    return widest.get(schema);
}

// maxBodyBytes: the server's own bound on a JSON body (MAX_PAYLOAD_SIZE).
export function installRequestGate(app, { maxBodyBytes }) {
    app.use(async (req, _res, next) => {
        try {
            const accountability = req.accountability;
            const admin = accountability?.admin === true;
            const unsigned = !admin && !accountability?.user;
            if (unsigned) {
                const { refusal } = judgeRoute(req, unsignedRequests);
                if (refusal) return next(refusal);
            }
            // A write's rows name no more fields than their collection has, and any other body's
            // objects no more than the widest collection: counted on the raw text, before the
            // body is parsed.
            const route = !admin && !unsigned ? judgeRoute(req) : null;
            const written = route?.entry && writtenCollection(route.entry, route.segments);
            const fields = written ? req.schema?.collections[written]?.fields : undefined;
            const maxKeys = fields ? Object.keys(fields).length : route && widestOf(req.schema);
            await readBody(req, maxBodyBytes, maxKeys || undefined);
            if (admin) return next();
            if (writesByQuery(req)) return next(byQuery());
            const { refusal, entry, segments } = judgeRequest(req, unsigned ? unsignedRequests : undefined);
            if (refusal) return next(refusal);
            if (written) checkFieldsNamed(req.schema, written, req.body);
            const collection = !unsigned && readCollection(entry, segments);
            if (collection) {
                checkReadPaths(req.sanitizedQuery, collection, {
                    schema: req.schema,
                    role: roleOf(accountability.role),
                });
            }
            return next();
        } catch (error) {
            return next(error);
        }
    });
}

function parsedFilter(filter) {
    if (typeof filter !== 'string') return filter;
    if (nestsDeeper(filter)) throw new InvalidQueryError({ reason: 'A filter nests too deep' });
    try {
        return JSON.parse(filter);
    } catch {
        return filter; // the server answers what it cannot read
    }
}

// The same for a message of the realtime socket: a tenant's user signs in, answers pings and
// subscribes, with a filter naming only what the role may read. Throws the refusal.
export async function judgeMessage(message, accountability, getSchema) {
    if (accountability?.admin === true) return;
    const refusal = judgeSocketMessage(message);
    if (refusal) throw refusal;
    if (message.type !== 'subscribe' || !message.query) return;
    checkReadPaths({ filter: parsedFilter(message.query.filter) }, String(message.collection), {
        schema: await getSchema(),
        role: roleOf(accountability?.role),
    });
}

// The socket tells of a removal by the removed ids alone, to every subscriber of the collection
// whatever their tenant. So each removed row's tenant is noted as it is removed (for a minute,
// long enough for the news to go out), and a user of a tenant hears only of her tenant's rows.
// Processes that share a store note it there too: the news of a removal made by one reaches the
// sockets of every other.
const NOTED_MS = 60_000;
const removed = new Map(); // id -> { tenant, at }
const shared = sharedPlaces();

export async function noteRemoved(collection, keys, { schema, database }) {
    const target = schema?.collections[collection];
    if (!target?.fields.subscription || keys.length === 0) return;
    const rows = await database(collection)
        .whereIn(target.primary, keys)
        .select(target.primary, 'subscription');
    const now = Date.now();
    if (removed.size > 10_000) {
        for (const [id, { at }] of removed) if (now - at > NOTED_MS) removed.delete(id);
    }
    for (const row of rows)
        removed.set(String(row[target.primary]), { tenant: String(row.subscription), at: now });
    if (!shared) return;
    const entries = rows.map((row) => [`removed:${row[target.primary]}`, String(row.subscription)]);
    // Without the store the removal still goes ahead; only other processes' tills miss its news.
    await shared.note(entries, NOTED_MS).catch(() => {});
}

// The tenant of each removed id, as noted here or, for a removal another process made, in the
// shared store (undefined where none is known).
async function tenantsRemoved(ids) {
    const now = Date.now();
    const tenants = ids.map((id) => {
        const noted = removed.get(String(id));
        return noted && now - noted.at <= NOTED_MS ? noted.tenant : undefined;
    });
    const unknown = ids.filter((_, i) => tenants[i] === undefined);
    if (!shared || unknown.length === 0) return tenants;
    const found = await shared.noted(unknown.map((id) => `removed:${id}`)).catch(() => []);
    const byId = new Map(unknown.map((id, i) => [String(id), found[i] ?? undefined]));
    return ids.map((id, i) => tenants[i] ?? byId.get(String(id)));
}

// Wraps a new socket client's sends. tenantOf(accountability) answers the user's tenant.
export function hearOwnRemovals(client, tenantOf) {
    const send = client.send.bind(client);
    client.send = (data, ...rest) => {
        const accountability = client.accountability;
        if (accountability?.admin === true || typeof data !== 'string' || !data.includes('"delete"'))
            return send(data, ...rest);
        let message;
        try {
            message = JSON.parse(data);
        } catch {
            return send(data, ...rest);
        }
        if (message.type !== 'subscription' || message.event !== 'delete') return send(data, ...rest);
        const all = [message.data].flat();
        Promise.all([tenantOf(accountability), tenantsRemoved(all)]).then(
            ([tenant, tenants]) => {
                const ids = all.filter((_, i) => tenants[i] !== undefined && tenants[i] === tenant);
                if (ids.length === 0) return;
                const data = Array.isArray(message.data) ? ids : ids[0];
                send(JSON.stringify({ ...message, data }), ...rest);
            },
            () => {}, // a user of no tenant hears of no removal
        ).catch(() => {}); // news the socket can no longer carry is dropped
        return undefined;
    };
}
