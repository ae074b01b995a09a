// One user's share of the server. A shop's cashier or owner sends what the application sends, but
// a hostile one can send as much of it as she likes, all at once; these bounds keep that from
// costing another shop more than a moment:
// - a user runs at most `REQUESTS_AT_ONCE` requests at once; the next ones wait in order, holding
//   nothing but their connection (no body read, no database), and past `REQUESTS_WAITING`
//   waiting ones a request is answered 429 at once (the application sends it again by itself);
// - a user holds at most `SOCKETS_PER_USER` realtime sockets, and a socket at most one
//   subscription per collection (the application makes one, to orders); sockets that have not
//   signed in yet are at most `UNSIGNED_SOCKETS_PER_ADDRESS` of one address;
// - a tenant's files add up to at most the server's setting, and one upload carries at most the
//   largest file the application makes (a backup archive, which it keeps on the device past
//   32 MB).

// A till sends some twenty requests at most at once (ten picture fetches, its workers): they run
// four at a time and the rest wait. The server runs every request on one thread, so a user's
// requests at once are her share of it, and one that waited starts a moment after a place frees
// (REQUESTS_PAUSE_MS): a user whose requests queue up leaves the thread free that moment for
// everyone else, new connections included (a busy server takes one new connection a turn of
// its loop). A burst past those that may wait is answered before it costs more than its
// token's check. An owner on two tills at their busiest may meet a 429, which her till sends
// again after the second it asks.
export const REQUESTS_AT_ONCE = 4;
export const REQUESTS_WAITING = 32;
export const REQUESTS_PAUSE_MS = 20;
// A till holds one socket; a few for a user signed in on a few, or reconnecting.
export const SOCKETS_PER_USER = 4;
// A till signs its socket in as soon as it opens, so a socket waits unsigned for a moment only: a
// handful at once of one address covers a shop's tills behind it reconnecting together (those
// past it try again 2 s later), and keeps a crowd's sockets, each holding two of the proxy's
// connections for up to the 10 s a socket has to sign in, far below what fills the proxy.
export const UNSIGNED_SOCKETS_PER_ADDRESS = 16;

// How many of something each key holds at once, up to limit().
export class KeyCounts {
    constructor(limit) {
        this.limit = limit;
        this.held = new Map(); // key -> count
    }

    // One more for `key`: null when it holds as many already, else release(), which gives it
    // back (once, however often it is called).
    take(key) {
        const count = this.held.get(key) ?? 0;
        if (count >= this.limit()) return null;
        this.held.set(key, count + 1);
        let released = false;
        return () => {
            if (released) return;
            released = true;
            const left = this.held.get(key) - 1;
            if (left > 0) this.held.set(key, left);
            else this.held.delete(key);
        };
    }
}

export class UserRequests {
    // limits() answers {atOnce, waiting, pauseMs}.
    constructor(limits) {
        this.limits = limits;
        this.users = new Map(); // user -> { running, waiting: [entry, ...] }
    }

    // A place for one request of the user: null when the user already has as many waiting as
    // allowed (the request is refused), else { ready, leave }: `ready` resolves when the request
    // may run, and `leave()` gives the place up (when the request has ended, or was dropped
    // while waiting). leave() may be called more than once.
    enter(user) {
        const { atOnce, waiting, pauseMs = 0 } = this.limits();
        const key = String(user);
        let held = this.users.get(key);
        if (!held) {
            held = { running: 0, waiting: [] };
            this.users.set(key, held);
        }
        const entry = { state: 'waiting', wake: null };
        let ready;
        if (held.running < atOnce) {
            held.running += 1;
            entry.state = 'running';
            ready = Promise.resolve();
        } else if (held.waiting.length < waiting) {
            ready = new Promise((resolve) => {
                entry.wake = resolve;
            });
            held.waiting.push(entry);
        } else {
            return null;
        }
        const leave = () => {
            if (entry.state === 'waiting') {
                held.waiting.splice(held.waiting.indexOf(entry), 1);
            } else if (entry.state === 'running') {
                const next = held.waiting.shift();
                // The place passes to the next waiting request, after the pause; the last one out
                // forgets the user.
                if (next) {
                    next.state = 'running';
                    if (pauseMs > 0) setTimeout(next.wake, pauseMs);
                    else next.wake();
                } else {
                    held.running -= 1;
                }
            }
            entry.state = 'left';
            if (held.running === 0 && held.waiting.length === 0 && this.users.get(key) === held)
                this.users.delete(key);
        };
        return { ready, leave };
    }
}

