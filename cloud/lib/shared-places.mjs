// Places kept where every process of the server sees them. One process keeps its bounds in its
// own memory (lib/user-bounds.mjs, lib/tenant-turns.mjs, lib/sign-in-bounds.mjs); several
// processes behind the proxy keep them in the Redis server they share, so a bound holds for the
// whole server as it does for one process. Each place taken there lives for `ttlMs` unless its
// holder renews it (every ttlMs/3 while it holds it): a process that dies, however it dies,
// leaves nothing taken for longer than that.
//
// Two kinds of places:
// - take(parts): one place of each key named, all or none, each key holding at most its limit
//   (places may weigh more than one: an upload's bytes); answers a lease to give back, or null;
// - enter(key, {limit, waiting}): a place in a line. It runs at once when the key holds fewer than
//   `limit` and no one waits, else waits in order (the whole server's order) among at most
//   `waiting` others, else is refused (null). Waiting callers are woken when a place of their key
//   is given back (a message over Redis), and also look again every POLL_MS, for places that
//   lapsed with a dead process are given back by no one.
//
// Each step is one Lua script, so what it reads and what it writes are one atomic step of Redis;
// the time is Redis's own, so the processes' clocks need not agree.

import { randomUUID } from 'node:crypto';

export const TTL_MS = 10_000;
const POLL_MS = 250;
// How long a command or a connection may take before the store counts as unreachable: a stalled
// Redis fails its callers in moments (answered 503) instead of holding their requests.
const COMMAND_MS = 2000;

// The shared store did not answer: nothing can be counted now, and the caller is answered so.
export class StoreUnavailable extends Error {
    constructor(cause) {
        super('the shared store does not answer', { cause });
        this.name = 'StoreUnavailable';
    }
}

const unavailable = (error) => (error instanceof StoreUnavailable ? error : new StoreUnavailable(error));

// Drops a key's lapsed places (a zset of holders scored by when they lapse, a hash of weights).
const CLEAN = `
local function now()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function clean(h, w, at)
  local dead = redis.call('ZRANGEBYSCORE', h, '-inf', at)
  for _, m in ipairs(dead) do
    redis.call('ZREM', h, m)
    if w then redis.call('HDEL', w, m) end
  end
end
local function weight(w)
  local sum = 0
  for _, v in ipairs(redis.call('HVALS', w)) do sum = sum + tonumber(v) end
  return sum
end
local function keep(key, ttl) redis.call('PEXPIRE', key, ttl * 3) end
`;

// KEYS: per part its holders and weights. ARGV: id, ttl, then per part limit and weight.
const TAKE = `${CLEAN}
local at = now()
local id = ARGV[1]
local ttl = tonumber(ARGV[2])
local parts = #KEYS / 2
for i = 0, parts - 1 do
  local h, w = KEYS[2 * i + 1], KEYS[2 * i + 2]
  clean(h, w, at)
  if weight(w) + tonumber(ARGV[2 * i + 4]) > tonumber(ARGV[2 * i + 3]) then return 0 end
end
for i = 0, parts - 1 do
  local h, w = KEYS[2 * i + 1], KEYS[2 * i + 2]
  redis.call('ZADD', h, at + ttl, id)
  redis.call('HSET', w, id, ARGV[2 * i + 4])
  keep(h, ttl)
  keep(w, ttl)
end
return 1
`;

