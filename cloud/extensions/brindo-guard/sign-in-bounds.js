// The bounds of lib/sign-in-bounds.mjs on the server:
// - every password check of the server (a sign-in, a password set) runs in its turn, a few at
//   once, on the worker threads left to them (scripts/cloud-peer sizes the pool so reads always
//   have threads of their own): an address that signed that e-mail in lately first, strangers by
//   turns of their address and only a share of the checks, a stranger that waited too long
//   answered 429 unrun;
// - a sign-in or a refresh takes its place before the server looks anything up: the known (a pair
//   that signed in lately, a session handed out lately) in rooms of their own, going straight
//   on; a stranger, past its address's bound or finding no place in the strangers' line, is
//   answered 429 at once, else it waits its turn among the strangers';
// - an address that signs an e-mail in keeps room of its own for that e-mail, and the sessions
//   the server hands out are known (by their digests) until they are refreshed or ended;
// - a new password is hashed before its write, in its turn and one of a user at a time, so no
//   transaction holds the database while argon2 works (lib/password-hashes.mjs);
// - a reset request takes a sign-in's place, and a stranger's its turn among the strangers', and
//   is answered after the same pause, the same way, for every e-mail; its mail is the queue's
//   work (lib/reset-mails.mjs), and a reset takes a sign-in's place and turn too. A text that is
//   no e-mail address (or longer than one can be) is refused alike before anything; e-mails are
//   counted and remembered by their digest only.
// The caller's address is the one the proxy in front saw (the server trusts no one else's word).
// A server of several processes counts the places, the strangers' line and the checks over all
// of them, and knows the pairs and sessions of all of them (lib/shared-bounds.mjs).

import { AsyncLocalStorage, AsyncResource } from 'node:async_hooks';
import { availableParallelism } from 'node:os';

import { UsersService } from '@directus/api/services/users';
import { generateHash } from '@directus/api/utils/generate-hash';
import { getSecret } from '@directus/api/utils/get-secret';
import isUrlAllowed from '@directus/api/utils/is-url-allowed';
import { verifyJWT } from '@directus/api/utils/jwt';
import { useEnv } from '@directus/env';
import { createError, InvalidPayloadError, isDirectusError } from '@directus/errors';
import argon2 from 'argon2';

import { hashAhead, hashWith, keepMade, takeMade } from '../../lib/password-hashes.mjs';
import { ResetMails } from '../../lib/reset-mails.mjs';
import {
    ALL_AT_ONCE,
    checksAtOnce,
    emailKey,
    FairTurns,
    HASHES_WAITING_PER_USER,
    isEmailAddress,
    LiveSessions,
    OneAtATime,
    PER_ADDRESS,
    PER_EMAIL,
    PER_SESSION,
    PER_TRUSTED,
    READ_THREADS,
    SESSIONS_FOR_MS,
    SESSIONS_KEPT,
    SignInPlaces,
    STRANGER_WAIT_MS,
    STRANGERS_KEPT,
    strangersChecksAtOnce,
    TRUSTED_FOR_MS,
    TRUSTED_KEPT,
    WaitedTooLong,
} from '../../lib/sign-in-bounds.mjs';
import { SharedFairTurns, SharedLiveSessions, SharedSignInPlaces } from '../../lib/shared-bounds.mjs';
import { sharedPlaces } from '../../lib/shared-places.mjs';
import { storeFailed } from '../../lib/store-failures.mjs';
import { onRequestEnd } from './user-bounds.js';

const SignInsInFlight = createError(
    'SIGN_INS_IN_FLIGHT',
    'Too many sign-ins are on their way; send it again in a moment.',
    429,
);

const shared = sharedPlaces();
// The machine's share for checks, within the worker threads the pool leaves beside the reads'
// (libuv's default pool is 4).
const CHECKS = Math.max(1, Math.min(checksAtOnce(availableParallelism()),
    Number(process.env.UV_THREADPOOL_SIZE || 4) - READ_THREADS));
