// The bounds of lib/sign-in-bounds.mjs on the server:
// - every password check of the server (a sign-in, a password set) runs in its turn, a few at
//   once, on the worker threads left to them (scripts/cloud-peer sizes the pool so reads always
//   have threads of their own): an address that signed that e-mail in lately first, strangers by
//   turns of their address, a stranger that waited too long answered 429 unrun;
// - a sign-in or a refresh takes its place before the server looks anything up: the known (a pair
//   that signed in lately, a session handed out lately) in rooms of their own, going straight
//   on; a stranger, past its address's bound or finding no place in the strangers' line, is
//   answered 429 at once, else it waits its turn among the strangers';
// - an address that signs an e-mail in keeps room of its own for that e-mail, and the sessions
//   the server hands out are known (by their digests) until they are refreshed or ended.
// The caller's address is the one the proxy in front saw (the server trusts no one else's word).

import { AsyncLocalStorage, AsyncResource } from 'node:async_hooks';
import { availableParallelism } from 'node:os';

import { createError } from '@directus/errors';
import { useEnv } from '@directus/env';
import argon2 from 'argon2';

import {
    ALL_AT_ONCE,
    checksAtOnce,
    FairTurns,
    LiveSessions,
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
    TRUSTED_FOR_MS,
    TRUSTED_KEPT,
    WaitedTooLong,
} from '../../lib/sign-in-bounds.mjs';
import { onRequestEnd } from './user-bounds.js';

const SignInsInFlight = createError(
    'SIGN_INS_IN_FLIGHT',
    'Too many sign-ins are on their way; send it again in a moment.',
    429,
);

// The machine's share for checks, within the worker threads the pool leaves beside the reads'
// (libuv's default pool is 4).
const CHECKS = Math.max(1, Math.min(checksAtOnce(availableParallelism()),
    Number(process.env.UV_THREADPOOL_SIZE || 4) - READ_THREADS));
const checks = new FairTurns(() => ({ atOnce: CHECKS, strangerWaitMs: STRANGER_WAIT_MS }));
// Strangers' sign-ins and refreshes, each from its look-up to its answer; those of one e-mail a
// few at once.
const strangers = new FairTurns(() => ({
    atOnce: ALL_AT_ONCE, strangerWaitMs: STRANGER_WAIT_MS, perKey: PER_EMAIL, kept: STRANGERS_KEPT,
}));
const places = new SignInPlaces(() => ({
    perAddress: PER_ADDRESS,
    perTrusted: PER_TRUSTED,
    perSession: PER_SESSION,
    trustedForMs: TRUSTED_FOR_MS,
    trustedKept: TRUSTED_KEPT,
}));
const sessions = new LiveSessions(() => ({ sessionsForMs: SESSIONS_FOR_MS, sessionsKept: SESSIONS_KEPT }));
// Who the request whose work is running is, down to its password check:
// {lane, goesFirst, res, since}.
const caller = new AsyncLocalStorage();

function refuse(res, next) {
    if (!res.headersSent) res.set('Retry-After', '1');
    return next(new SignInsInFlight());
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
        argon2[name] = (...args) => inTurn(() => work.apply(argon2, args));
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
    server.on('request', (req, res) => {
        if (req.method === 'POST' && strangers.full && SIGN_IN_OR_REFRESH.test(req.url ?? '')) {
            const address = rawAddressOf(req);
            if (strangers.holds(address) > 0 && !places.knowsAddress(address)) {
                // Counted among its asks, so a crowd that keeps sending waits behind one that does not.
                strangers.ask(address);
                res.writeHead(429, { 'Content-Type': 'application/json; charset=utf-8', 'Retry-After': '1' });
                res.end(IN_FLIGHT_BODY);
                return;
            }
        }
        for (const listener of listeners) listener.call(server, req, res);
    });
}

// Mounted after the body is read (the request gate) and before the server's sign-in routes.
export function installSignInBounds(app) {
    takeTurns();
    app.post('/auth/login', (req, res, next) => {
        const address = addressOf(req);
        const email = typeof req.body?.email === 'string' ? req.body.email.toLowerCase() : '';
        const place = places.enter(address, email);
        if (!place) {
            strangers.ask(address);
            return refuse(res, next);
        }
        // Given back however the request ends (answered, or its connection cut).
        onRequestEnd(req, res, () => {
            if (res.writableFinished && res.statusCode === 200) place.succeeded();
            place.leave();
        });
        learnSessions(req, res, null);
        const since = performance.now();
        // A pair that signed in lately takes its turns apart from its address's strangers.
        const lane = place.trusted ? `${address} ${email}` : address;
        // (In the request's own context, whichever request's end gave it its turn.)
        const go = AsyncResource.bind(() => caller.run({ lane, goesFirst: place.trusted, res, since }, next));
        if (place.trusted) return go();
        return inStrangersTurn(req, res, next, { address, key: email, since, go });
    });
    app.post('/auth/refresh', (req, res, next) => {
        const address = addressOf(req);
        const token = refreshTokenOf(req);
        const place = places.enterRefresh(address, token ? sessions.liveKey(token) : null);
        if (!place) {
            strangers.ask(address);
            return refuse(res, next);
        }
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