// A place in a bounded line of work by lanes: KEYS: the line's holders and weights, the lane's
// holders and weights, the places still waiting (by when they lapse), the same by when they came,
// the lane of each waiting place, the order counter. ARGV: id, ttl, how many the line and a lane
// keep, the lane, the key prefixes of a lane's holders and weights, the channel. A full line
// gives the newest waiting place of the lane holding the most (more than the newcomer's would,
// one added) to the newcomer, in this one step, and tells that place's process ("x:<id>").
// Answers 1 (a free place), 2 (a place given up), 0 (none).
const LINE = `${CLEAN}
local at = now()
local lh, lw, oh, ow, wq, wa, wl, seq = KEYS[1], KEYS[2], KEYS[3], KEYS[4], KEYS[5], KEYS[6], KEYS[7], KEYS[8]
local id, ttl, kept, lane = ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3]), ARGV[4]
local hp, wp, channel = ARGV[5], ARGV[6], ARGV[7]
clean(lh, lw, at)
clean(oh, ow, at)
for _, m in ipairs(redis.call('ZRANGEBYSCORE', wq, '-inf', at)) do
  redis.call('ZREM', wq, m)
  redis.call('ZREM', wa, m)
  redis.call('HDEL', wl, m)
end
local answer = 1
local own = weight(ow)
if weight(lw) >= kept or own >= kept then
  local held = {}
  local most, victim, newest = nil, nil, nil
  for _, m in ipairs(redis.call('ZRANGE', wa, 0, -1)) do
    local other = redis.call('HGET', wl, m)
    if other and other ~= lane then
      if held[other] == nil then
        clean(hp .. other, wp .. other, at)
        held[other] = weight(wp .. other)
      end
      local n = held[other]
      if n > own + 1 and (most == nil or n > held[most] or (other == most)) then
        most = other
        victim = m
      end
    end
  end
  if not victim then return 0 end
  for _, k in ipairs({ lh, hp .. most, wq, wa }) do redis.call('ZREM', k, victim) end
  for _, k in ipairs({ lw, wp .. most, wl }) do redis.call('HDEL', k, victim) end
  redis.call('PUBLISH', channel, 'x:' .. victim)
  answer = 2
end
for _, pair in ipairs({ { lh, lw }, { oh, ow } }) do
  redis.call('ZADD', pair[1], at + ttl, id)
  redis.call('HSET', pair[2], id, 1)
  keep(pair[1], ttl)
  keep(pair[2], ttl)
end
redis.call('ZADD', wq, at + ttl, id)
redis.call('ZADD', wa, redis.call('INCR', seq), id)
redis.call('HSET', wl, id, lane)
for _, k in ipairs({ wq, wa, wl, seq }) do keep(k, ttl) end
return answer
`;

// KEYS: holders, line (by order), line (by lapse), order counter. ARGV: id, ttl, limit,
// waiting (-1: no bound), 'new' or 'again'. Answers 1 (runs), 0 (waits), -1 (refused), -2 (it
// lapsed from the line).
const ENTER = `${CLEAN}
local at = now()
local h, q, qe, seq = KEYS[1], KEYS[2], KEYS[3], KEYS[4]
local id, ttl, limit, waiting, mode = ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3]), tonumber(ARGV[4]), ARGV[5]
clean(h, nil, at)
for _, m in ipairs(redis.call('ZRANGEBYSCORE', qe, '-inf', at)) do
  redis.call('ZREM', qe, m)
  redis.call('ZREM', q, m)
end
local held = redis.call('ZCARD', h)
local function run()
  redis.call('ZREM', q, id)
  redis.call('ZREM', qe, id)
  redis.call('ZADD', h, at + ttl, id)
  keep(h, ttl)
  return 1
end
if mode == 'again' then
  local rank = redis.call('ZRANK', q, id)
  if not rank then return -2 end
  if held + rank < limit then return run() end
  redis.call('ZADD', qe, 'XX', at + ttl, id)
  keep(q, ttl)
  keep(qe, ttl)
  return 0
end
if held < limit and redis.call('ZCARD', q) == 0 then return run() end
if waiting >= 0 and redis.call('ZCARD', q) >= waiting then return -1 end
redis.call('ZADD', q, redis.call('INCR', seq), id)
redis.call('ZADD', qe, at + ttl, id)
keep(q, ttl)
keep(qe, ttl)
keep(seq, ttl)
return 0
`;

// KEYS: the keys the id holds or waits in (zsets and hashes alike). ARGV: id, channel, when to
// tell (0: never, -1: always, else while the key of that index holds someone: a line's waiting
// callers), then the names to publish as freed.
const GIVE = `
for _, k in ipairs(KEYS) do
  if redis.call('TYPE', k).ok == 'hash' then redis.call('HDEL', k, ARGV[1])
  else redis.call('ZREM', k, ARGV[1]) end
end
local watch = tonumber(ARGV[3])
if watch == 0 or (watch > 0 and redis.call('ZCARD', KEYS[watch]) == 0) then return 1 end
for i = 4, #ARGV do redis.call('PUBLISH', ARGV[2], ARGV[i]) end
return 1
`;