// Strangers hold only a share of them, so the known never wait for one.
const checkLimits = () => ({
    atOnce: CHECKS, othersAtOnce: strangersChecksAtOnce(CHECKS), strangerWaitMs: STRANGER_WAIT_MS,
});
const checks = shared ? new SharedFairTurns('password-checks', checkLimits, shared) : new FairTurns(checkLimits);
// Strangers' sign-ins and refreshes, each from its look-up to its answer; those of one e-mail a
// few at once.
const strangerLimits = () => ({
    atOnce: ALL_AT_ONCE, strangerWaitMs: STRANGER_WAIT_MS, perKey: PER_EMAIL, kept: STRANGERS_KEPT,
});
const strangers = shared ? new SharedFairTurns('strangers', strangerLimits, shared) : new FairTurns(strangerLimits);
const placeLimits = () => ({
    perAddress: PER_ADDRESS,
    perTrusted: PER_TRUSTED,
    perSession: PER_SESSION,
    trustedForMs: TRUSTED_FOR_MS,
    trustedKept: TRUSTED_KEPT,
});
const places = shared ? new SharedSignInPlaces(placeLimits, shared) : new SignInPlaces(placeLimits);
const sessionLimits = () => ({ sessionsForMs: SESSIONS_FOR_MS, sessionsKept: SESSIONS_KEPT });
const sessions = shared ? new SharedLiveSessions(sessionLimits, shared) : new LiveSessions(sessionLimits);
// Who the request whose work is running is, down to its password check:
// {lane, goesFirst, res, since}.
const caller = new AsyncLocalStorage();

function refuse(res, next) {
    if (!res.headersSent) res.set('Retry-After', '1');
    return next(new SignInsInFlight());
}

// The request's place of the sign-in family from `address`, taken by enter(); null once the
// request is answered instead (past its bounds, or not to be counted now).
async function placeFor(req, res, next, address, enter) {
    let place;
    try {
        place = await enter();
    } catch (error) {
        next(error);
        return null;
    }
    if (!place) {
        strangers.ask(address);
        refuse(res, next);
    }
    return place;
}

// A check outside a sign-in (a signed-in user's new password, a reset by its e-mailed token, the
// set-up's accounts) is no stranger's: it goes first.
function inTurn(work) {
    const { lane = '', goesFirst = true, res, since } = caller.getStore() ?? {};
    return checks.run(lane, work, { goesFirst, since }).catch((error) => {
        if (!(error instanceof WaitedTooLong)) throw error;
        if (res && !res.headersSent) res.set('Retry-After', '1');
        throw new SignInsInFlight();
    });
}

// Every password check and hash of the server takes its turn; the module is the one the server
// itself imports, so its sign-in, its password changes and its tools all meet the bound.
let turnsTaken = false;
function takeTurns() {
    if (turnsTaken) return;
    turnsTaken = true;
    for (const name of ['verify', 'hash']) {
        const work = argon2[name];
        if (typeof work !== 'function')
            throw new Error(`brindo-guard: argon2.${name} is not the one this knows; not starting`);
        argon2[name] = (...args) =>
            // A hash made ahead for this write is stored as it is.
            name === 'hash' && takeMade(args[0])
                ? Promise.resolve(args[0])
                : inTurn(() => work.apply(argon2, args));
    }
}

// A user's new passwords are hashed one at a time; past those waiting the change is refused.
const hashing = new OneAtATime(() => ({ waitingAtMost: HASHES_WAITING_PER_USER }));
// And one change of the whole server at a time (of all its processes together), users by
// turns: the other checks always have a turn free for sign-ins, however many users change their
// passwords at once.
const changeLimits = () => ({ atOnce: 1, strangerWaitMs: Infinity });
const changes = shared
    ? new SharedFairTurns('password-changes', changeLimits, shared)
    : new FairTurns(changeLimits);
hashWith(async (userKey, plain) => {
    // In a lane of her own among the strangers' (a sign-in from a known address goes first): a
    // flood of changes takes turns with the sign-ins of everyone else.
    const { res } = caller.getStore() ?? {};
    const hash = hashing.run(userKey, () => changes.run(userKey, () =>
        caller.run({ lane: `user ${userKey}`, goesFirst: false, res }, () => generateHash(plain))));
    if (!hash) throw new SignInsInFlight();
    return keepMade(await hash);
});

// Every path that sets a user's password (her own change, an owner's or the administrator's
// change, a reset) updates through the server's users service, whose hook runs before its
// transaction: the hash is made here, and the transaction only stores it.
export function hashPasswordsAhead(filter) {
    filter('users.update', async (payload, meta, context) => {
        if (typeof payload?.password !== 'string' || payload.password === '') return payload;
        const userKey = context.accountability?.user ?? String(meta.keys?.[0] ?? '');
        return { ...payload, password: await hashAhead(userKey, payload.password) };
    });
}

