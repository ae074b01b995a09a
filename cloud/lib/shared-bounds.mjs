// The guard's bounds for a server of several processes, kept in the places they share
// (lib/shared-places.mjs): each class answers as the one-process class beside it does (same
// limits, same answers), only asynchronously, and holds for all the processes together.

import { emailKey, FairTurns, LiveSessions, WaitedTooLong } from './sign-in-bounds.mjs';
import { UserSockets } from './user-bounds.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Marks of lanes that go first waiting at once: no bound of their own.
const MARKS = 1e9;

// As UserRequests: a user's requests run `atOnce` at a time in the whole server, at most
// `waiting` more wait in order, and one that waited starts `pauseMs` after a place frees.
export class SharedUserRequests {
    constructor(limits, store) {
        this.limits = limits;
        this.store = store;
    }

    async enter(user) {
        const { atOnce, waiting, pauseMs = 0 } = this.limits();
        const place = await this.store.enter(`requests:${user}`, { limit: atOnce, waiting });
        if (!place) return null;
        const ready = place.waited && pauseMs > 0 ? place.ready.then(() => pause(pauseMs)) : place.ready;
        return { ready, leave: place.leave };
    }
}

// As TenantTurns: `name` keeps apart kinds of turns (writes, full reads).
export class SharedTenantTurns {
    constructor(name, limits, store) {
        this.name = name;
        this.limits = limits;
        this.store = store;
    }

    async run(tenant, work) {
        const { atOnce, pauseMs } = this.limits();
        const place = await this.store.enter(`${this.name}:${tenant}`, { limit: atOnce });
        try {
            await place.ready;
            if (place.waited && pauseMs > 0) await pause(pauseMs);
            return await work();
        } finally {
            place.leave();
        }
    }
}

// As KeyCounts: `name` keeps apart what is counted.
export class SharedKeyCounts {
    constructor(name, limit, store) {
        this.name = name;
        this.limit = limit;
        this.store = store;
    }

    async take(key) {
        const lease = await this.store.take([[`${this.name}:${key}`, this.limit()]]);
        return lease ? () => lease.give() : null;
    }
}

// As UserSockets: a user's sockets are counted over every process; a socket's subscriptions
// stay its own process's (a socket lives in one).
export class SharedUserSockets extends UserSockets {
    constructor(limits, store) {
        super(limits);
        this.store = store;
        this.leases = new WeakMap(); // socket -> its place (a promise of a lease or null)
    }

    async join(socket, user) {
        const key = String(user);
        const known = this.sockets.get(socket);
        if (known) return known.user === key && (await this.leases.get(socket)) !== null;
        if (this.gone(socket)) return false;
        // Known at once, so a second sign-in of the socket meanwhile waits for this one.
        this.sockets.set(socket, { user: key, pending: new Map() });
        const taking = this.store.take([[`sockets:${key}`, this.limits().perUser]]);
        const place = taking.catch(() => null);
        this.leases.set(socket, place);
        // A place the store could not count is no refusal: the caller answers it as unavailable.
        const lease = await taking.catch((error) => {
            if (this.sockets.get(socket)?.user === key) this.sockets.delete(socket);
            if (this.leases.get(socket) === place) this.leases.delete(socket);
            throw error;
        });
        if (lease && this.sockets.get(socket)?.user === key) return true;
        lease?.give();
        if (this.sockets.get(socket)?.user === key) this.sockets.delete(socket);
        return false;
    }

    leave(socket) {
        this.left.add(socket);
        const place = this.leases.get(socket);
        this.leases.delete(socket);
        this.sockets.delete(socket);
        place?.then((lease) => lease?.give());
    }
}

// As UploadReservations: the bytes of a tenant's uploads on their way, over every process.
export class SharedUploadReservations {
    constructor(store) {
        this.store = store;
    }

    async reserve(tenant, length, room) {
        const lease = await this.store.take([[`uploads:${tenant}`, room, length]]);
        return lease ? () => lease.give() : null;
    }
}

// As SignInPlaces: the sign-ins and refreshes on their way over every process, and the pairs of
// e-mail and address that signed in lately, known to every process.
export class SharedSignInPlaces {
    constructor(limits, store) {
        this.limits = limits;
        this.store = store;
    }

    async isTrusted(pair) {
        const since = await this.store.sinceRemembered('signed-in', pair);
        return since !== null && since <= this.limits().trustedForMs;
    }

    async knowsAddress(address) {
        const since = await this.store.sinceRemembered('signed-in-from', address);
        return since !== null && since <= this.limits().trustedForMs;
    }

