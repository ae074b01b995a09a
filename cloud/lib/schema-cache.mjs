// The server's schema, kept parsed. Directus keeps the schema it read from the database in an
// in-process cache (Keyv over a Map) as JSON text, and every request parses all of it again
// (a quarter of a megabyte; several milliseconds a request, the largest single cost of a small
// write). Here that cache keeps the object itself, frozen, and hands each request a copy of its
// top level, which is what a request may replace (GraphQL narrows its collections and
// relations); anything deeper is shared, and a write to it throws instead of reaching the next
// request. (The request that read the schema from the database keeps its own top level.) The
// cache is emptied and filled as before (a schema change clears it), and a value stored as text
// before this ran is still parsed as usual. A server whose cache is not the one this knows (its
// serializer and reader replaced here) does not start.

import { getCache } from '@directus/api/cache';

const KEPT = Symbol('brindo: the schema is kept parsed');

function deepFreeze(value) {
    if (value === null || typeof value !== 'object' || Object.isFrozen(value)) return value;
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
    return value;
}

export function keepSchemaParsed(cache = getCache().localSchemaCache) {
    if (
        typeof cache?.get !== 'function' ||
        typeof cache.opts?.serialize !== 'function' ||
        typeof cache.opts.deserialize !== 'function'
    )
        throw new Error('brindo: the server\'s schema cache is not the one kept parsed here; not starting');
    if (cache[KEPT]) return;
    cache[KEPT] = true;
    const serialize = cache.opts.serialize;
    // Keyv hands a stored object back as it is; only text goes through its deserializer. The
    // cache also holds other values (compressed bytes): those are stored as before.
    const isSchema = (value) =>
        value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype &&
        'collections' in value && 'relations' in value;
    cache.opts.serialize = (entry) =>
        isSchema(entry?.value)
            ? { ...entry, value: deepFreeze({ ...entry.value }) }
            : serialize(entry);
    const get = cache.get.bind(cache);
    cache.get = async (key, options) => {
        const value = await get(key, options);
        return key === 'schema' && !options?.raw && isSchema(value) ? { ...value } : value;
    };
}
