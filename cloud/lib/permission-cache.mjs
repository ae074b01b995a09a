// The server keeps what a caller may do (her roles, her global access, her policies and their
// permissions) in a cache of its own process, in front of Redis's when the processes share one,
// and reads them for every request. Its own keeps 100 entries (500 with no Redis), and a user
// takes several: with more than a few dozen users at work, each request read them from Redis
// again, a round trip and a decoding each. Here the process keeps many more. They are emptied as
// before (a change of rights clears them in every process, over Redis's messages), so a request
// is judged on what it would have read from Redis. A server whose cache is not the one this
// knows does not start.

import { useCache } from '@directus/api/permissions/cache';

export const KEPT_PERMISSIONS = 20_000;

export function keepPermissionsNear(cache = useCache(), max = KEPT_PERMISSIONS) {
    // A cache of the process alone, or one in front of Redis's.
    const local = cache?.local ?? cache;
    const store = local?.store;
    const kept = store?.store;
    if (typeof kept?.get !== 'function' || typeof kept.set !== 'function' || typeof kept.max !== 'number')
        throw new Error('brindo: the server\'s permission cache is not the one kept larger here; not starting');
    if (kept.max >= max) return;
    const larger = new kept.constructor({ max });
    // Oldest first, so the newest stay the newest.
    for (const [key, value] of [...kept.entries()].reverse()) larger.set(key, value);
    store.store = larger;
}
