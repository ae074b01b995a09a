// Password work kept apart from everything else. Checking a password is the server's costliest
// step for a caller who has not signed in (argon2: 100 ms or more of a worker thread that
// SQLite's reads share), and anyone may ask for it. So:
// - the known never wait for strangers: a pair of e-mail and address that signed in lately, and a
//   refresh carrying a session the server handed out lately, have rooms of their own
//   (`PER_TRUSTED`, `PER_SESSION`) and go straight on;
// - a stranger's sign-in or refresh takes a place before the server looks anything up: at most
//   `PER_ADDRESS` of an address are on their way at once, past which it is answered 429 at once,
//   with no look-up; then it waits its turn among the strangers' (`ALL_AT_ONCE` run at once, at
//   most `PER_EMAIL` of one e-mail), taken by address: an address that asked least lately first
//   (one that keeps asking, as a flood does, after one that asks now and then). At most `STRANGERS_KEPT` run or wait: past it a
//   newcomer takes the place in line of the newest of the address that holds the most, or is
//   answered 429 at once. So a crowd from one address or fifty waits behind itself, holding
//   little, and a new address, or a crowd of real sign-ins from one, is slow rather than refused;
// - at most `CHECKS_AT_ONCE` password checks run at once, the known first, strangers by address as
//   above and only a share of them (`strangersChecksAtOnce`), so the known never wait for one;
// - a stranger waits at most `STRANGER_WAIT_MS` from its arrival, for its turn and its check
//   together; past it, it is answered 429 unrun, well within what the application waits for an
//   answer (20 s);
// - a user is never locked out by strangers: nothing is counted against an account for good,
//   only sign-ins on their way now, and an address that signed that e-mail in lately has its own
//   room and goes first.

import { createHash } from 'node:crypto';
import { availableParallelism } from 'node:os';

// A check runs argon2 on as many threads as the hash's lanes: one, as the server makes its
// hashes (HASH_PARALLELISM=1, scripts/cloud-peer), on the libuv worker thread it holds.
export const CHECK_THREADS = 1;
// The cores left to everything else whatever checks run: the server's own thread and the
// database's.
export const READ_CORES = 2;
// The checks that run at once on a machine of `cores`: as many as the cores left to them hold,
// and at least two.
export const checksAtOnce = (cores) => Math.max(2, Math.floor((cores - READ_CORES) / CHECK_THREADS));
export const CHECKS_AT_ONCE = checksAtOnce(availableParallelism());
// Strangers' checks that run at once, of `atOnce`: half, so a known caller always finds a check
// free and hers runs beside fewer (argon2's checks are memory-bound and slow each other down),
// and a flood still takes its turns; at least one, so strangers always get on.
export const strangersChecksAtOnce = (atOnce) => Math.max(1, Math.ceil(atOnce / 2));
// libuv's worker threads kept for SQLite's statements and file work beside the checks' (each
// check holds one while it runs): scripts/cloud-peer sizes the pool to both.
export const READ_THREADS = 6;
export const STRANGER_WAIT_MS = 10_000;
export const PER_ADDRESS = 32;
export const PER_EMAIL = 4;
export const PER_TRUSTED = 4;
export const PER_SESSION = 2;
// Strangers' sign-ins and refreshes run at once, each from its look-up to its answer: this bounds
// what strangers ask of the database.
export const ALL_AT_ONCE = 32;
// Strangers' sign-ins and refreshes running or in line for their turn.
export const STRANGERS_KEPT = 2 * ALL_AT_ONCE;
// How long, and for how many pairs, an address keeps its room for an e-mail it signed in.
export const TRUSTED_FOR_MS = 30 * 24 * 60 * 60 * 1000;
export const TRUSTED_KEPT = 10_000;
// How long, and how many, sessions handed out are known: the server's refresh tokens live 7 days.
export const SESSIONS_FOR_MS = 7 * 24 * 60 * 60 * 1000;
export const SESSIONS_KEPT = 100_000;

// The longest e-mail address a mail can be sent to (RFC 5321's path less its brackets).
export const EMAIL_AT_MOST = 254;
const EMAIL_SHAPE = /^[^\s@\p{Cc}]{1,64}@[^\s@.\p{Cc}]+(\.[^\s@.\p{Cc}]+)+$/u;

// Whether the text is an e-mail address a mail could be sent to.
export function isEmailAddress(text) {
    return typeof text === 'string' && text.length <= EMAIL_AT_MOST && EMAIL_SHAPE.test(text);
}

// What an e-mail is counted and remembered by: of one size whatever a caller sends, so no text
// of a caller's choosing fills the memory or the shared store.
export function emailKey(email) {
    return createHash('sha256').update(String(email).toLowerCase()).digest('hex');
}

