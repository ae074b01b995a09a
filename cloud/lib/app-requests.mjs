// The requests the application sends as a user of a tenant (owner, admin, cashier), and those it
// sends before anyone signs in: each route, method and shape once, from its cloud client. The
// guard's request gate lets such a caller send these and nothing else (403 for any other route
// or method, 400 for a shape its route does not take), before anything is read or written; the
// server's administrator keeps every route of the server. What a request then reads or writes is
// for the permissions and the guard's rules.

import { InvalidPayloadError, InvalidQueryError } from '@directus/errors';
import { getSecret } from '@directus/api/utils/get-secret';
import { verifyJWT } from '@directus/api/utils/jwt';

import { businessCollections, helpCollections, tenancyCollections } from '../schema/collections.mjs';
import { peer, refused } from './tenancy.mjs';

const itemCollections = new Set(
    [...businessCollections, ...tenancyCollections, ...helpCollections].map((c) => c.collection),
);
const flowIds = (keys) => new Set(keys.map((key) => peer.flows[key]));
// The staff list is read; every other flow is sent its request.
const readFlows = flowIds(['staffList']);
const sentFlows = flowIds(Object.keys(peer.flows).filter((key) => key !== 'staffList'));

// A path segment the route takes as a value (decoded, as the router hands it on).
const collection = (segment) => itemCollections.has(segment);
const key = (segment) => segment.length > 0 && segment.length <= 255;
const action = (segment) => /^[a-z][a-z-]{0,63}$/.test(segment);

// The most rows the application reads a page at a time (its pushes and clean-ups); it reads every
// row of a collection with a limit of -1 (its mirror and lists, one request each), and a
// subscription's news with a limit of 1. A read of a user of a tenant asks for every row or for
// at most MOST_ROWS_ASKED (a margin over the largest page), a subscription for at most that.
export const LARGEST_PAGE = 200;
export const MOST_ROWS_ASKED = 5 * LARGEST_PAGE;

// Whether a limit as sent (a number or its text) asks for no more rows than allowed: -1 (every
// row) only where `every` allows it.
export function limitAllowed(limit, { every }) {
    if (limit === undefined || limit === null) return true;
    const rows = Number(limit);
    if (rows === -1) return every;
    return Number.isInteger(rows) && rows >= 0 && rows <= MOST_ROWS_ASKED;
}

// The query parameters of a read of rows, and of a count of them (the dashboard's only
// aggregate: "aggregate[count]=id", grouped by plain fields).
const LIST = ['filter', 'fields', 'sort', 'limit', 'offset'];
const COUNT = ['filter', 'aggregate', 'groupBy', 'limit'];

// [method, path, query parameters, body]. A path is its segments: a text is that segment in any
// letter case (the server's router matches so), a function judges the segment's value. A body
// is 'none', 'object' (a JSON object), 'rows' (an object or a list of objects), 'keys' (a list
// of ids) or 'multipart' (an upload).
export const appRequests = [
    // Sign-in and the session.
    ['POST', ['auth', 'login'], [], 'object'],
    ['POST', ['auth', 'refresh'], [], 'object'],
    ['POST', ['auth', 'logout'], [], 'object'],
    ['POST', ['auth', 'password', 'request'], [], 'object'],
    ['GET', ['users', 'me'], ['fields'], 'none'],
    ['PATCH', ['users', 'me'], ['fields'], 'object'],
    // Reads and counts of a collection, creates, and changes and removals by id; the cloud
    // migration empties a collection by a list of ids.
    ['GET', ['items', collection], [...new Set([...LIST, ...COUNT])], 'none'],
    ['GET', ['items', collection, key], ['fields'], 'none'],
    ['POST', ['items', collection], ['fields'], 'rows'],
    ['PATCH', ['items', collection, key], ['fields'], 'object'],
    ['DELETE', ['items', collection, key], [], 'none'],
    ['DELETE', ['items', collection], [], 'keys'],
    // Files: backups and job photos are uploaded, listed, fetched and removed.
    ['GET', ['files'], LIST, 'none'],
    ['POST', ['files'], ['fields'], 'multipart'],
    ['DELETE', ['files', key], [], 'none'],
    ['GET', ['assets', key], [], 'none'],
    // The server flows (staff, devices, jobs, the end of the cloud migration).
    ['GET', ['flows', 'trigger', (s) => readFlows.has(s)], [], 'none'],
    ['POST', ['flows', 'trigger', (s) => sentFlows.has(s)], [], 'object'],
    // The checkout and loyalty actions and the self-order service's staff actions.
    ['POST', ['brindo-checkout', 'complete'], [], 'object'],
    ['POST', ['brindo-checkout', 'loyalty', action], [], 'object'],
    ['POST', ['api', 'internal', 'table-token'], [], 'object'],
    ['POST', ['api', 'internal', 'order-review'], [], 'object'],
].map(entryOf);