// The realtime sockets of each user and the subscriptions on their way on each socket. A socket
// is one user's for its life: signed in again, it stays hers (as another user it is refused).
export class UserSockets {
    // limits() answers {perUser}.
    constructor(limits) {
        this.limits = limits;
        this.users = new Map(); // user -> Set of sockets
        // socket -> { user, pending: Map(collection -> uid or null) }
        this.sockets = new WeakMap();
        // Sockets that have closed: the server may still sign one in after (its sign-in was on
        // its way), and a place taken then would never be given back.
        this.left = new WeakSet();
    }

    // Whether the socket can no longer be counted: it left, or is closing.
    gone(socket) {
        return this.left.has(socket) || socket.readyState !== socket.OPEN;
    }

    // The user the socket is counted to, or undefined.
    ownerOf(socket) {
        return this.sockets.get(socket)?.user;
    }

    // The socket signed in as `user`: false when it is another user's already, or when the user
    // holds as many sockets already (the socket is then not counted and must be closed), or when
    // the socket has closed.
    join(socket, user) {
        const key = String(user);
        const known = this.sockets.get(socket);
        if (known) return known.user === key;
        if (this.gone(socket)) return false;
        const held = this.users.get(key) ?? new Set();
        if (held.size >= this.limits().perUser) return false;
        held.add(socket);
        this.users.set(key, held);
        this.sockets.set(socket, { user: key, pending: new Map() });
        return true;
    }

    leave(socket) {
        this.left.add(socket);
        const known = this.sockets.get(socket);
        if (!known) return;
        this.sockets.delete(socket);
        const held = this.users.get(known.user);
        held?.delete(socket);
        if (held?.size === 0) this.users.delete(known.user);
    }

    // A subscription of the socket to `collection` under `uid` (undefined: none), given `held`:
    // the uids (null for none) under which the server holds the socket's subscriptions to that
    // collection now. Null when it is refused: the socket holds one to the collection under
    // another uid (or none), or one to it or under that uid is on its way. Else done(), called
    // once the server has taken it or refused it (a refused one takes no place). The same uid
    // renews a subscription: the server drops the old one of that uid first.
    subscribing(socket, collection, uid, held) {
        const known = this.sockets.get(socket);
        if (!known) return null;
        const key = uid === undefined ? null : String(uid);
        const pending = known.pending;
        const uidOnItsWay = key !== null && [...pending.values()].includes(key);
        if (pending.has(collection) || uidOnItsWay) return null;
        if (held.some((other) => key === null || other !== key)) return null;
        pending.set(collection, key);
        return () => pending.delete(collection);
    }
}

// The bytes of each tenant's uploads on their way: an upload reserves its length while it runs,
// so uploads at once cannot each find the same room.
export class UploadReservations {
    constructor() {
        this.tenants = new Map(); // tenant -> bytes reserved
    }

    // `length` more bytes of the tenant's when `room` holds them beside those reserved: release(),
    // which gives them back (once), or null.
    reserve(tenant, length, room) {
        const onTheirWay = this.tenants.get(tenant) ?? 0;
        if (onTheirWay + length > room) return null;
        this.tenants.set(tenant, onTheirWay + length);
        let released = false;
        return () => {
            if (released) return;
            released = true;
            const left = this.tenants.get(tenant) - length;
            if (left > 0) this.tenants.set(tenant, left);
            else this.tenants.delete(tenant);
        };
    }
}
