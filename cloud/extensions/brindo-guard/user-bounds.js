// The bounds of lib/user-bounds.mjs on the server's routes and realtime socket:
// - a user's requests in flight, counted before the server does anything of the request (reads
//   its body, its sign-in, runs our own gates and refusals): the user is known from her token
//   alone, and the server's administrator passes untouched;
// - uploads to "/files" by a user of a tenant: a request that does not say its length is refused
//   411, one longer than the largest file the application makes 413, both before a byte of it
//   is read; and one that would take the tenant's files past its storage 413, counting the
//   uploads on their way; one cut off halfway leaves nothing behind;
// - a user's realtime sockets, and a socket's subscriptions: one per collection.

import { createSecretKey } from 'node:crypto';

import { getSecret } from '@directus/api/utils/get-secret';
import { verifyAccessJWT } from '@directus/api/utils/jwt';
import { useEnv } from '@directus/env';
import { ContentTooLargeError, createError, InvalidPayloadError } from '@directus/errors';
import bytes from 'bytes';

import {
    REQUESTS_AT_ONCE,
    REQUESTS_PAUSE_MS,
    REQUESTS_WAITING,
    SOCKETS_PER_USER,
    UserRequests,
    UserSockets,
} from '../../lib/user-bounds.mjs';

const LengthRequired = createError('LENGTH_REQUIRED', 'An upload says its length.', 411);
const StorageFull = createError(
    'STORAGE_LIMIT_EXCEEDED',
    'The business\'s files would pass its storage; remove some first.',
    413,
);
const TooManySubscriptions = createError(
    'TOO_MANY_SUBSCRIPTIONS',
    'A connection subscribes to a collection once.',
    429,
);

// The access token as the server reads it: the header, the address or the session cookie.
function tokenOf(req) {
    const [scheme, token] = String(req.headers.authorization ?? '').split(' ');
    if (scheme?.toLowerCase() === 'bearer' && token) return token;
    const query = req.url.indexOf('?');
    if (query >= 0) {
        const inAddress = new URLSearchParams(req.url.slice(query + 1)).get('access_token');
        if (inAddress) return inAddress;
    }
    const name = `${useEnv().SESSION_COOKIE_NAME}=`;
    const cookie = String(req.headers.cookie ?? '')
        .split(';')
        .map((part) => part.trim())
        .find((part) => part.startsWith(name));
    try {
        return cookie ? decodeURIComponent(cookie.slice(name.length)) : null;
    } catch {
        return null;
    }
}

// The signing key as a key object: given the secret as text, the token library tries it as a
// public key first, which costs a millisecond or more for every token it checks.
let signingKey = null;
const keyOf = (secret) => {
    if (signingKey?.secret !== secret) signingKey = { secret, key: createSecretKey(Buffer.from(secret)) };
    return signingKey.key;
};

// The user a request is sent as, or null: not signed in, a token the server will refuse, or the
// server's administrator.
function userOf(req) {
    const token = tokenOf(req);
    if (!token) return null;
    try {
        const claims = verifyAccessJWT(token, keyOf(getSecret()));
        return claims.admin_access === true || !claims.id ? null : String(claims.id);
    } catch {
        return null; // the server answers it itself, from the token alone
    }
}

const requests = new UserRequests(() => ({
    atOnce: REQUESTS_AT_ONCE,
    waiting: REQUESTS_WAITING,
    pauseMs: REQUESTS_PAUSE_MS,
}));

const inFlight = JSON.stringify({
    errors: [{
        message: 'This account has too many requests on their way; send it again in a moment.',
        extensions: { code: 'REQUESTS_IN_FLIGHT' },
    }],
});

// Put in front of everything the HTTP server runs for a request, so a request past its user's
// bound costs no more than its token's check: it waits, holding nothing but its connection (its
// body unread), or is answered 429 at once.
export function boundRequests(server) {
    const listeners = server.listeners('request');
    server.removeAllListeners('request');
    server.on('request', (req, res) => {
        const run = () => {
            for (const listener of listeners) listener.call(server, req, res);
        };
        const user = userOf(req);
        if (!user) return run();
        const place = requests.enter(user);
        if (!place) {
            res.writeHead(429, { 'Content-Type': 'application/json; charset=utf-8', 'Retry-After': '1' });
            return res.end(inFlight);
        }
        res.once('finish', place.leave);
        res.once('close', place.leave);
        place.ready.then(() => {
            // A request dropped while it waited is not run.
            if (!req.socket.destroyed) run();
        });
    });
}