// A stranger that waited too long for its turn, or found no place in line.
export class WaitedTooLong extends Error {}

// Work run a few at a time: first that of the lanes that go first, then the others by turns of
// their lane: the next is the first that may start of the lane that asked least lately (its asks
// counted with those of the last `strangerWaitMs` worth half), of those the one whose last turn
// is longest past, so a lane that keeps asking waits behind one that asks now and then. Work of
// a key runs at most `perKey` at once.
// Of the others' work, at most `othersAtOnce` runs at once (all of `atOnce` when unset).
// Work of the others that waited `strangerWaitMs` since it came is refused (WaitedTooLong) then.
// The others' work running and in line is at most `kept`: past it, a newcomer takes the place in
// line of the newest of a lane that holds more than its own would, or is refused at once.
export class FairTurns {
    // limits() answers {atOnce, othersAtOnce, strangerWaitMs, perKey, kept}.
    constructor(limits, now = () => performance.now()) {
        this.limits = limits;
        this.now = now;
        this.running = 0;
        this.othersRunning = 0;
        this.runningByKey = new Map();
        this.heldByLane = new Map(); // the others' work running and in line, by lane
        this.first = new Map(); // lane -> [entry, ...], in turn order
        this.others = new Map();
        this.served = new Map(); // lane -> when it last had a turn, oldest first
        this.asked = new Map(); // lane -> {n, at}: its asks lately, as of `at`, oldest first
    }

    // Runs work() in its turn; answers what it answers. goesFirst: the lane goes before the
    // others and is never refused for its wait; since: when its caller came (the wait counts from
    // then); key: the work's key, or null.
    run(lane, work, { goesFirst = false, since = this.now(), key = null } = {}) {
        return new Promise((resolve, reject) => {
            const name = String(lane ?? '');
            const entry = {
                lane: name, goesFirst, at: since, key, timer: null, reject,
                start: () => this.start(entry, work, resolve, reject),
            };
            this.ask(name);
            if (this.running < this.limits().atOnce && this.mayStart(entry) && (goesFirst || this.othersMayStart)) {
                this.hadTurn(name);
                this.hold(entry, 1);
                entry.start();
                return;
            }
            if (!goesFirst) {
                const left = this.limits().strangerWaitMs - (this.now() - since);
                if (left <= 0 || !this.placeInLine(name)) {
                    reject(new WaitedTooLong());
                    return;
                }
                // (A wait past what a timer holds is none at all.)
                if (left < 2 ** 31) entry.timer = setTimeout(() => this.expire(entry), left);
                this.hold(entry, 1);
            }
            const lanes = goesFirst ? this.first : this.others;
            const queue = lanes.get(name);
            if (queue) queue.push(entry);
            else lanes.set(name, [entry]);
        });
    }

    // Whether the others' line is full, and what a lane holds of it.
    get full() {
        let held = 0;
        for (const n of this.heldByLane.values()) held += n;
        return held >= (this.limits().kept ?? Infinity);
    }

    holds(lane) {
        return this.heldByLane.get(String(lane)) ?? 0;
    }

    // Whether the others' work holds less than its share of `atOnce`.
    get othersMayStart() {
        const { atOnce, othersAtOnce = atOnce } = this.limits();
        return this.othersRunning < othersAtOnce;
    }

    mayStart(entry) {
        return entry.key === null || (this.runningByKey.get(entry.key) ?? 0) < (this.limits().perKey ?? Infinity);
    }

    hold(entry, n) {
        if (entry.goesFirst) return;
        const held = (this.heldByLane.get(entry.lane) ?? 0) + n;
        if (held > 0) this.heldByLane.set(entry.lane, held);
        else this.heldByLane.delete(entry.lane);
    }

    // Whether there is a place in line for work of `lane`: free, or given up by the newest in
    // line of the lane that holds the most, when that is more than `lane` would.
    placeInLine(lane) {
        const { kept = Infinity } = this.limits();
        let held = 0;
        for (const n of this.heldByLane.values()) held += n;
        if (held < kept) return true;
        const own = (this.heldByLane.get(lane) ?? 0) + 1;
        let most = null;
        for (const [other, queue] of this.others) {
            const n = this.heldByLane.get(other) ?? 0;
            if (n > own && (!most || n > most.n)) most = { queue, n };
        }
        if (!most) return false;
        this.expire(most.queue[most.queue.length - 1]);
        return true;
    }