// A user created with a password (the administrator's POST /users, one or many) is written in
// one transaction with its hash step inside: the hashes are made here, after the body is read,
// the caller's own turn, and the create only stores them. The server's password policy is
// judged on the texts sent, as it would have been.
const toHash = (row) => typeof row?.password === 'string' && row.password !== '';
export function hashCreatedPasswordsAhead(app) {
    app.post('/users', async (req, _res, next) => {
        try {
            const rows = [req.body].flat();
            if (!rows.some(toHash)) return next();
            const users = new UsersService({ schema: req.schema, accountability: req.accountability });
            await users.checkPasswordPolicy(rows.filter(toHash).map((row) => row.password));
            const userKey = String(req.accountability?.user ?? '');
            const hashed = [];
            for (const row of rows)
                hashed.push(toHash(row) ? { ...row, password: await hashAhead(userKey, row.password) } : row);
            req.body = Array.isArray(req.body) ? hashed : hashed[0];
            return next();
        } catch (error) {
            return next(error);
        }
    });
}

const Unavailable = createError(
    'SERVICE_UNAVAILABLE',
    'The server cannot count this request now; send it again in a moment.',
    503,
);

// Refusals of password work carry the wait the caller is asked for; so does a request the
// shared store of the server's processes could not count (its Redis unreachable).
// The server's own clients of that store (its rate limiter, its locks) fail the same way
// (lib/store-failures.mjs).
export function askRetryAfterRefusals(app) {
    app.use((error, _req, res, next) => {
        const unavailable = storeFailed(error);
        const refused = unavailable || (isDirectusError(error) && error.code === 'SIGN_INS_IN_FLIGHT');
        if (refused && !res.headersSent) res.set('Retry-After', '1');
        next(unavailable ? new Unavailable() : error);
    });
}

// A reset request is answered after this long whatever it named, as the server answered an
// unknown e-mail before; its sign-in place is held meanwhile.
const RESET_ANSWER_MS = 500;
const env = useEnv();
const spanSeconds = Number(env.BRINDO_RESET_MAIL_SPAN ?? 900);
// At most one mail per e-mail a span (seconds; BRINDO_RESET_MAIL_SPAN, set by scripts/cloud-peer).
const RESET_MAIL_SPAN_MS = 1000 * (Number.isFinite(spanSeconds) && spanSeconds > 0 ? spanSeconds : 900);
// Reset mails waiting in a process's queue at most (BRINDO_RESET_MAILS_WAITING), and of one
// address.
const mailsWaiting = Number(env.BRINDO_RESET_MAILS_WAITING ?? 1000);
const RESET_MAILS_WAITING = Number.isInteger(mailsWaiting) && mailsWaiting > 0 ? mailsWaiting : 1000;
const RESET_MAILS_WAITING_PER_ADDRESS = 8;
const RESET_MAILS_AT_ONCE = 2;
const RESET_EMAILS_KEPT = 100_000;

// The e-mail a reset's token was signed for, or null (the request gate refuses any other token).
function resetEmailOf(token) {
    try {
        const { email, scope } = verifyJWT(token, getSecret());
        return scope === 'password-reset' && typeof email === 'string' ? email.toLowerCase() : null;
    } catch {
        return null;
    }
}

const addressOf = (req) => {
    const ip = String(req.ip ?? '');
    return ip.startsWith('::ffff:') ? ip.slice(7) : ip;
};

// A stranger's request goes on (go()) in its turn among the strangers', holding it until it ends;
// one that waited too long is answered 429. A request cut while it waited is dropped then.
function inStrangersTurn(req, res, next, { address, key, since, go }) {
    const ended = new Promise((resolve) => onRequestEnd(req, res, resolve));
    strangers.run(address, () => {
        if (req.socket.destroyed || res.headersSent) return undefined;
        go();
        return ended;
    }, { key, since }).catch((error) => (error instanceof WaitedTooLong ? refuse(res, next) : next(error)));
}