    async enter(address, email) {
        const pair = `${emailKey(email)}\n${address}`;
        if (await this.isTrusted(pair)) {
            const lease = await this.store.take([[`sign-ins-of-pair:${pair}`, this.limits().perTrusted]]);
            if (lease) return this.place(lease, { trusted: true, pair, address });
        }
        return this.stranger(address, pair);
    }

    async enterRefresh(address, session) {
        if (session !== null) {
            const lease = await this.store.take([[`refreshes-of-session:${session}`, this.limits().perSession]]);
            if (lease) return this.place(lease, { trusted: true, pair: null, address });
        }
        return this.stranger(address, null);
    }

    async stranger(address, pair) {
        const lease = await this.store.take([[`sign-ins-of-address:${address}`, this.limits().perAddress]]);
        return lease ? this.place(lease, { trusted: false, pair, address }) : null;
    }

    place(lease, { trusted, pair, address }) {
        const { trustedKept, trustedForMs } = this.limits();
        return {
            trusted,
            leave: () => lease.give(),
            succeeded: () => {
                if (pair === null) return;
                Promise.all([
                    this.store.remember('signed-in', pair, trustedKept, trustedForMs),
                    this.store.remember('signed-in-from', address, trustedKept, trustedForMs),
                ]).catch(() => {});
            },
        };
    }
}

// As LiveSessions: the sessions handed out lately by any process (their digests), known to every
// process.
export class SharedLiveSessions {
    constructor(limits, store) {
        this.limits = limits;
        this.store = store;
    }

    add(token) {
        const { sessionsKept, sessionsForMs } = this.limits();
        return this.store.remember('sessions', LiveSessions.digest(token), sessionsKept, sessionsForMs).catch(() => {});
    }

    async liveKey(token) {
        const key = LiveSessions.digest(token);
        const since = await this.store.sinceRemembered('sessions', key);
        return since !== null && since <= this.limits().sessionsForMs ? key : null;
    }

    forget(token) {
        return this.store.forget('sessions', LiveSessions.digest(token)).catch(() => {});
    }
}

// As FairTurns, over every process. How many run at once (`atOnce`), how many of the others run
// (`othersAtOnce`, when set), and how many of them run or wait (`kept`, when set), are counted in
// the shared store, and those counts are what let
// work in or refuse it. A lane that goes first and waits leaves a mark there (living as a place
// does, so a dead process's lapses) that keeps every process from starting the others' work
// meanwhile. Which waiting work goes next is otherwise chosen by each process among its own
// callers (the lanes that go first, then the others by their asks and turns), and `perKey` is
// counted by each process: the order and a lane's asks live in one process's memory and are not
// worth a round trip each, and a key's share taken over the store would go to whichever process
// asks first, not to the lane whose turn it is; the shared counts above bound the whole server
// whatever they say.
// A full line gives a newcomer the newest waiting place of the lane holding the most, whichever
// process holds it, in one step of the store; that process refuses the caller it held.
// `name` keeps apart what is counted.
export class SharedFairTurns extends FairTurns {
    constructor(name, limits, store, now) {
        super(limits, now);
        this.name = name;
        this.store = store;
        this.pumping = false;
        this.lineFull = false; // as the shared count last answered
        this.arrived = null; // wakes the pump when a lane that goes first comes to wait here
    }

    get full() {
        return this.lineFull || super.full;
    }

    run(lane, work, { goesFirst = false, since = this.now(), key = null } = {}) {
        const name = String(lane ?? '');
        this.ask(name);
        const { kept } = this.limits();
        // Its place in line may be given to a newcomer while it waits, by whichever process.
        const waiter = { entry: null, givenUp: false };
        const givenUp = () => {
            if (waiter.entry) this.expire(waiter.entry);
            else waiter.givenUp = true;
        };
        const placed = goesFirst || kept === undefined
            ? Promise.resolve(null)
            : this.store.takeInLine(this.name, name, kept, givenUp).then((place) => {
                this.lineFull = !place;
                return place ?? false;
            });
        return placed.then((place) => {
            if (place === false) throw new WaitedTooLong();
            return new Promise((resolve, reject) => {
                const entry = {
                    lane: name, goesFirst, at: since, key, timer: null, place,
                    reject: (error) => {
                        this.giveBack(place);
                        reject(error);
                    },
                    start: (lease) => this.startWith(entry, lease, place, work, resolve, reject),
                };
                if (!goesFirst) {
                    const left = this.limits().strangerWaitMs - (this.now() - since);
                    if (left <= 0 || waiter.givenUp) {
                        entry.reject(new WaitedTooLong());
                        return;
                    }
                    if (left < 2 ** 31) entry.timer = setTimeout(() => this.expire(entry), left);
                    this.hold(entry, 1);
                    waiter.entry = entry;
                }
                if (goesFirst) {
                    // (Given back once it starts or fails; a mark the store could not take is none.)
                    entry.mark = this.store.take([[this.marks, MARKS]], { watched: true }).catch(() => null);
                }
                const lanes = goesFirst ? this.first : this.others;
                const queue = lanes.get(name);
                if (queue) queue.push(entry);
                else lanes.set(name, [entry]);
                if (goesFirst) this.arrived?.();
                this.pump();
            });
        });
    }