// KEYS: the keys of the id's place, the first ARGV[3] of them zsets it holds a place in or waits
// in by when it lapses. ARGV: id, ttl, that count. Renews what is still there (a place that lapsed
// while its process stalled is not taken again behind others' backs) and keeps every key alive.
const RENEW = `${CLEAN}
local at = now()
local ttl = tonumber(ARGV[2])
for i, k in ipairs(KEYS) do
  if i <= tonumber(ARGV[3]) then redis.call('ZADD', k, 'XX', at + ttl, ARGV[1]) end
  keep(k, ttl)
end
return 1
`;

// KEYS: holders and weights, or a line's holders and its waiting callers (by when they lapse).
// ARGV: 'line' or 'places'.
const COUNT = `${CLEAN}
local at = now()
if ARGV[1] == 'places' then
  clean(KEYS[1], KEYS[2], at)
  return weight(KEYS[2])
end
clean(KEYS[1], nil, at)
return redis.call('ZCARD', KEYS[1]) + redis.call('ZCOUNT', KEYS[2], at + 1, '+inf')
`;

// KEYS: a set of remembered members by when. ARGV: member, how many the set keeps (the oldest
// forgotten first), how long it keeps one (ms).
const REMEMBER = `${CLEAN}
local at = now()
redis.call('ZADD', KEYS[1], at, ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', at - tonumber(ARGV[3]))
redis.call('ZREMRANGEBYRANK', KEYS[1], 0, -tonumber(ARGV[2]) - 1)
redis.call('PEXPIRE', KEYS[1], ARGV[3])
return 1
`;

// KEYS: the set. ARGV: member. How long ago it was remembered (ms), or -1.
const SINCE = `${CLEAN}
local at = now()
local score = redis.call('ZSCORE', KEYS[1], ARGV[1])
if not score then return -1 end
return at - tonumber(score)
`;

// The Redis the server's processes share, from the settings the server itself reads: REDIS (an
// address, redis://:password@host:port/db) or REDIS_HOST, REDIS_PORT, REDIS_USERNAME,
// REDIS_PASSWORD and REDIS_DB. None (or REDIS_ENABLED=false): null, one process on its own.
export function redisOptionsOf(env = process.env) {
    if (env.REDIS_ENABLED === 'false') return null;
    if (env.REDIS) return { url: env.REDIS };
    if (!env.REDIS_HOST) return null;
    return {
        host: env.REDIS_HOST,
        port: Number(env.REDIS_PORT ?? 6379),
        username: env.REDIS_USERNAME || undefined,
        password: env.REDIS_PASSWORD || undefined,
        db: Number(env.REDIS_DB ?? 0),
    };
}

let shared;

// The server's one store of shared places, or null when it runs as one process without Redis.
export function sharedPlaces(env = process.env) {
    if (shared === undefined) {
        const options = redisOptionsOf(env);
        shared = options ? new RedisPlaces(options) : null;
    }
    return shared;
}

export class RedisPlaces {
    // options: {url} or ioredis's own options; prefix: of every key (a store per test, say).
    constructor(options, { prefix = 'brindo:places:', ttlMs = TTL_MS, pollMs = POLL_MS } = {}) {
        this.options = options;
        this.prefix = prefix;
        this.ttlMs = ttlMs;
        this.pollMs = pollMs;
        this.channel = `${prefix}freed`;
        this.held = new Map(); // id -> { keys, renew: zset keys }
        this.lines = new Map(); // key -> [waiter, ...] in order
        this.watchers = new Map(); // key -> [resolve, ...]: callers waiting for a place of take()
        this.givenUp = new Map(); // id -> what to call when its place in a line is given to another
        this.connecting = null;
        this.renewer = null;
        this.poller = null;
    }