// The framing of an upload beside its file: the title field, the parts' headers and boundaries.
const ENVELOPE = 64 * 1024;
// Uploads on their way, per tenant: the bytes they may still add.
const uploading = new Map();

// largest: the most bytes of one file (Directus's FILES_MAX_UPLOAD_SIZE); storage: the most bytes
// of a tenant's files; tenantOf(accountability) -> the caller's tenant; storedOf(tenant) -> the
// bytes of its stored files.
export function installUploadBounds(app, { largest, storage, tenantOf, storedOf }) {
    app.use('/files', async (req, res, next) => {
        const accountability = req.accountability;
        const upload = req.method === 'POST' && req.path === '/' && req.is('multipart/form-data');
        if (!upload || !accountability?.user || accountability.admin === true) return next();
        if (req.headers['content-length'] === undefined) return next(new LengthRequired());
        const length = Number(req.headers['content-length']);
        if (length > largest + ENVELOPE) return next(new ContentTooLargeError());
        let tenant;
        let stored;
        try {
            tenant = await tenantOf(accountability);
            stored = await storedOf(tenant);
        } catch (error) {
            return next(error);
        }
        // Counted after the read, in one step, so uploads at once cannot each find room.
        const onTheirWay = uploading.get(tenant) ?? 0;
        if (stored + onTheirWay + length > storage) return next(new StorageFull());
        uploading.set(tenant, onTheirWay + length);
        let done = false;
        const release = () => {
            if (done) return;
            done = true;
            const left = uploading.get(tenant) - length;
            if (left > 0) uploading.set(tenant, left);
            else uploading.delete(tenant);
        };
        res.once('finish', release);
        res.once('close', release);
        // The server reads the upload through a pipe that a cut-off request never ends: its file
        // would be kept half written, with a record of no size, for good. Cut off, the reading
        // fails instead, and the server removes both.
        const pipe = req.pipe.bind(req);
        req.pipe = (destination, options) => {
            const cutOff = () => {
                if (!req.complete) destination.destroy(new InvalidPayloadError({ reason: 'The upload was cut off' }));
            };
            if (req.closed) cutOff();
            else req.once('close', cutOff);
            return pipe(destination, options);
        };
        return next();
    });
}

// The bounds' settings: the largest file, and the storage of a tenant (BRINDO_TENANT_STORAGE,
// as "2GB"; 2 GiB when unset).
export function uploadLimits() {
    const parse = (value, fallback) => bytes.parse(value ?? fallback) ?? bytes.parse(fallback);
    return {
        largest: parse(useEnv().FILES_MAX_UPLOAD_SIZE, '33554433'),
        storage: parse(process.env.BRINDO_TENANT_STORAGE, '2GB'),
    };
}

const sockets = new UserSockets(() => ({ perUser: SOCKETS_PER_USER }));

// A socket signed in (at its start, or again): counted to its user, or refused and closed when
// she holds as many already.
export function socketSignedIn(client) {
    const accountability = client.accountability;
    if (!accountability?.user || accountability.admin === true) {
        sockets.leave(client);
        return;
    }
    if (sockets.join(client, accountability.user)) return;
    client.send(JSON.stringify({
        type: 'auth',
        status: 'error',
        error: {
            code: 'TOO_MANY_SOCKETS',
            message: `An account holds at most ${SOCKETS_PER_USER} connections at once.`,
        },
    }));
    client.close(1008);
}

export const socketClosed = (client) => sockets.leave(client);

// Throws the refusal of a subscription past the socket's one per collection.
export function boundSubscription(message, client) {
    const accountability = client?.accountability;
    if (message?.type !== 'subscribe' || accountability?.admin === true) return;
    const uid = 'uid' in message ? message.uid : undefined;
    if (!sockets.subscribe(client, String(message.collection), uid)) throw new TooManySubscriptions();
}