// What a caller who has not signed in sends: the sign-in family (a password reset with the token
// of its e-mail), a self-order guest's order from a table's link (its token in the body, or in
// the link's own query) and the health check. Everything else of the server, its tools, its
// descriptions and GraphQL included, is refused before it is read.
export const unsignedRequests = [
    ['POST', ['auth', 'login'], [], 'object'],
    ['POST', ['auth', 'refresh'], [], 'object'],
    ['POST', ['auth', 'logout'], [], 'object'],
    ['POST', ['auth', 'password', 'request'], [], 'object'],
    ['POST', ['auth', 'password', 'reset'], [], 'reset'],
    ['POST', ['api', 'public', 'self-order'], ['token'], 'object'],
    ['GET', ['server', 'health'], [], 'none'],
].map(entryOf);

function entryOf([method, path, query, body]) {
    return { method, path, query: new Set(query), body };
}

// A token may ride in the address instead of the header; it is no part of the request's shape.
const ALWAYS = new Set(['access_token']);

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isKey = (v) => (typeof v === 'string' && v !== '') || Number.isInteger(v);
const noBody = (body) => body === undefined || (isPlain(body) && Object.keys(body).length === 0);

// The segments of a path as the server's router splits it: one trailing "/" is the route's own
// spelling; an empty segment anywhere else names no route of the list. Null when a segment
// cannot be decoded.
function segmentsOf(path) {
    const parts = path.split('/').slice(1);
    if (parts.length > 1 && parts.at(-1) === '') parts.pop();
    try {
        return parts.map(decodeURIComponent);
    } catch {
        return null;
    }
}

function matches(declared, segments) {
    return (
        declared.length === segments.length &&
        declared.every((part, i) =>
            typeof part === 'string'
                ? part === segments[i].toLowerCase()
                : segments[i] !== '' && part(segments[i]),
        )
    );
}

const hasBody = (req) =>
    req.headers['transfer-encoding'] !== undefined || Number(req.headers['content-length'] ?? 0) > 0;
// A body the application sends is JSON (read by the server before this), or none.
const json = (req) => !hasBody(req) || Boolean(req.is('application/json'));

const shapes = {
    none: (req) => noBody(req.body) && !req.is('multipart/form-data'),
    object: (req) => json(req) && isPlain(req.body),
    rows: (req) => json(req) && (isPlain(req.body) || (Array.isArray(req.body) && req.body.every(isPlain))),
    keys: (req) => json(req) && Array.isArray(req.body) && req.body.every(isKey),
    multipart: (req) => Boolean(req.is('multipart/form-data')),
    reset: (req) => json(req) && isPlain(req.body) && isResetToken(req.body.token),
};

// A password reset's token is one the server signed for a reset; the server would answer any
// other with a failure of its own (500).
function isResetToken(token) {
    if (typeof token !== 'string') return false;
    try {
        return verifyJWT(token, getSecret()).scope === 'password-reset';
    } catch {
        return false;
    }
}

// The only aggregate the application asks for: a count of ids.
function countOfIds(aggregate) {
    if (!isPlain(aggregate) || Object.keys(aggregate).join() !== 'count') return false;
    const fields = [aggregate.count].flat();
    return fields.length === 1 && fields[0] === 'id';
}

