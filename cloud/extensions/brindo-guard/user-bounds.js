// The bounds of lib/user-bounds.mjs on the server's routes and realtime socket:
// - a user's requests in flight, counted to the user the server signs the request in as
//   (caller.js): from an access token before the server does anything of the request (reads its
//   body, its sign-in, runs our own gates and refusals), any other token once the server has
//   signed it in; the server's administrator passes untouched; a place is given back however
//   its request ends;
// - uploads to "/files" by a user of a tenant: a request that does not say its length is refused
//   411, one longer than the largest file the application makes 413, both before a byte of it
//   is read; and one that would take the tenant's files past its storage 413, counting the
//   uploads on their way; one cut off halfway leaves nothing behind;
// - a user's realtime sockets, each signed in by an access token and hers for its life, and a
//   socket's subscriptions: one per collection, counted on what the server holds; a socket the
//   server closes is let go soon after, whether or not the caller answers the closing;
// - sockets that have not signed in yet, per address: past a handful, an upgrade is answered 429
//   before a socket is made.
// A server of several processes keeps these counts where all of them see them
// (lib/shared-places.mjs, in Redis); one process keeps them in its memory.

import { useEnv } from '@directus/env';
import { ContentTooLargeError, createError, InvalidPayloadError } from '@directus/errors';
import bytes from 'bytes';

import {
    SharedKeyCounts,
    SharedUploadReservations,
    SharedUserRequests,
    SharedUserSockets,
} from '../../lib/shared-bounds.mjs';
import { sharedPlaces } from '../../lib/shared-places.mjs';
import { asServerRequest, asTenantRequest } from '../../lib/statement-bounds.mjs';
import {
    KeyCounts,
    REQUESTS_AT_ONCE,
    REQUESTS_PAUSE_MS,
    REQUESTS_WAITING,
    SOCKETS_PER_USER,
    UNSIGNED_SOCKETS_PER_ADDRESS,
    UploadReservations,
    UserRequests,
    UserSockets,
} from '../../lib/user-bounds.mjs';
import { addressOf, signedInUser, tokenOf, userOfToken } from './caller.js';

const LengthRequired = createError('LENGTH_REQUIRED', 'An upload says its length.', 411);
const StorageFull = createError(
    'STORAGE_LIMIT_EXCEEDED',
    'The business\'s files would pass its storage; remove some first.',
    413,
);

const shared = sharedPlaces();

const requestLimits = () => ({
    atOnce: REQUESTS_AT_ONCE,
    waiting: REQUESTS_WAITING,
    pauseMs: REQUESTS_PAUSE_MS,
});
const requests = shared ? new SharedUserRequests(requestLimits, shared) : new UserRequests(requestLimits);

// What a shared count answers is known later; what one process counts, at once.
function whenKnown(value, use, failed) {
    if (typeof value?.then !== 'function') return use(value);
    return value.then(use, failed);
}

const unavailable = JSON.stringify({
    errors: [{
        message: 'The server cannot count this request now; send it again in a moment.',
        extensions: { code: 'SERVICE_UNAVAILABLE' },
    }],
});

const inFlight = JSON.stringify({
    errors: [{
        message: 'This account has too many requests on their way; send it again in a moment.',
        extensions: { code: 'REQUESTS_IN_FLIGHT' },
    }],
});

// What a request holds (a place, a turn) is given back when the request ends, however it ends:
// its answer written or its connection closed. A cut connection ends every request it carries,
// those pipelined behind the first included, whose answers the server never writes (so they
// neither finish nor close).
const endsOn = new WeakMap(); // socket -> Set of end functions

function endWithConnection(socket, end) {
    if (socket.destroyed) {
        end();
        return () => {};
    }
    let held = endsOn.get(socket);
    if (!held) {
        held = new Set();
        endsOn.set(socket, held);
        socket.once('close', () => {
            for (const ended of [...held]) ended();
        });
    }
    held.add(end);
    return () => held.delete(end);
}

