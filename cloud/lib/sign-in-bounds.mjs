// Password work kept apart from everything else. Checking a password is the server's costliest
// step for a caller who has not signed in (argon2: 100 ms or more of a worker thread that
// SQLite's reads share), and anyone may ask for it. So:
// - at most `CHECKS_AT_ONCE` password checks run at once. A pair of e-mail and address that
//   signed in lately goes first; strangers take turns by address (one of each waiting address,
//   then the next of each), so a flood from one address or fifty waits behind itself; and a
//   stranger's check that waited `STRANGER_WAIT_MS` is answered 429 instead of run, so a flood
//   keeps no more than that much work ahead of anyone;
// - a sign-in takes a place before the server looks anything up: at most `PER_ADDRESS` of an
//   address and `PER_EMAIL` for an e-mail address are on their way at once, and past either it
//   is answered 429 at once, with no look-up and no hashing;
// - a user is never locked out by strangers: nothing is counted against an account for good,
//   only sign-ins on their way now, and an address that signed that e-mail in lately has its own
//   room (`PER_TRUSTED`) and goes first.

import { createHash } from 'node:crypto';

export const CHECKS_AT_ONCE = 2;
export const STRANGER_WAIT_MS = 750;
export const PER_ADDRESS = 8;
export const PER_EMAIL = 4;
export const PER_TRUSTED = 4;
// All strangers' sign-ins on their way at once: each looks its user up (a few statements) before
// its check, so this bounds what a flood from many addresses asks of the database; past it
// every stranger's is answered 429 at once. A pair that signed in lately is not counted.
export const ALL_AT_ONCE = 32;
// How long, and for how many pairs, an address keeps its room for an e-mail it signed in.
export const TRUSTED_FOR_MS = 30 * 24 * 60 * 60 * 1000;
export const TRUSTED_KEPT = 10_000;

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

// A check of a stranger that waited too long for its turn.
export class WaitedTooLong extends Error {}

// Work run a few at a time: first that of the lanes that go first, then the others by turns
// (the next is the first waiting one of the lane that has waited longest since its last turn).
// Work of the others that waited longer than `strangerWaitMs` is refused (WaitedTooLong).
export class FairTurns {
    // limits() answers {atOnce, strangerWaitMs}.
    constructor(limits, now = () => performance.now()) {
        this.limits = limits;
        this.now = now;
        this.running = 0;
        this.first = new Map(); // lane -> [entry, ...], in turn order
        this.others = new Map();
    }

    // Runs work() in its turn; answers what it answers. goesFirst: the lane goes before others.
    run(lane, work, { goesFirst = false } = {}) {
        return new Promise((resolve, reject) => {
            const entry = { at: this.now(), reject, start: () => this.start(work, resolve, reject) };
            if (this.running < this.limits().atOnce) {
                entry.start();
                return;
            }
            const lanes = goesFirst ? this.first : this.others;
            const key = String(lane ?? '');
            const queue = lanes.get(key);
            if (queue) queue.push(entry);
            else lanes.set(key, [entry]);
        });
    }

    start(work, resolve, reject) {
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
                this.next();
            })
            .then(resolve, reject);
    }

    get waiting() {
        let n = 0;
        for (const lanes of [this.first, this.others]) for (const queue of lanes.values()) n += queue.length;
        return n;
    }

    // The next entry in turn of these lanes, or null; the lane goes to the back of the line, or
    // leaves it once empty.
    static take(lanes) {
        const first = lanes.keys().next();
        if (first.done) return null;
        const queue = lanes.get(first.value);
        const entry = queue.shift();
        lanes.delete(first.value);
        if (queue.length > 0) lanes.set(first.value, queue);
        return entry;
    }

    next() {
        const { atOnce, strangerWaitMs } = this.limits();
        while (this.running < atOnce) {
            const trusted = FairTurns.take(this.first);
            if (trusted) {
                trusted.start();
                continue;
            }
            const entry = FairTurns.take(this.others);
            if (!entry) return;
            if (this.now() - entry.at > strangerWaitMs) entry.reject(new WaitedTooLong());
            else entry.start();
        }
    }
}

// The sign-ins on their way, by address, by e-mail and by the pairs that signed in lately.
export class SignInPlaces {
    // limits() answers {perAddress, perEmail, perTrusted, allAtOnce, trustedForMs, trustedKept}.
    constructor(limits, now = Date.now) {
        this.limits = limits;
        this.now = now;
        this.byAddress = new Map();
        this.byEmail = new Map();
        this.byPair = new Map();
        this.strangers = 0;
        this.trusted = new Map(); // pair -> time of its last sign-in, oldest first
    }

    isTrusted(pair) {
        const at = this.trusted.get(pair);
        if (at === undefined) return false;
        if (this.now() - at <= this.limits().trustedForMs) return true;
        this.trusted.delete(pair);
        return false;
    }

    // A place for a sign-in of `email` from `address`: null when it is to be refused, else
    // { leave(), succeeded() }. leave() may be called more than once.
    enter(address, email) {
        const limits = this.limits();
        email = emailKey(email);
        const pair = `${email}\n${address}`;
        const trusted = this.isTrusted(pair);
        const count = (map, key) => map.get(key) ?? 0;
        if (trusted) {
            if (count(this.byPair, pair) >= limits.perTrusted) return null;
        } else if (
            this.strangers >= limits.allAtOnce ||
            count(this.byAddress, address) >= limits.perAddress ||
            count(this.byEmail, email) >= limits.perEmail
        ) {
            return null;
        }
        const held = trusted ? [[this.byPair, pair]] : [[this.byAddress, address], [this.byEmail, email]];
        for (const [map, key] of held) map.set(key, count(map, key) + 1);
        if (!trusted) this.strangers += 1;
        let left = false;
        return {
            trusted,
            leave: () => {
                if (left) return;
                left = true;
                for (const [map, key] of held) {
                    const n = count(map, key) - 1;
                    if (n > 0) map.set(key, n);
                    else map.delete(key);
                }
                if (!trusted) this.strangers -= 1;
            },
            succeeded: () => {
                this.trusted.delete(pair);
                this.trusted.set(pair, this.now());
                while (this.trusted.size > limits.trustedKept)
                    this.trusted.delete(this.trusted.keys().next().value);
            },
        };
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
