// The bounds of lib/sign-in-bounds.mjs on the server:
// - every password check of the server (a sign-in, a password set) runs in its turn, a few at
//   once, on the worker threads left to them (scripts/cloud-peer sizes the pool so reads always
//   have threads of their own): an address that signed that e-mail in lately first, strangers by
//   turns of their address, a stranger's check that waited too long answered 429 unrun;
// - a sign-in takes its place before the server looks the user up, and one past its address's or
//   its e-mail's bound is answered 429 at once;
// - an address that signs an e-mail in keeps room of its own for that e-mail.
// The caller's address is the one the proxy in front saw (the server trusts no one else's word).
// A server of several processes counts the checks and the places over all of them
// (lib/shared-bounds.mjs).

import { AsyncLocalStorage } from 'node:async_hooks';

import { createError } from '@directus/errors';
import argon2 from 'argon2';

import {
    ALL_AT_ONCE,
    CHECKS_AT_ONCE,
    FairTurns,
    PER_ADDRESS,
    PER_EMAIL,
    PER_TRUSTED,
    SignInPlaces,
    STRANGER_WAIT_MS,
    TRUSTED_FOR_MS,
    TRUSTED_KEPT,
    WaitedTooLong,
} from '../../lib/sign-in-bounds.mjs';
import { SharedFairTurns, SharedSignInPlaces } from '../../lib/shared-bounds.mjs';
import { sharedPlaces } from '../../lib/shared-places.mjs';
import { onRequestEnd } from './user-bounds.js';

const SignInsInFlight = createError(
    'SIGN_INS_IN_FLIGHT',
    'Too many sign-ins are on their way; send it again in a moment.',
    429,
);

const shared = sharedPlaces();
const checkLimits = () => ({ atOnce: CHECKS_AT_ONCE, strangerWaitMs: STRANGER_WAIT_MS });
const checks = shared ? new SharedFairTurns(checkLimits, shared) : new FairTurns(checkLimits);
const placeLimits = () => ({
    perAddress: PER_ADDRESS,
    perEmail: PER_EMAIL,
    perTrusted: PER_TRUSTED,
    allAtOnce: ALL_AT_ONCE,
    trustedForMs: TRUSTED_FOR_MS,
    trustedKept: TRUSTED_KEPT,
});
const places = shared ? new SharedSignInPlaces(placeLimits, shared) : new SignInPlaces(placeLimits);
// Who the request whose work is running is, down to its password check: {lane, goesFirst, res}.
const caller = new AsyncLocalStorage();

// A check outside a sign-in (a signed-in user's new password, a reset by its e-mailed token, the
// set-up's accounts) is no stranger's: it goes first.
function inTurn(work) {
    const { lane = '', goesFirst = true, res } = caller.getStore() ?? {};
    return checks.run(lane, work, { goesFirst }).catch((error) => {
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

// Mounted after the body is read (the request gate) and before the server's sign-in route.
export function installSignInBounds(app) {
    takeTurns();
    app.post('/auth/login', async (req, res, next) => {
        const address = addressOf(req);
        const email = typeof req.body?.email === 'string' ? req.body.email.toLowerCase() : '';
        let place;
        try {
            place = await places.enter(address, email);
        } catch (error) {
            return next(error);
        }
        if (!place) {
            res.set('Retry-After', '1');
            return next(new SignInsInFlight());
        }
        // Given back however the request ends (answered, or its connection cut).
        onRequestEnd(req, res, () => {
            if (res.writableFinished && res.statusCode === 200) place.succeeded();
            place.leave();
        });
        // A pair that signed in lately takes its turns apart from its address's strangers.
        const lane = place.trusted ? `${address} ${email}` : address;
        return caller.run({ lane, goesFirst: place.trusted, res }, next);
    });
}