// Calls `ended` once, when the request has ended.
export function onRequestEnd(req, res, ended) {
    let done = false;
    let forget = () => {};
    const end = () => {
        if (done) return;
        done = true;
        forget();
        ended();
    };
    forget = endWithConnection(req.socket, end);
    res.once('finish', end);
    res.once('close', end);
}

const COUNTED = Symbol('brindo.counted');

// A place of `user` for the request: refused 429 at once past her waiting ones, else `run()`
// once the place is hers (a request cut while it waits is never run).
function admit(req, res, user, run) {
    const answer = (status, text) => {
        if (res.headersSent || req.socket.destroyed) return;
        res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Retry-After': '1' });
        res.end(text);
    };
    whenKnown(requests.enter(user), (place) => {
        if (!place) return answer(429, inFlight);
        onRequestEnd(req, res, place.leave);
        req[COUNTED] = { user, leave: place.leave };
        return place.ready.then(() => {
            if (req.socket.destroyed) place.leave();
            else run();
        }, () => {
            place.leave();
            answer(503, unavailable);
        });
    }, () => answer(503, unavailable));
}

// Put in front of everything the HTTP server runs for a request, so a request past its user's
// bound costs no more than its token's check: it waits, holding nothing but its connection (its
// body unread), or is answered 429 at once. The user is known here from an access token alone;
// the rest are counted once the server has signed them in (countSignedIn).
export function boundRequests(server) {
    const listeners = server.listeners('request');
    server.removeAllListeners('request');
    server.on('request', (req, res) => {
        const run = () => {
            for (const listener of listeners) listener.call(server, req, res);
        };
        const user = userOfToken(tokenOf(req));
        if (!user) return run();
        return admit(req, res, user, run);
    });
}

// Mounted once the server has signed the request in, before anything reads its body: the request
// is counted to the user the server took it for, whatever the first reading made of its token.
export function countSignedIn(req, res, next) {
    const user = signedInUser(req);
    const counted = req[COUNTED];
    // The request goes on with its statements bounded as a shop's user's, or unbounded as the
    // server administrator's (lib/statement-bounds.mjs).
    const admin = req.accountability?.admin === true;
    const go = user ? () => asTenantRequest(next, user) : admin ? () => asServerRequest(next) : next;
    if (counted?.user === user) return go();
    counted?.leave();
    req[COUNTED] = undefined;
    return user ? admit(req, res, user, go) : go();
}