// The request's entry of the list, or the refusal (403) when no route of the list takes its
// path and method. Judged before the request's body is read.
export function judgeRoute(req, list = appRequests) {
    const segments = segmentsOf(req.path);
    const entry = segments && list.find(
        (e) => e.method === req.method && matches(e.path, segments),
    );
    if (!entry) return { refusal: refused('The application sends no such request.') };
    return { entry, segments };
}

// The request's entry of the list, or the refusal it gets: 403 when no route of the list takes
// its path and method, 400 when its route does not take its query or body.
export function judgeRequest(req, list = appRequests) {
    const { refusal: elsewhere, entry, segments } = judgeRoute(req, list);
    if (elsewhere) return { refusal: elsewhere };
    const extra = Object.keys(req.query ?? {}).filter((p) => !entry.query.has(p) && !ALWAYS.has(p));
    if (extra.length)
        return { refusal: new InvalidQueryError({ reason: `"${extra[0]}" is not taken here` }) };
    if ('aggregate' in (req.query ?? {}) && !countOfIds(req.query.aggregate))
        return { refusal: new InvalidQueryError({ reason: 'Only a count of ids is taken' }) };
    // The application counts in no order; a shop user's grouped count in one failed in the
    // database (500) on PostgreSQL.
    if ('aggregate' in (req.query ?? {}) && 'sort' in req.query)
        return { refusal: new InvalidQueryError({ reason: 'A count takes no sort' }) };
    if (!limitAllowed(req.query?.limit, { every: true }))
        return { refusal: new InvalidQueryError({ reason: `A read asks for every row (-1) or at most ${MOST_ROWS_ASKED}` }) };
    if (!shapes[entry.body](req))
        return { refusal: new InvalidPayloadError({ reason: 'This route does not take that body' }) };
    return { entry, segments };
}

// A row names only fields its collection has (in `schema`, the server's). The server would drop
// the others silently, after walking each of them field by field: a row of many thousand
// made-up keys held the server's one thread for seconds, for every shop. Throws the refusal.
export function checkFieldsNamed(schema, collection, rows) {
    const fields = schema?.collections[collection]?.fields;
    if (!fields) return;
    const count = Object.keys(fields).length;
    for (const row of Array.isArray(rows) ? rows : [rows]) {
        if (!isPlain(row)) continue;
        const names = Object.keys(row);
        if (names.length > count)
            throw new InvalidPayloadError({ reason: `A row names more fields than "${collection}" has` });
        const unknown = names.find((name) => !Object.hasOwn(fields, name));
        if (unknown !== undefined)
            throw new InvalidPayloadError({ reason: `"${collection}" has no field "${unknown.slice(0, 64)}"` });
    }
}

// A write that names its rows by a query ("query" in the body of a PATCH or DELETE, on any
// route that takes one) finds them before any right is applied, so its answer tells whether a
// row the caller may not read matched: only the server's administrator sends one.
export function writesByQuery(req) {
    return ['PATCH', 'DELETE'].includes(req.method) && isPlain(req.body) && 'query' in req.body;
}

// The realtime socket: the application signs in, answers the server's ping and subscribes to
// changes of a collection with a filter, a field list and a limit; it reads and writes nothing
// over it. Answers the refusal of any other message, or null.
const SUBSCRIPTION = new Set(['filter', 'fields', 'limit']);

export function judgeSocketMessage(message) {
    const type = message?.type;
    if (['auth', 'ping', 'pong'].includes(type)) return null;
    if (type !== 'subscribe') return refused('The application sends no such message.');
    if (!collection(String(message.collection)))
        return refused('The application subscribes to no such collection.');
    const query = message.query ?? {};
    const shaped =
        isPlain(query) &&
        Object.keys(query).every((k) => SUBSCRIPTION.has(k)) &&
        !('item' in message) &&
        !('event' in message);
    if (!shaped)
        return new InvalidQueryError({ reason: 'The application subscribes with a filter, fields and a limit' });
    // Each change is read again for every subscription, as many rows as it asks.
    if (!limitAllowed(query.limit, { every: false }))
        return new InvalidQueryError({ reason: `A subscription reads at most ${MOST_ROWS_ASKED} rows` });
    return null;
}