    async connection() {
        this.connecting ??= (async () => {
            const { default: Redis } = await import('ioredis');
            const bounds = { lazyConnect: true, maxRetriesPerRequest: 2, commandTimeout: COMMAND_MS, connectTimeout: COMMAND_MS };
            const make = () => {
                const client = this.options.url
                    ? new Redis(this.options.url, bounds)
                    : new Redis({ ...this.options, ...bounds });
                // A lost connection is tried again by the client; its commands fail meanwhile.
                client.on('error', () => {});
                return client;
            };
            const client = make();
            const listener = make();
            for (const [name, lua] of Object.entries({ TAKE, LINE, ENTER, GIVE, RENEW, COUNT, REMEMBER, SINCE }))
                client.defineCommand(`brindo${name}`, { lua });
            try {
                await Promise.all([client.connect(), listener.connect()]);
                await listener.subscribe(this.channel);
            } catch (error) {
                // Asked again by the next caller.
                client.disconnect();
                listener.disconnect();
                this.connecting = null;
                throw error;
            }
            listener.on('message', (_channel, freed) => this.freed(freed));
            this.listener = listener;
            this.renewer = setInterval(() => this.renewAll(), Math.max(50, this.ttlMs / 3));
            this.renewer.unref();
            return client;
        })();
        return this.connecting;
    }

    key(kind, name) {
        return `${this.prefix}${kind}:${name}`;
    }

    // Runs run(client); whatever fails on the way is the store's being unavailable.
    async command(run) {
        try {
            return await run(await this.connection());
        } catch (error) {
            throw unavailable(error);
        }
    }

    // One place of each part ([key, limit, weight = 1]), all or none: a lease {give()} or null.
    // watched: callers may wait for its places (nextFreed), so giving one back tells them.
    async take(parts, { watched = false } = {}) {
        const id = randomUUID();
        const keys = parts.flatMap(([key]) => [this.key('h', key), this.key('w', key)]);
        const args = parts.flatMap(([, limit, weight = 1]) => [limit, weight]);
        const taken = await this.command((client) => client.brindoTAKE(keys.length, ...keys, id, this.ttlMs, ...args));
        if (taken !== 1) return null;
        const holders = keys.filter((_, i) => i % 2 === 0);
        const renew = [...holders, ...keys.filter((_, i) => i % 2 === 1)];
        const freed = watched ? [-1, ...parts.map(([key]) => `h:${key}`)] : [0];
        return this.lease(id, keys, { keys: renew, scored: holders.length }, freed);
    }

    // A place in the line `name` for work of `lane`, at most `kept` in the line and in a lane:
    // null when none is free and none may be given up, else a lease {give(), started()}. While
    // it waits (until started()), the place may be given to a newcomer of a lane holding fewer:
    // then givenUp() is called.
    async takeInLine(name, lane, kept, givenUp) {
        const id = randomUUID();
        const [lh, lw, oh, ow] = [`${name}-kept`, `${name}-kept-of:${lane}`]
            .flatMap((key) => [this.key('h', key), this.key('w', key)]);
        const [wq, wa, wl, seq] = ['wq', 'wa', 'wl', 'ws'].map((kind) => this.key(kind, name));
        const keys = [lh, lw, oh, ow, wq, wa, wl, seq];
        this.givenUp.set(id, givenUp);
        let answer;
        try {
            const [hp, wp] = ['h', 'w'].map((kind) => this.key(kind, `${name}-kept-of:`));
            answer = await this.command((client) =>
                client.brindoLINE(keys.length, ...keys, id, this.ttlMs, kept, lane, hp, wp, this.channel));
        } finally {
            if (!answer) this.givenUp.delete(id);
        }
        if (!answer) return null;
        const renew = { keys: [lh, oh, wq, lw, ow, wa, wl], scored: 3 };
        const lease = this.lease(id, [lh, lw, oh, ow, wq, wa, wl], renew, [0]);
        return {
            give: () => {
                this.givenUp.delete(id);
                return lease.give();
            },
            // Running now: no newcomer takes its place.
            started: () => {
                this.givenUp.delete(id);
                this.command((client) => client.multi().zrem(wq, id).zrem(wa, id).hdel(wl, id).exec())
                    .catch(() => {});
            },
        };
    }