    start(entry, work, resolve, reject) {
        clearTimeout(entry.timer);
        this.running += 1;
        if (!entry.goesFirst) this.othersRunning += 1;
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
                if (!entry.goesFirst) this.othersRunning -= 1;
                this.hold(entry, -1);
                if (key !== null) {
                    const n = this.runningByKey.get(key) - 1;
                    if (n > 0) this.runningByKey.set(key, n);
                    else this.runningByKey.delete(key);
                }
                this.next();
            })
            .then(resolve, reject);
    }

    // Out of line before its turn came: its wait is over, or its place was given to another.
    expire(entry) {
        const queue = this.others.get(entry.lane);
        const at = queue?.indexOf(entry) ?? -1;
        if (at < 0) return;
        queue.splice(at, 1);
        if (queue.length === 0) this.others.delete(entry.lane);
        clearTimeout(entry.timer);
        this.hold(entry, -1);
        entry.reject(new WaitedTooLong());
    }

    get waiting() {
        let n = 0;
        for (const lanes of [this.first, this.others]) for (const queue of lanes.values()) n += queue.length;
        return n;
    }

    // Asks lately, halved every `strangerWaitMs`.
    askedLately(lane) {
        const asked = this.asked.get(lane);
        return asked ? asked.n * 2 ** (-(this.now() - asked.at) / this.limits().strangerWaitMs) : 0;
    }

    // A lane asks: for a turn, or refused before it came here (a crowd sends again at once).
    ask(lane) {
        lane = String(lane ?? '');
        const n = this.askedLately(lane) + 1;
        const now = this.now();
        this.asked.delete(lane);
        this.asked.set(lane, { n, at: now });
        // (Those not heard of for long count as none.)
        const long = 8 * this.limits().strangerWaitMs;
        for (const [old, { at }] of this.asked) {
            if (now - at <= long) break;
            this.asked.delete(old);
        }
    }

    hadTurn(lane) {
        const now = this.now();
        this.served.delete(lane);
        this.served.set(lane, now);
        const lately = this.limits().strangerWaitMs;
        for (const [old, at] of this.served) {
            if (now - at <= lately) break;
            this.served.delete(old);
        }
    }

    // The next entry in turn of these lanes that may start, or null; its lane goes to the back
    // of the line, or leaves it once empty.
    take(lanes) {
        const chosen = this.choose(lanes);
        return chosen ? this.remove(lanes, chosen.queue[chosen.at]) : null;
    }

    // Where the next entry in turn of these lanes that may start waits ({lane, queue, at}), or null.
    choose(lanes) {
        let chosen = null;
        for (const [lane, queue] of lanes) {
            const at = queue.findIndex((entry) => this.mayStart(entry));
            if (at < 0) continue;
            const asked = this.askedLately(lane);
            const served = this.served.get(lane) ?? -Infinity;
            if (!chosen || asked < chosen.asked || (asked === chosen.asked && served < chosen.served))
                chosen = { lane, queue, at, asked, served };
        }
        return chosen;
    }

    // Takes the entry out of its lane, which goes to the back of the line, or leaves it once
    // empty; false when it is no longer there.
    remove(lanes, entry) {
        const queue = lanes.get(entry.lane);
        const at = queue?.indexOf(entry) ?? -1;
        if (at < 0) return false;
        queue.splice(at, 1);
        lanes.delete(entry.lane);
        if (queue.length > 0) lanes.set(entry.lane, queue);
        this.hadTurn(entry.lane);
        return entry;
    }

    next() {
        const { atOnce, strangerWaitMs } = this.limits();
        while (this.running < atOnce) {
            const entry = this.take(this.first) ?? (this.othersMayStart ? this.take(this.others) : null);
            if (!entry) return;
            if (!entry.goesFirst) {
                clearTimeout(entry.timer);
                if (this.now() - entry.at > strangerWaitMs) {
                    this.hold(entry, -1);
                    entry.reject(new WaitedTooLong());
                    continue;
                }
            }
            entry.start();
        }
    }
}

// The sign-ins and refreshes on their way: strangers' by address, and those of the pairs that
// signed in lately and of the sessions handed out lately, each in a room of its own.
export class SignInPlaces {
    // limits() answers {perAddress, perTrusted, perSession, trustedForMs, trustedKept}.
    constructor(limits, now = Date.now) {
        this.limits = limits;
        this.now = now;
        this.byAddress = new Map();
        this.byPair = new Map();
        this.bySession = new Map();
        this.trusted = new Map(); // pair -> time of its last sign-in, oldest first
        this.trustedOfAddress = new Map(); // address -> its pairs among them
    }

    isTrusted(pair) {
        const at = this.trusted.get(pair);
        if (at === undefined) return false;
        if (this.now() - at <= this.limits().trustedForMs) return true;
        this.forget(pair);
        return false;
    }

    // Whether any e-mail signed in from `address` lately.
    knowsAddress(address) {
        return this.trustedOfAddress.has(address);
    }

