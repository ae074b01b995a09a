// The server keeps what a caller may do (her roles, her global access, her policies and their
// permissions) in a cache of its process in front of Redis's, and reads it several times a
// request. That cache keeps only what the process itself made, and 100 entries of it: an entry
// made by another process was read from Redis at every request (a round trip and a decoding
// each), as was everything past the last hundred. Here the process also keeps what it reads from
// Redis, and many more entries. They are emptied as before: a change of rights or of an entry
// in any process clears the entry, or all, in every process over Redis's messages, a read from
// Redis that such a clearing overtook is not kept, and all is dropped when the process's
// listening connection comes back (it may have missed some). A server whose cache is not the
// one this knows does not start.

export const KEPT_PERMISSIONS = 20_000;

const PATCHED = Symbol('brindo: permissions kept near');

const unknown = () =>
    new Error('brindo: the server\'s permission cache is not the one kept near here; not starting');

// cache: the server's permission cache (useCache() of @directus/api/permissions/cache).
export function keepPermissionsNear(cache, max = KEPT_PERMISSIONS) {
    if (cache?.[PATCHED]) return;
    const shared = cache?.redis !== undefined;
    // A cache of the process alone (no Redis) keeps what it makes already.
    if (!shared) {
        if (typeof cache?.get !== 'function' || typeof cache?.store?.get !== 'function') throw unknown();
        return;
    }
    const local = cache.local;
    const kept = local?.store?.store;
    if (
        typeof cache.get !== 'function' || typeof cache.set !== 'function' ||
        typeof cache.delete !== 'function' || typeof cache.clear !== 'function' ||
        typeof cache.onMessageClear !== 'function' ||
        typeof cache.redis?.get !== 'function' ||
        typeof local?.get !== 'function' || typeof local.set !== 'function' ||
        typeof kept?.get !== 'function' || typeof kept.set !== 'function' ||
        typeof kept.entries !== 'function' || typeof kept.max !== 'number'
    )
        throw unknown();

    if (kept.max < max) {
        const larger = new kept.constructor({ max });
        // Oldest first, so the newest stay the newest.
        for (const [key, value] of [...kept.entries()].reverse()) larger.set(key, value);
        local.store.store = larger;
    }

    // Every clearing, told or made here, moves the count; a read from Redis is kept only when
    // none came between its start and its answer.
    let clearings = 0;
    for (const name of ['onMessageClear', 'set', 'delete', 'clear']) {
        const own = cache[name];
        cache[name] = function (...args) {
            clearings += 1;
            return own.apply(this, args);
        };
    }
    // Messages sent while the process's listening connection was down are lost: what it kept
    // is dropped once that connection is back.
    cache.bus?.sub?.on?.('ready', () => {
        clearings += 1;
        local.clear().catch(() => {});
    });
    cache.get = async function (key) {
        const near = await local.get(key);
        if (near !== undefined) return near;
        const seen = clearings;
        const value = await cache.redis.get(key);
        if (value !== undefined && clearings === seen) await local.set(key, value);
        return value;
    };
    cache[PATCHED] = true;
}