    // renew: {keys, scored}, as RENEW takes them; freed: when and what to tell the waiting
    // callers, as GIVE takes them.
    lease(id, keys, renew, freed) {
        this.held.set(id, renew);
        let given = null;
        return {
            give: () => {
                given ??= (async () => {
                    this.held.delete(id);
                    const client = await this.connection();
                    await client.brindoGIVE(keys.length, ...keys, id, this.channel, ...freed);
                })().catch(() => {}); // a place not given back lapses by itself
                return given;
            },
        };
    }

    // What the key holds now (the sum of its places' weights); of a line, its places running and
    // waiting.
    async count(key, { line = false } = {}) {
        if (line) {
            const [h, , qe] = this.lineKeys(key);
            return this.command((client) => client.brindoCOUNT(2, h, qe, 'line'));
        }
        return this.command((client) => client.brindoCOUNT(2, this.key('h', key), this.key('w', key), 'places'));
    }

    // Remembers the member in the set, which keeps the newest `kept` of them for `forMs`.
    async remember(set, member, kept, forMs) {
        await this.command((client) => client.brindoREMEMBER(1, this.key('r', set), member, kept, forMs));
    }

    // Forgets the member of the set.
    async forget(set, member) {
        await this.command((client) => client.zrem(this.key('r', set), member));
    }

    // Claims the name for `forMs`: true unless it is claimed already (by any process).
    async claim(name, forMs) {
        return (await this.command((client) => client.set(this.key('c', name), '1', 'PX', forMs, 'NX'))) === 'OK';
    }

    // Notes each [name, value] for `forMs`, for every process to read with noted().
    async note(entries, forMs) {
        if (entries.length === 0) return;
        await this.command((client) => {
            const batch = client.multi();
            for (const [name, value] of entries) batch.set(this.key('n', name), value, 'PX', forMs);
            return batch.exec();
        });
    }

    // The values noted by these names (null where none is, or it lapsed).
    async noted(names) {
        if (names.length === 0) return [];
        return this.command((client) => client.mget(names.map((name) => this.key('n', name))));
    }

    // How long ago the member was remembered in the set (ms), or null.
    async sinceRemembered(set, member) {
        const since = await this.command((client) => client.brindoSINCE(1, this.key('r', set), member));
        return since < 0 ? null : since;
    }

    // A place in the key's line: null when refused, else {ready, waited, leave()}. `ready` resolves
    // when the place runs (`waited`: not at once), or rejects (StoreUnavailable) when the store
    // stops answering while it waits; leave() gives it up, running or waiting (more than once
    // changes nothing).
    async enter(key, { limit, waiting = -1 }) {
        const id = randomUUID();
        const keys = this.lineKeys(key);
        const answer = await this.command((client) =>
            client.brindoENTER(keys.length, ...keys, id, this.ttlMs, limit, waiting, 'new'));
        if (answer === -1) return null;
        const entry = { id, key, limit, waiting, state: answer === 1 ? 'running' : 'waiting' };
        const [h, q, qe, seq] = keys;
        const lease = this.lease(id, [h, q, qe], { keys: [h, qe, q, seq], scored: 2 }, [2, `t:${key}`]);
        let ready;
        if (entry.state === 'running') {
            ready = Promise.resolve();
        } else {
            ready = new Promise((resolve, reject) => {
                entry.wake = resolve;
                entry.fail = reject;
            });
            const line = this.lines.get(key) ?? [];
            line.push(entry);
            this.lines.set(key, line);
            this.startPolling();
        }
        return {
            ready,
            waited: entry.state === 'waiting',
            leave: () => {
                if (entry.state === 'left') return;
                if (entry.state === 'waiting') this.dropWaiter(entry);
                entry.state = 'left';
                lease.give();
            },
        };
    }

    lineKeys(key) {
        return ['h', 'q', 'qe', 'seq'].map((kind) => this.key(`t${kind === 'h' ? '' : kind}`, key));
    }

