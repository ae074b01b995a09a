// The guard's bounds for a server of several processes, kept in the places they share
// (lib/shared-places.mjs): each class answers as the one-process class beside it does (same
// limits, same answers), only asynchronously, and holds for all the processes together.

import { emailKey, FairTurns, WaitedTooLong } from './sign-in-bounds.mjs';
import { UserSockets } from './user-bounds.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

// As SignInPlaces: the sign-ins on their way over every process, and the pairs of e-mail and
// address that signed in lately, known to every process.
export class SharedSignInPlaces {
    constructor(limits, store) {
        this.limits = limits;
        this.store = store;
    }

    async enter(address, email) {
        const limits = this.limits();
        email = emailKey(email);
        const pair = `${email}\n${address}`;
        const since = await this.store.sinceRemembered('signed-in', pair);
        const trusted = since !== null && since <= limits.trustedForMs;
        const parts = trusted
            ? [[`sign-ins-of-pair:${pair}`, limits.perTrusted]]
            : [
                ['sign-ins-of-strangers', limits.allAtOnce],
                [`sign-ins-of-address:${address}`, limits.perAddress],
                [`sign-ins-of-email:${email}`, limits.perEmail],
            ];
        const lease = await this.store.take(parts);
        if (!lease) return null;
        return {
            trusted,
            leave: () => lease.give(),
            succeeded: () =>
                this.store.remember('signed-in', pair, limits.trustedKept, limits.trustedForMs).catch(() => {}),
        };
    }
}

// As FairTurns: which check goes next is chosen by each process among its own callers (known
// pairs first, strangers by turns of their address, a stranger that waited too long refused),
// and how many run at once is counted over every process. `name` keeps apart kinds of turns.
export class SharedFairTurns extends FairTurns {
    constructor(limits, store, now, name = 'password-checks') {
        super(limits, now);
        this.store = store;
        this.name = name;
        this.pumping = false;
    }

    run(lane, work, { goesFirst = false } = {}) {
        return new Promise((resolve, reject) => {
            const entry = { at: this.now(), reject, start: (lease) => this.startWith(lease, work, resolve, reject) };
            const lanes = goesFirst ? this.first : this.others;
            const key = String(lane ?? '');
            const queue = lanes.get(key);
            if (queue) queue.push(entry);
            else lanes.set(key, [entry]);
            this.pump();
        });
    }

    // Takes a place of the server's checks for each caller waiting here, in turn.
    async pump() {
        if (this.pumping) return;
        this.pumping = true;
        try {
            while (this.waiting > 0) {
                const { atOnce, strangerWaitMs } = this.limits();
                let lease;
                try {
                    lease = await this.store.take([[this.name, atOnce]], { watched: true });
                } catch (error) {
                    // Nothing can be counted now: the callers waiting here are answered so.
                    for (const lanes of [this.first, this.others]) {
                        for (const queue of lanes.values()) for (const entry of queue) entry.reject(error);
                        lanes.clear();
                    }
                    break;
                }
                if (!lease) {
                    await this.store.nextFreed(this.name);
                    continue;
                }
                let entry = FairTurns.take(this.first);
                while (!entry) {
                    const stranger = FairTurns.take(this.others);
                    if (!stranger) break;
                    if (this.now() - stranger.at > strangerWaitMs) stranger.reject(new WaitedTooLong());
                    else entry = stranger;
                }
                if (!entry) {
                    lease.give();
                    break;
                }
                entry.start(lease);
            }
        } finally {
            this.pumping = false;
        }
    }

    startWith(lease, work, resolve, reject) {
        this.running += 1;
        let outcome;
        try {
            outcome = Promise.resolve(work());
        } catch (error) {
            outcome = Promise.reject(error);
        }
        outcome
            .finally(() => {
                this.running -= 1;
                lease.give();
            })
            .then(resolve, reject);
    }
}