// The refresh token a refresh or sign-out names, where the server reads it (the body, or the
// cookie when the body names none).
function refreshTokenOf(req) {
    const { mode, refresh_token: inBody } = req.body ?? {};
    if (mode === 'json' || (!mode && inBody)) return typeof inBody === 'string' ? inBody : null;
    if (mode && mode !== 'cookie') return null;
    const inCookie = req.cookies?.[useEnv().REFRESH_TOKEN_COOKIE_NAME ?? 'directus_refresh_token'];
    return typeof inCookie === 'string' ? inCookie : null;
}

// The sessions a sign-in or a refresh hands out are known from then on; a refreshed one's old
// token is gone.
function learnSessions(req, res, replaced) {
    const json = res.json.bind(res);
    res.json = (body) => {
        const token = body?.data?.refresh_token;
        if (res.statusCode === 200 && typeof token === 'string') sessions.add(token);
        return json(body);
    };
    const cookie = res.cookie.bind(res);
    res.cookie = (name, value, ...rest) => {
        if (name === (useEnv().REFRESH_TOKEN_COOKIE_NAME ?? 'directus_refresh_token') && typeof value === 'string')
            sessions.add(value);
        return cookie(name, value, ...rest);
    };
    if (replaced) {
        onRequestEnd(req, res, () => {
            if (res.statusCode === 200) sessions.forget(replaced);
        });
    }
}

const IN_FLIGHT_BODY = JSON.stringify({ errors: [{
    message: 'Too many sign-ins are on their way; send it again in a moment.',
    extensions: { code: 'SIGN_INS_IN_FLIGHT' },
}] });
const SIGN_IN_OR_REFRESH = /^\/auth\/(login|refresh)\/?(\?|$)/i;
const LOOPBACK = /^(127\.|::1$|::ffff:127\.)/;

// The caller's address before the server has read it: the proxy's word when the proxy sent it
// (as the server takes it, IP_TRUST_PROXY=loopback), else the connection's.
function rawAddressOf(req) {
    const peer = String(req.socket.remoteAddress ?? '');
    const forwarded = String(req.headers['x-forwarded-for'] ?? '').split(',').pop().trim();
    const ip = LOOPBACK.test(peer) && forwarded ? forwarded : peer;
    return ip.startsWith('::ffff:') ? ip.slice(7) : ip;
}

// Before anything of the server runs: while the strangers' line is full, a sign-in or refresh
// from an address that already holds a place in it, and that no e-mail signed in from lately, is
// answered 429 at once; the guard would refuse it too, after the server's whole way to it. So a
// crowd that sends again at once costs the server next to nothing, and a newcomer, or an address
// with a till that signed in there, still reaches the guard's rooms.
export function refuseCrowdEarly(server) {
    const listeners = server.listeners('request');
    server.removeAllListeners('request');
    const pass = (req, res) => {
        for (const listener of listeners) listener.call(server, req, res);
    };
    const answer = (req, res, address) => {
        // Counted among its asks, so a crowd that keeps sending waits behind one that does not.
        strangers.ask(address);
        res.writeHead(429, { 'Content-Type': 'application/json; charset=utf-8', 'Retry-After': '1' });
        res.end(IN_FLIGHT_BODY);
    };
    server.on('request', (req, res) => {
        if (req.method === 'POST' && strangers.full && SIGN_IN_OR_REFRESH.test(req.url ?? '')) {
            const address = rawAddressOf(req);
            if (strangers.holds(address) > 0) {
                // (Known to another process: asked of the shared store.)
                const known = places.knowsAddress(address);
                if (known === false) return answer(req, res, address);
                if (known !== true) {
                    known.then((yes) => (yes ? pass(req, res) : answer(req, res, address)), () => pass(req, res));
                    return undefined;
                }
            }
        }
        return pass(req, res);
    });
}