    dropWaiter(entry) {
        const line = this.lines.get(entry.key);
        if (!line) return;
        const i = line.indexOf(entry);
        if (i >= 0) line.splice(i, 1);
        if (line.length === 0) this.lines.delete(entry.key);
    }

    // A place was given back: "t:<key>" of a line, "h:<key>" of a take; or a waiting place of
    // takeInLine() was given to another: "x:<id>".
    freed(name) {
        const key = name.slice(2);
        if (name.startsWith('x:')) {
            const givenUp = this.givenUp.get(key);
            this.givenUp.delete(key);
            givenUp?.();
        } else if (name.startsWith('t:')) this.wake(key);
        else for (const resolve of this.watchers.get(key)?.splice(0) ?? []) resolve();
    }

    // Resolves once a place of the key (of take()) is given back, or after a poll's time, for a
    // place that lapses is given back by no one.
    nextFreed(key) {
        return new Promise((resolve) => {
            const list = this.watchers.get(key) ?? [];
            list.push(resolve);
            this.watchers.set(key, list);
            setTimeout(() => {
                const at = list.indexOf(resolve);
                if (at >= 0) list.splice(at, 1);
                if (list.length === 0 && this.watchers.get(key) === list) this.watchers.delete(key);
                resolve();
            }, this.pollMs).unref();
        });
    }

    // Asks again, in order, for each waiting place of the line; stops at the first that still
    // waits (those behind it wait too). A place that lapsed from the line (its process stalled
    // past its life) joins it again at the back.
    async wake(key) {
        const line = this.lines.get(key);
        if (!line) return;
        if (line.waking) {
            line.again = true;
            return;
        }
        line.waking = true;
        try {
            do {
                line.again = false;
                await this.wakeOnce(key, line);
            } while (line.again);
        } catch (error) {
            // Redis unreachable: the places waiting are answered so rather than held; what they
            // took there lapses by itself.
            for (const entry of [...line]) {
                if (entry.state !== 'waiting') continue;
                entry.state = 'failed';
                this.dropWaiter(entry);
                entry.fail(unavailable(error));
            }
        } finally {
            line.waking = false;
        }
    }

    async wakeOnce(key, line) {
        const client = await this.connection();
        const keys = this.lineKeys(key);
        for (const entry of [...line]) {
            if (entry.state !== 'waiting') continue;
            const ask = (mode) =>
                client.brindoENTER(keys.length, ...keys, entry.id, this.ttlMs, entry.limit, -1, mode);
            let answer = await ask('again');
            if (answer === -2) {
                // Gone from the line: lapsed, or left meanwhile (its leave gave it back).
                if (entry.state !== 'waiting') continue;
                answer = await ask('new');
                // Left while it joined again: given back once more, after that join.
                if (entry.state !== 'waiting') {
                    await client.brindoGIVE(3, ...keys.slice(0, 3), entry.id, this.channel, 2, `t:${key}`);
                    continue;
                }
            }
            if (entry.state !== 'waiting') continue; // left meanwhile: its leave gave it back
            if (answer !== 1) break;
            entry.state = 'running';
            this.dropWaiter(entry);
            entry.wake();
        }
    }

    startPolling() {
        if (this.poller) return;
        this.poller = setInterval(() => {
            if (this.lines.size === 0) {
                clearInterval(this.poller);
                this.poller = null;
                return;
            }
            for (const key of this.lines.keys()) this.wake(key);
        }, this.pollMs);
        this.poller.unref();
    }

    async renewAll() {
        if (this.held.size === 0) return;
        try {
            const client = await this.connection();
            const batch = client.pipeline();
            for (const [id, { keys, scored }] of this.held)
                batch.brindoRENEW(keys.length, ...keys, id, this.ttlMs, scored);
            await batch.exec();
        } catch {
            // tried again at the next round, well within a place's life
        }
    }

    async close() {
        clearInterval(this.renewer);
        clearInterval(this.poller);
        if (!this.connecting) return;
        const client = await this.connecting.catch(() => null);
        await Promise.all([client?.quit(), this.listener?.quit()].map((p) => p?.catch(() => {})));
    }
}
