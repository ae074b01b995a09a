// What a read of a tenant's user may name in its filter, sort and grouping. The server checks
// every field a query names against the role's field rights, through relations too, but when a
// filter follows a relation it matches the related row whether or not the caller may read that
// row: a cashier's filter on a file's "uploaded_by.email" would test the owner's address. So a
// path may follow a relation only into a collection of which the role reads every row of its
// tenant (a reference never leaves the tenant), and names fields by name only (no functions,
// no "$FOLLOW"). The refusal depends on the query's text alone, never on what rows hold.

import { ForbiddenError, InvalidQueryError } from '@directus/errors';

import { tenantWideReads } from '../schema/rights.mjs';
import { MAX_DEPTH } from './input-bounds.mjs';

const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

const reachable = new Map(); // role -> collections a path may follow a relation into
const reachableFor = (role) => {
    if (!reachable.has(role)) reachable.set(role, tenantWideReads(role));
    return reachable.get(role);
};

// The collection a field of the collection leads to (many-to-one, or one-to-many through its
// alias), or null.
function relatedOf(schema, collection, field) {
    for (const r of schema.relations) {
        if (r.collection === collection && r.field === field) return r.related_collection ?? null;
        if (r.related_collection === collection && r.meta?.one_field === field) return r.collection;
    }
    return null;
}

function unreadable(collection, field) {
    return new ForbiddenError({
        reason: `You don't have permission to access field "${field}" in collection "${collection}" or it does not exist.`,
    });
}

// The collection a path's step leads to, or null for a plain field. A reference compared as it
// is (its id) stays in the collection; one followed into its related rows may lead only where
// the role reads every row of its tenant.
function step(schema, role, collection, field, follows) {
    if (!NAME.test(field))
        throw new InvalidQueryError({ reason: 'A query names fields by their names only' });
    const related = relatedOf(schema, collection, field);
    if (related !== null && follows && !reachableFor(role).has(related))
        throw unreadable(collection, field);
    return related;
}

// Whether a filter on a reference looks into the related rows rather than at the id it holds.
const followsInto = (value) =>
    isPlain(value) &&
    Object.keys(value).some((k) => !k.startsWith('_') || ['_some', '_none', '_and', '_or'].includes(k));

function checkFilter(filter, collection, context, depth = 0) {
    if (!isPlain(filter)) return;
    if (depth > MAX_DEPTH) throw new InvalidQueryError({ reason: 'A filter nests too deep' });
    const inner = (part, at) => checkFilter(part, at, context, depth + 1);
    for (const [key, value] of Object.entries(filter)) {
        if (key === '_and' || key === '_or') {
            for (const part of Array.isArray(value) ? value : []) inner(part, collection);
            continue;
        }
        if (key.startsWith('_')) continue; // an operator on the field above
        const related = step(context.schema, context.role, collection, key, followsInto(value));
        if (related === null || !isPlain(value)) continue;
        for (const [name, operand] of Object.entries(value)) {
            if (name === '_some' || name === '_none') inner(operand, related);
            else if (!name.startsWith('_') || name === '_and' || name === '_or')
                inner({ [name]: operand }, related);
        }
    }
}

// A dotted path of a sort or a grouping: every step but the last may follow a relation.
function checkPath(path, collection, context) {
    let at = collection;
    const steps = String(path).replace(/^-/, '').split('.');
    steps.forEach((field, i) => {
        const last = i === steps.length - 1;
        const related = step(context.schema, context.role, at, field, !last);
        if (!last) at = related ?? at;
    });
}

// query: as the server sanitized it (filter an object, sort and groupBy lists of paths).
export function checkReadPaths(query, collection, { schema, role }) {
    if (!query || !schema?.collections[collection]) return;
    const context = { schema, role };
    checkFilter(query.filter, collection, context);
    for (const path of [query.sort ?? [], query.groupBy ?? []].flat()) checkPath(path, collection, context);
}
