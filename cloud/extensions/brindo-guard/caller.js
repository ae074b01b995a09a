// Who a request is sent as, read by the server's own rules and never by a second parser: the
// token is the one the server's own middleware takes (its header, address and session cookie,
// in its order, from the address and cookies as its own parsers read them), and the user is the
// one the server signs that token in as. A spelling the server reads one way can then never be
// counted another way.
//
// The user is read twice: before the server does anything of the request, from the token alone
// (an access token the server signed: its claims), so that a request past its user's bound costs
// no more than that; and once the server has signed the request in (`req.accountability`), which
// settles every token the first reading leaves open (a session, a static token).

import { createSecretKey } from 'node:crypto';

import extractToken from '@directus/api/middleware/extract-token';
import { getSecret } from '@directus/api/utils/get-secret';
import isDirectusJWT from '@directus/api/utils/is-directus-jwt';
import { verifyAccessJWT } from '@directus/api/utils/jwt';
import cookieParser from 'cookie-parser';
import parseUrl from 'parseurl';
import proxyAddress from 'proxy-addr';

// The server's own query parser, taken from its app once the app is built.
let parseQuery = null;
const parseCookies = cookieParser();

// And its rule of which peers' X-Forwarded-For it trusts (IP_TRUST_PROXY: the proxy alone).
let trustProxy = null;

export function readQueriesAs(app) {
    parseQuery = app.get('query parser fn');
    trustProxy = app.get('trust proxy fn');
}

// The caller's address as the server reads it for its rate limiter and its records (a request
// its router never sees included, as an upgrade); its direct peer's until its rule is known.
export function addressOf(req) {
    const address = typeof trustProxy === 'function' ? proxyAddress(req, trustProxy) : req.socket?.remoteAddress;
    return address?.startsWith('::ffff:') ? address.slice(7) : address ?? null;
}

// The token of a request as the server's middleware takes it, or null (none, or a request the
// server refuses for carrying two). Undefined while the server's query parser is not known.
export function tokenOf(req) {
    if (typeof parseQuery !== 'function') return undefined;
    const seen = { headers: req.headers, query: parseQuery(parseUrl(req)?.query ?? '') };
    parseCookies(seen, null, () => {});
    try {
        extractToken(seen, null, () => {});
    } catch {
        return null; // answered 400 by the server, signed in as no one
    }
    return seen.token ?? null;
}

// The signing key as a key object: given the secret as text, the token library tries it as a
// public key first, which costs a millisecond or more for every token it checks.
let signingKey = null;
const keyOf = (secret) => {
    if (signingKey?.secret !== secret) signingKey = { secret, key: createSecretKey(Buffer.from(secret)) };
    return signingKey.key;
};

// The user a token is signed in as, from the token alone: her id, null for no user of a tenant
// (no token, one the server refuses, the server's administrator), undefined when only the server
// can tell (a static token, a session to look up, a token of another shape).
export function userOfToken(token) {
    if (token === null) return null;
    if (typeof token !== 'string' || !isDirectusJWT(token)) return undefined;
    let claims;
    try {
        claims = verifyAccessJWT(token, keyOf(getSecret()));
    } catch {
        return null; // refused by the server from the token alone
    }
    if ('session' in claims) return undefined;
    return claims.admin_access === true || !claims.id ? null : String(claims.id);
}

// The user the server signed the request in as: her id, or null (not signed in, or the server's
// administrator).
export function signedInUser(req) {
    const accountability = req.accountability;
    return accountability?.user && accountability.admin !== true ? String(accountability.user) : null;
}