    // The marks of the lanes that go first waiting, in every process.
    get marks() {
        return `${this.name}-first`;
    }

    // The others' work running, in every process.
    get othersCount() {
        return `${this.name}-others`;
    }

    unmark(entry) {
        entry.mark?.then((lease) => lease?.give());
        entry.mark = null;
    }


    giveBack(place) {
        if (!place) return;
        this.lineFull = false;
        place.give();
    }

    // Takes a place of the server's running work for each caller waiting here, in turn.
    async pump() {
        if (this.pumping) return;
        this.pumping = true;
        try {
            while (this.waiting > 0) {
                const { atOnce, othersAtOnce, strangerWaitMs } = this.limits();
                let lanes = this.first;
                let chosen = this.choose(lanes);
                if (!chosen) {
                    lanes = this.others;
                    chosen = this.choose(lanes);
                }
                // (Those waiting here may not start yet: their key's work runs.)
                if (!chosen) break;
                const entry = chosen.queue[chosen.at];
                if (!entry.goesFirst && this.now() - entry.at > strangerWaitMs) {
                    this.remove(lanes, entry);
                    clearTimeout(entry.timer);
                    this.hold(entry, -1);
                    entry.reject(new WaitedTooLong());
                    continue;
                }
                // (A part of weight and limit 0: taken only while no mark is.)
                const parts = entry.goesFirst ? [[this.name, atOnce]] : [[this.name, atOnce], [this.marks, 0, 0]];
                if (!entry.goesFirst && othersAtOnce !== undefined) parts.push([this.othersCount, othersAtOnce]);
                let lease;
                try {
                    lease = await this.store.take(parts, { watched: true });
                } catch (error) {
                    // Nothing can be counted now: the callers waiting here are answered so.
                    for (const each of [this.first, this.others]) {
                        for (const queue of each.values()) {
                            for (const one of queue) {
                                clearTimeout(one.timer);
                                this.hold(one, -1);
                                this.unmark(one);
                                one.reject(error);
                            }
                        }
                        each.clear();
                    }
                    break;
                }
                if (!lease) {
                    // (A lane that goes first came meanwhile: its turn is asked for at once.)
                    if (!entry.goesFirst && this.choose(this.first)) continue;
                    // Until a place of the running work, or a mark, is given back (or a poll's time),
                    // or a lane that goes first comes here, which may start while the others wait
                    // for their share.
                    const arrived = new Promise((resolve) => {
                        this.arrived = resolve;
                    });
                    await Promise.race([this.store.nextFreed(this.name), this.store.nextFreed(this.marks), arrived]);
                    this.arrived = null;
                    continue;
                }
                // (Out of line meanwhile: its wait ended, or its place was given to another.)
                if (this.remove(lanes, entry)) entry.start(lease);
                else lease.give();
            }
        } finally {
            this.pumping = false;
        }
    }

    startWith(entry, lease, place, work, resolve, reject) {
        clearTimeout(entry.timer);
        this.unmark(entry);
        place?.started();
        this.running += 1;
        const { key } = entry;
        if (key !== null) this.runningByKey.set(key, (this.runningByKey.get(key) ?? 0) + 1);
        let outcome;
        try {
            outcome = Promise.resolve(work());
        } catch (error) {
            outcome = Promise.reject(error);
        }
        outcome
            .finally(() => {
                this.running -= 1;
                this.hold(entry, -1);
                if (key !== null) {
                    const n = this.runningByKey.get(key) - 1;
                    if (n > 0) this.runningByKey.set(key, n);
                    else this.runningByKey.delete(key);
                }
                lease.give();
                this.giveBack(place);
                this.pump();
            })
            .then(resolve, reject);
    }
}
