// A new password is hashed before its write, never inside it: argon2 takes a worker thread for
// hundreds of milliseconds, and inside the write's transaction it would hold the database's one
// write connection (SQLite) or a pooled connection and the user's row (PostgreSQL) that long,
// every other shop's writes waiting behind. So the guard hashes the password ahead, in its turn
// among the password checks, and hands the write the hash; when the server's own payload step
// then asks to hash that text, it is given back as it is (once, and only a hash this process made
// moments ago: a caller who sends a hash as her password has it hashed like any other text).

const KEPT_MS = 60_000; // far beyond a write's way from its hook to its payload step

const made = new Map(); // hash -> timer that forgets it

export function keepMade(hash) {
    const timer = setTimeout(() => made.delete(hash), KEPT_MS);
    timer.unref?.();
    made.set(hash, timer);
    return hash;
}

// Whether `value` is a hash made ahead and not yet taken; taking it forgets it.
export function takeMade(value) {
    if (typeof value !== 'string') return false;
    const timer = made.get(value);
    if (timer === undefined) return false;
    clearTimeout(timer);
    made.delete(value);
    return true;
}

// The guard's hasher: hashAhead(userKey, plain) answers the hash of `plain`, made in its turn and
// bounded per user (brindo-guard/sign-in-bounds.js).
let hasher = null;
export function hashWith(fn) {
    hasher = fn;
}

export function hashAhead(userKey, plain) {
    if (!hasher) throw new Error('password hashes: the guard has not started');
    return hasher(userKey, plain);
}