// The framing of an upload beside its file: the title field, the parts' headers and boundaries.
const ENVELOPE = 64 * 1024;
// Uploads on their way, per tenant: the bytes they may still add.
const uploading = shared ? new SharedUploadReservations(shared) : new UploadReservations();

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
        let release;
        try {
            const tenant = await tenantOf(accountability);
            const stored = await storedOf(tenant);
            // Counted after the read, in one step, so uploads at once cannot each find room.
            release = await uploading.reserve(tenant, length, storage - stored);
        } catch (error) {
            return next(error);
        }
        if (!release) return next(new StorageFull());
        onRequestEnd(req, res, release);
        // The server reads the upload through a pipe that a cut-off request never ends: its file
        // would be kept half written, with a record of no size, for good. Cut off, the reading
        // fails instead, and the server removes both.
        const pipe = req.pipe.bind(req);
        req.pipe = (destination, options) => {
            // The failure reaches the reader's file stream, and a file stream whose save has
            // already failed has no one left to hear it: unheard, it would end the process.
            destination.on?.('file', (_name, file) => file?.on?.('error', () => {}));
            destination.on?.('error', () => {});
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

const socketLimits = () => ({ perUser: SOCKETS_PER_USER });
const sockets = shared ? new SharedUserSockets(socketLimits, shared) : new UserSockets(socketLimits);

function authRefusal(code, message, uid) {
    return JSON.stringify({ type: 'auth', status: 'error', error: { code, message }, ...(uid === undefined ? {} : { uid }) });
}

const tooManySockets = (uid) => authRefusal(
    'TOO_MANY_SOCKETS',
    `An account holds at most ${SOCKETS_PER_USER} connections at once.`,
    uid,
);

// A sign-in message of a socket, or null for any other message: read as the server reads it (a
// type spelled with escapes included).
function signInOf(data) {
    const text = Array.isArray(data) ? Buffer.concat(data).toString() : String(data);
    let message;
    try {
        message = JSON.parse(text);
    } catch {
        return null; // the server answers what it cannot read
    }
    const isObject = typeof message === 'object' && message !== null && !Array.isArray(message);
    return isObject && String(message.type) === 'auth' ? message : null;
}

// Whether the server may go on to read a socket's sign-in; a refused one is answered and its
// socket closed here. A socket signs in as the application's does, by an access token (e-mail
// and password, or a refresh token, are refused: they would make the server sign in on the
// socket, past the bounds of the sign-in routes). The user is the one the server signs the
// token in as; a socket is hers for its life, and counted to her before the server answers it
// (a fifth socket is refused before any "ok").
async function judgeSignIn(ws, message, accountabilityOf) {
    const refuse = (answer) => {
        ws.send(answer);
        ws.close(1008);
        return false;
    };
    const uid = message.uid;
    if (['email', 'password', 'refresh_token'].some((key) => key in message))
        return refuse(authRefusal('AUTH_FAILED', 'A connection signs in with an access token.', uid));
    const token = message.access_token;
    if (typeof token !== 'string') return true; // the server refuses it itself
    let accountability;
    try {
        accountability = await accountabilityOf(token);
    } catch {
        return true; // so does the server, and closes the socket
    }
    if (ws.readyState !== ws.OPEN) return false;
    const user = accountability?.user && accountability.admin !== true ? String(accountability.user) : null;
    const owner = sockets.ownerOf(ws);
    if (owner !== undefined && owner !== user)
        return refuse(authRefusal('AUTH_FAILED', 'A connection stays signed in as one account.', uid));
    let joined;
    try {
        joined = user === null || (await sockets.join(ws, user));
    } catch {
        // Not counted, so not let in: unavailable for now rather than one too many.
        ws.close(1011);
        return false;
    }
    if (joined) return true;
    if (ws.readyState !== ws.OPEN) return false;
    return refuse(tooManySockets(uid));
}

// Sockets not signed in yet, per address, and the place each such socket holds.
const unsignedLimit = () => UNSIGNED_SOCKETS_PER_ADDRESS;
const unsigned = shared ? new SharedKeyCounts('unsigned', unsignedLimit, shared) : new KeyCounts(unsignedLimit);
const unsignedPlaces = new WeakMap(); // socket -> release()

const tooManyUnsigned = JSON.stringify({
    errors: [{
        message: 'Too many connections of this address are waiting to sign in; try again in a moment.',
        extensions: { code: 'TOO_MANY_CONNECTIONS' },
    }],
});

// Each socket's sign-ins are judged before the server reads them; the socket's later messages
// wait for the judgement, in order. A socket holds a place of its address's unsigned ones from
// its upgrade until it signs in or closes; past them the upgrade is answered 429 at once.
// accountabilityOf(token) is the server's own reading of a token. wss: the server's socket server.
export function boundSocketSignIns(wss, accountabilityOf) {
    if (!wss || typeof wss.handleUpgrade !== 'function')
        throw new Error('brindo-guard: the realtime socket is not the one this knows; not starting');
    const handleUpgrade = wss.handleUpgrade.bind(wss);
    wss.handleUpgrade = (request, socket, head, done) => {
        const refuse = (status, text) => {
            socket.end(`HTTP/1.1 ${status}\r\nRetry-After: 1\r\nConnection: close\r\n` +
                'Content-Type: application/json; charset=utf-8\r\n' +
                `Content-Length: ${Buffer.byteLength(text)}\r\n\r\n${text}`);
            setTimeout(() => socket.destroy(), CLOSING_MS).unref();
        };
        whenKnown(unsigned.take(addressOf(request)), (release) => {
            if (!release) return refuse('429 Too Many Requests', tooManyUnsigned);
            if (socket.destroyed) return release();
            socket.once('close', release);
            return handleUpgrade(request, socket, head, (ws) => {
                unsignedPlaces.set(ws, release);
                letGoAfterClosing(ws);
                guardSignIns(ws, accountabilityOf);
                ws.once('close', () => sockets.leave(ws));
                done(ws);
            });
        }, () => refuse('503 Service Unavailable', unavailable));
    };
}

// A socket the server closes (its time to sign in over, a refusal) is let go a moment after its
// closing is sent, answered or not: a caller that never answers a closing would otherwise hold the
// socket, and a descriptor of the server's, for the 30 s the socket's closing waits.
const CLOSING_MS = 2000;

function letGoAfterClosing(ws) {
    const close = ws.close.bind(ws);
    ws.close = (...args) => {
        close(...args);
        const timer = setTimeout(() => ws.terminate(), CLOSING_MS);
        ws.once('close', () => clearTimeout(timer));
    };
}

function guardSignIns(ws, accountabilityOf) {
    const emit = ws.emit;
    let held = null; // the messages that came while a sign-in is judged
    ws.emit = function judged(event, data, ...rest) {
        if (event !== 'message') return emit.call(this, event, data, ...rest);
        if (held) {
            held.push([data, rest]);
            return true;
        }
        const message = signInOf(data);
        if (!message) return emit.call(this, event, data, ...rest);
        held = [];
        judgeSignIn(ws, message, accountabilityOf)
            .catch(() => false)
            .then((allowed) => {
                const later = held;
                held = null;
                if (!allowed) return;
                emit.call(ws, 'message', data, ...rest);
                for (const [next, more] of later) ws.emit('message', next, ...more);
            });
        return true;
    };
}

// A socket signed in (at its start, or again): counted to its user, or refused and closed when
// she holds as many already. A socket that signs in as the caller of its upgrade request (its
// token in the address or cookie) is counted here; one that signs in by a message already was.
export function socketSignedIn(client) {
    unsignedPlaces.get(client)?.();
    // The server signs in a socket that closed while it read the sign-in: nothing to count.
    if (client.readyState !== client.OPEN) return;
    const accountability = client.accountability;
    if (!accountability?.user || accountability.admin === true) return;
    whenKnown(sockets.join(client, accountability.user), (joined) => {
        if (joined) return;
        client.send(tooManySockets());
        client.close(1008);
    }, () => client.close(1011));
}

export const socketClosed = (client) => sockets.leave(client);

// A socket of a tenant's user holds one subscription per collection, counted on what the server
// holds (its handler's own subscriptions) and what is on its way: a subscription the server
// refuses takes no place. SubscribeHandler: the server's handler class; its onMessage serves
// every (un)subscription. The server's administrator passes untouched.
export function boundSubscriptions(SubscribeHandler, WebSocketError) {
    const onMessage = SubscribeHandler?.prototype?.onMessage;
    if (typeof onMessage !== 'function' || typeof WebSocketError !== 'function')
        throw new Error('brindo-guard: the realtime subscriptions are not the ones this knows; not starting');
    SubscribeHandler.prototype.onMessage = async function boundedOnMessage(client, message) {
        const accountability = client?.accountability;
        if (message?.type !== 'subscribe' || accountability?.admin === true)
            return onMessage.call(this, client, message);
        const collection = String(message.collection);
        const uid = 'uid' in message ? message.uid : undefined;
        const held = [...(this.subscriptions?.[collection] ?? [])]
            .filter((subscription) => subscription.client === client)
            .map((subscription) => subscription.uid ?? null);
        // A socket whose sign-in has lapsed subscribes to nothing until it signs in again.
        const done = accountability?.user ? sockets.subscribing(client, collection, uid, held) : null;
        if (!done) {
            const refusal = accountability?.user
                ? new WebSocketError('subscribe', 'TOO_MANY_SUBSCRIPTIONS', 'A connection subscribes to a collection once.', uid)
                : new WebSocketError('subscribe', 'AUTH_REQUIRED', 'Sign in on the connection first.', uid);
            client.send(refusal.toMessage());
            return undefined;
        }
        try {
            return await onMessage.call(this, client, message);
        } finally {
            done();
        }
    };
}
