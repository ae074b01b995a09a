// Bounds on anonymous self-orders: how many orders one table link, and one address, may place
// in a sliding window. Kept in memory by a server of one process; the processes of a server of
// several (on PostgreSQL) keep them in Redis, their shared store, so each bound holds for them
// together. Either way a restart forgets them, which only ever allows more.

import { redisConfigAvailable, useRedis } from '@directus/api/redis/index';

export class WindowLimit {
    constructor(max, windowMs, now = () => Date.now()) {
        Object.assign(this, { max, windowMs, now });
        this.taken = new Map(); // key -> times of the places taken, oldest first
    }

    recent(key) {
        const since = this.now() - this.windowMs;
        const times = (this.taken.get(key) ?? []).filter((t) => t > since);
        if (times.length === 0) this.taken.delete(key);
        else this.taken.set(key, times);
        return times;
    }

    // Takes a place for the key; false when the window is full.
    take(key) {
        const times = this.recent(key);
        if (times.length >= this.max) return false;
        times.push(this.now());
        this.taken.set(key, times);
        this.sweep();
        return true;
    }

    // Gives back the newest place of the key (the order it was taken for was not placed).
    give(key) {
        const times = this.taken.get(key);
        if (!times) return;
        times.pop();
        if (times.length === 0) this.taken.delete(key);
    }

    // Forgets keys whose places have all expired, so that many addresses cannot grow the map.
    sweep() {
        if (this.taken.size < 10_000) return;
        for (const key of [...this.taken.keys()]) this.recent(key);
    }
}

const WINDOW_MS = 10 * 60 * 1000;
// A table's guests order a few rounds in ten minutes; a crowd behind one shared address more.
export const ORDERS_PER_TABLE = 20;
export const ORDERS_PER_ADDRESS = 200;

export const perTable = new WindowLimit(ORDERS_PER_TABLE, WINDOW_MS);
export const perAddress = new WindowLimit(ORDERS_PER_ADDRESS, WINDOW_MS);

// Takes a place for the table and for the address, both or neither, in this process's windows;
// answers the release, or null when either is full.
export function reservePlace(tableKey, address) {
    if (!perTable.take(tableKey)) return null;
    if (!perAddress.take(address)) {
        perTable.give(tableKey);
        return null;
    }
    return () => {
        perTable.give(tableKey);
        perAddress.give(address);
    };
}

// The same, in windows every process shares: a sorted set of the places' times per key, trimmed,
// counted and taken in one script (so two processes never both take the last place), by Redis's
// own clock, and gone a window after its last place.
const TAKE = `
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
local window = tonumber(ARGV[1])
for i, key in ipairs(KEYS) do
    redis.call('ZREMRANGEBYSCORE', key, '-inf', now - window)
    if redis.call('ZCARD', key) >= tonumber(ARGV[i + 2]) then return 0 end
end
for i, key in ipairs(KEYS) do
    redis.call('ZADD', key, now, ARGV[2])
    redis.call('PEXPIRE', key, window)
end
return 1`;

let placesTaken = 0;

async function reserveSharedPlace(tableKey, address) {
    const redis = useRedis();
    const keys = [`brindo:self-order:table:${tableKey}`, `brindo:self-order:address:${address}`];
    const place = `${process.pid}:${(placesTaken += 1)}:${Math.random()}`;
    const taken = await redis.eval(TAKE, 2, ...keys, WINDOW_MS, place, ORDERS_PER_TABLE, ORDERS_PER_ADDRESS);
    if (!taken) return null;
    return () => {
        for (const key of keys) redis.zrem(key, place).catch(() => {});
    };
}

// A place for a guest's order: in Redis when the server's processes share it, else in memory.
export async function takePlace(tableKey, address) {
    return redisConfigAvailable() ? reserveSharedPlace(tableKey, address) : reservePlace(tableKey, address);
}