    forget(pair) {
        if (!this.trusted.delete(pair)) return;
        const address = pair.slice(pair.indexOf('\n') + 1);
        const n = this.trustedOfAddress.get(address) - 1;
        if (n > 0) this.trustedOfAddress.set(address, n);
        else this.trustedOfAddress.delete(address);
    }

    // A place for a sign-in of `email` from `address`: null when it is to be refused, else
    // { trusted, leave(), succeeded() }. A pair that signed in lately goes in its own room, or,
    // that full, among the strangers. leave() may be called more than once.
    enter(address, email) {
        const pair = `${emailKey(email)}\n${address}`;
        if (this.isTrusted(pair) && this.count(this.byPair, pair) < this.limits().perTrusted)
            return this.hold([this.byPair, pair], { trusted: true, pair });
        return this.stranger(address, pair);
    }

    // A place for a refresh from `address` of the session `session` (a live one's key, or null).
    enterRefresh(address, session) {
        if (session !== null && this.count(this.bySession, session) < this.limits().perSession)
            return this.hold([this.bySession, session], { trusted: true, pair: null });
        return this.stranger(address, null);
    }

    stranger(address, pair) {
        if (this.count(this.byAddress, address) >= this.limits().perAddress) return null;
        return this.hold([this.byAddress, address], { trusted: false, pair });
    }

    count(map, key) {
        return map.get(key) ?? 0;
    }

    hold([map, key], { trusted, pair }) {
        map.set(key, this.count(map, key) + 1);
        let left = false;
        return {
            trusted,
            leave: () => {
                if (left) return;
                left = true;
                const n = this.count(map, key) - 1;
                if (n > 0) map.set(key, n);
                else map.delete(key);
            },
            succeeded: () => {
                if (pair === null) return;
                this.forget(pair);
                this.trusted.set(pair, this.now());
                const address = pair.slice(pair.indexOf('\n') + 1);
                this.trustedOfAddress.set(address, (this.trustedOfAddress.get(address) ?? 0) + 1);
                while (this.trusted.size > this.limits().trustedKept) this.forget(this.trusted.keys().next().value);
            },
        };
    }
}

// The refresh tokens the server handed out lately, kept as their digests, so that a refresh
// carrying one is told from a stranger's before the server looks it up. A token the server has
// since ended is only let in to be refused by the server.
export class LiveSessions {
    // limits() answers {sessionsForMs, sessionsKept}.
    constructor(limits, now = Date.now) {
        this.limits = limits;
        this.now = now;
        this.handedOut = new Map(); // digest -> when, oldest first
    }

    static digest(token) {
        return createHash('sha256').update(token).digest('base64url');
    }

    add(token) {
        const key = LiveSessions.digest(token);
        this.handedOut.delete(key);
        this.handedOut.set(key, this.now());
        while (this.handedOut.size > this.limits().sessionsKept)
            this.handedOut.delete(this.handedOut.keys().next().value);
    }

    // The session's key when it was handed out lately, else null.
    liveKey(token) {
        const key = LiveSessions.digest(token);
        const at = this.handedOut.get(key);
        if (at === undefined) return null;
        if (this.now() - at <= this.limits().sessionsForMs) return key;
        this.handedOut.delete(key);
        return null;
    }

    forget(token) {
        this.handedOut.delete(LiveSessions.digest(token));
    }
}

// A user's new passwords are hashed one at a time (her own change, an owner's change of hers, a
// reset), as a sign-in is bounded per address and e-mail: the next waits for the last, holding
// nothing but its request, and past `HASHES_WAITING_PER_USER` waiting one is answered 429 at once,
// unhashed. Waiting, a flood of her changes is as slow as her hashes, never faster.
export const HASHES_WAITING_PER_USER = 4;

// Work run one at a time per key, in order of arrival.
export class OneAtATime {
    // limits() answers {waitingAtMost}.
    constructor(limits) {
        this.limits = limits;
        this.lines = new Map(); // key -> works waiting behind the running one
    }

    // Runs work() once the key's earlier work has ended; answers what it answers, or null (and
    // runs nothing) when `waitingAtMost` of the key wait already.
    run(key, work) {
        const line = this.lines.get(key);
        if (line && line.length >= this.limits().waitingAtMost) return null;
        return new Promise((resolve, reject) => {
            const entry = () => {
                let outcome;
                try {
                    outcome = Promise.resolve(work());
                } catch (error) {
                    outcome = Promise.reject(error);
                }
                outcome.finally(() => this.next(key)).then(resolve, reject);
            };
            if (line) line.push(entry);
            else {
                this.lines.set(key, []);
                entry();
            }
        });
    }

    next(key) {
        const line = this.lines.get(key);
        if (line.length === 0) this.lines.delete(key);
        else line.shift()();
    }

    waiting(key) {
        return this.lines.get(key)?.length ?? 0;
    }
}