// Mounted after the body is read (the request gate) and before the server's sign-in route.
export function installSignInBounds(app, { database, getSchema, logger }) {
    takeTurns();
    // The server's own reset request, run by the queue for an active account only: it makes the
    // token and hands the mail over. Its own pause (it answers an unknown e-mail no sooner than a
    // known one) is the request's already, so the queue does not wait it out for every stranger.
    const mails = new ResetMails(
        async (email, url) => {
            const users = new UsersService({ schema: await getSchema(), accountability: null });
            await users.requestPasswordReset(email, url).catch((error) => {
                if (!isDirectusError(error) || error.code !== 'FORBIDDEN') throw error;
            });
        },
        () => ({
            spanMs: RESET_MAIL_SPAN_MS,
            waitingAtMost: RESET_MAILS_WAITING,
            waitingPerAddress: RESET_MAILS_WAITING_PER_ADDRESS,
            atOnce: RESET_MAILS_AT_ONCE,
            keptAtMost: RESET_EMAILS_KEPT,
        }),
        {
            failed: (error) => logger.error(error, 'password reset mail'),
            claim: shared ? (key, spanMs) => shared.claim(`reset-mail:${key}`, spanMs) : null,
            active: async (email) => {
                const user = await database('directus_users')
                    .select('status')
                    .whereRaw('LOWER(??) = ?', ['email', email.toLowerCase()])
                    .first();
                return user?.status === 'active';
            },
        },
    );
    // A place of the sign-in family for `email` from the request's address (a pair that signed
    // in lately in its own room, else a stranger's, who then waits its turn among the strangers'
    // for that e-mail), given back however the request ends; then go() runs in the request's
    // context. Answered 429 when past its bounds.
    const placed = async (req, res, next, email, go) => {
        const address = addressOf(req);
        const place = await placeFor(req, res, next, address, () => places.enter(address, email));
        if (!place) return undefined;
        onRequestEnd(req, res, place.leave);
        const bound = AsyncResource.bind(go);
        if (place.trusted) return bound();
        return inStrangersTurn(req, res, next, { address, key: emailKey(email), since: performance.now(), go: bound });
    };
    app.post('/auth/password/request', (req, res, next) => {
        const { email, reset_url: url } = req.body ?? {};
        if (typeof email !== 'string') return next(); // the server's own answer
        // Refused alike for every such text, before it takes a place or is kept anywhere.
        if (!isEmailAddress(email)) return next(new InvalidPayloadError({ reason: '"email" must be a valid email' }));
        // A link the server may not send is refused for every e-mail alike.
        if (url && isUrlAllowed(url, env.PASSWORD_RESET_URL_ALLOW_LIST) === false)
            return next(new InvalidPayloadError({ reason: `URL "${url}" can't be used to reset passwords` }));
        return placed(req, res, next, email.toLowerCase(), () => {
            mails.ask(email, url || null, addressOf(req));
            const answer = setTimeout(() => {
                if (!res.headersSent && !res.destroyed) res.status(204).end();
            }, RESET_ANSWER_MS);
            res.once('close', () => clearTimeout(answer));
        });
    });
    app.post('/auth/password/reset', (req, res, next) => {
        const email = resetEmailOf(req.body?.token);
        if (email === null) return next(); // the server's own answer
        return placed(req, res, next, email, () => next());
    });
    app.post('/auth/login', async (req, res, next) => {
        const address = addressOf(req);
        const email = typeof req.body?.email === 'string' ? req.body.email.toLowerCase() : '';
        const place = await placeFor(req, res, next, address, () => places.enter(address, email));
        if (!place) return undefined;
        // Given back however the request ends (answered, or its connection cut).
        onRequestEnd(req, res, () => {
            if (res.writableFinished && res.statusCode === 200) place.succeeded();
            place.leave();
        });
        learnSessions(req, res, null);
        const since = performance.now();
        // A pair that signed in lately takes its turns apart from its address's strangers.
        const lane = place.trusted ? `${address} ${emailKey(email)}` : address;
        // (In the request's own context, whichever request's end gave it its turn.)
        const go = AsyncResource.bind(() => caller.run({ lane, goesFirst: place.trusted, res, since }, next));
        if (place.trusted) return go();
        return inStrangersTurn(req, res, next, { address, key: emailKey(email), since, go });
    });
    app.post('/auth/refresh', async (req, res, next) => {
        const address = addressOf(req);
        const token = refreshTokenOf(req);
        const place = await placeFor(req, res, next, address, async () =>
            places.enterRefresh(address, token ? await sessions.liveKey(token) : null));
        if (!place) return undefined;
        onRequestEnd(req, res, place.leave);
        learnSessions(req, res, token);
        if (place.trusted) return next();
        return inStrangersTurn(req, res, next, {
            address, key: null, since: performance.now(), go: AsyncResource.bind(() => next()),
        });
    });
    app.post('/auth/logout', (req, _res, next) => {
        const token = refreshTokenOf(req);
        if (token) sessions.forget(token);
        next();
    });
}
