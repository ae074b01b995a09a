// One user's flood costs another shop little: a user's requests run a few at a time (the next
// wait, and past those she is answered 429), a user holds a few realtime sockets and a socket
// one subscription per collection, and a shop's uploads are bounded, each file and all together.
// Each bound is tested as a bound (what the next request gets), not by how long anything takes.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { dirname, join } from 'node:path';
import { before, describe, test } from 'node:test';

import bytes from 'bytes';
import WebSocket from 'ws';

import {
    REQUESTS_AT_ONCE,
    REQUESTS_WAITING,
    SOCKETS_PER_USER,
    UserRequests,
    UserSockets,
} from '../lib/user-bounds.mjs';
import { pipelinedCut } from './connections.mjs';
import { admin, baseUrl, call, session, skip, uniqueText, until, userOf, within } from './peer.mjs';

const peer = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url), 'utf8'));
// The largest file the application uploads: a backup archive of up to 32 MiB (a larger one
// stays on the device).
const LARGEST = 32 * 1024 * 1024;
const STORAGE = bytes.parse(peer.instances.test.tenantStorage);
const MiB = 1024 * 1024;

// A multipart upload sent over a connection of its own, part by part: `head` is sent at once,
// the rest when the caller asks. Answers {response, send(chunk), finish(), destroy()}, where
// `response` settles with {status, text} once the server answers (or {status: 0} when the
// connection ends without one).
function upload(token, { title, size, declared = true }) {
    const boundary = `batas-${Math.random().toString(16).slice(2)}`;
    const head = Buffer.from(
        `--${boundary}\r\nContent-Disposition: form-data; name="title"\r\n\r\n${title}\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${title}.txt"\r\n` +
        'Content-Type: text/plain\r\n\r\n',
    );
    const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
    const headers = {
        Authorization: `Bearer ${token}`,
        'Content-Type': `multipart/form-data; boundary=${boundary}`,
    };
    if (declared) headers['Content-Length'] = head.length + size + tail.length;
    const url = new URL('/files', baseUrl);
    const req = httpRequest(url, { method: 'POST', headers, agent: false });
    const response = new Promise((resolve) => {
        req.on('response', (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString() }));
            res.on('error', () => resolve({ status: res.statusCode, text: '' }));
        });
        req.on('error', () => resolve({ status: 0, text: 'connection ended' }));
        req.on('close', () => resolve({ status: 0, text: 'connection ended' }));
    });
    req.flushHeaders();
    req.write(head);
    let sent = 0;
    // Writes up to `n` more bytes of the file, waiting for the connection to take each piece;
    // stops early once the server has answered. Answers whether every byte went.
    let answered = false;
    response.then(() => {
        answered = true;
    });
    const send = async (n) => {
        const piece = Buffer.alloc(Math.min(n, 256 * 1024), 'b');
        let left = Math.min(n, size - sent);
        while (left > 0 && !answered && !req.destroyed) {
            const chunk = piece.subarray(0, Math.min(piece.length, left));
            const drained = req.write(chunk);
            sent += chunk.length;
            left -= chunk.length;
            if (!drained) await Promise.race([new Promise((r) => req.once('drain', r)), response]);
        }
        return sent === size;
    };
    return {
        response,
        send,
        async finish() {
            if (await send(size - sent)) req.end(tail);
            return response;
        },
        destroy: () => req.destroy(),
    };
}

// What the test server's supervisor noted of its processes' restarts (empty while none was).
function restartsNoted() {
    const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');
    return readdirSync(runDir).filter((name) => /^restarts(-[0-9]+)?$/.test(name)).sort()
        .map((name) => `${name}: ${readFileSync(join(runDir, name), 'utf8')}`).join('');
}

// An upload as the application sends it (a FormData of one file): an archive, or for a
// cashier (who makes no backups) a photo.
function appUpload(who, title, size) {
    const form = new FormData();
    form.append('title', title);
    const [type, extension] = who === kasir ? ['image/jpeg', 'jpg'] : ['application/zip', 'zip'];
    form.append('file', new Blob([Buffer.alloc(size, 'a')], { type }), `${title}.${extension}`);
    return call(who.token, 'POST', '/files', form);
}

const titled = async (who, title) => {
    const filter = encodeURIComponent(JSON.stringify({ title: { _eq: title } }));
    const answer = await who.get(`/files?filter=${filter}&fields=id`);
    assert.equal(answer.status, 200, answer.text);
    return answer.body.data.map((f) => f.id);
};

// An open realtime socket. Answers {send(message), next(accept), closed, close()}: next(accept)
// answers the first message from the server (not yet taken) that accept() takes, or
// {status: 'error', closed: true} once the socket is closed; pings are answered.
// An open socket; an upgrade refused for the address's opens of late (429) is sent again after a
// moment, as a till does.
async function openedSocket() {
    for (let tries = 0; ; tries += 1) {
        const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
        socket.on('error', () => {});
        const opened = await new Promise((resolve, reject) => {
            socket.once('open', () => resolve(true));
            socket.once('error', (error) => (/429/.test(error.message) && tries < 30 ? resolve(false) : reject(error)));
        });
        if (opened) return socket;
        await new Promise((resolve) => setTimeout(resolve, 1000));
    }
}

async function openSocket() {
    const socket = await openedSocket();
    const waiting = [];
    const inbox = []; // messages no one waited for yet, in order
    let isClosed = false;
    const closed = new Promise((resolve) => socket.on('close', resolve));
    socket.on('error', () => {});
    const next = (accept) => {
        const i = inbox.findIndex(accept);
        if (i >= 0) return Promise.resolve(inbox.splice(i, 1)[0]);
        if (isClosed) return Promise.resolve({ status: 'error', closed: true });
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no answer on the socket')), 20000);
            waiting.push({ accept, resolve: (m) => (clearTimeout(timer), resolve(m)) });
        });
    };
    socket.on('message', (data) => {
        const message = JSON.parse(String(data));
        if (message.type === 'ping') return socket.send(JSON.stringify({ type: 'pong' }));
        const i = waiting.findIndex((w) => w.accept(message));
        if (i >= 0) waiting.splice(i, 1)[0].resolve(message);
        else inbox.push(message);
    });
    closed.then(() => {
        isClosed = true;
        for (const w of waiting.splice(0)) w.resolve({ status: 'error', closed: true });
    });
    return {
        send: (message) => socket.send(JSON.stringify(message)),
        sendText: (text) => socket.send(text),
        next,
        closed,
        close: () => socket.close(),
    };
}

// The server's answer to a sign-in message sent on the socket.
function signInOn(socket, message) {
    const answer = socket.next((m) => m.type === 'auth');
    socket.send({ type: 'auth', ...message });
    return answer;
}

// A realtime socket signed in as `token`. Answers {reply(message), signIn(token), closed,
// close()}: reply(message) sends it and answers the server's reply to it (the message of its
// uid, or the next error); signIn(token) signs in again and answers the server's answer.
// Refused: {refusal, atSignIn}, atSignIn telling whether the refusal was the answer to the
// sign-in itself (rather than a refusal after an "ok").
async function socketOf(token) {
    const socket = await openSocket();
    const auth = await signInOn(socket, { access_token: token });
    if (auth.status !== 'ok') return { refusal: auth, atSignIn: true, closed: socket.closed };
    const reply = (message) => {
        const answer = socket.next((m) => m.status === 'error' || (m.uid !== undefined && m.uid === message.uid &&
            m.event === 'init'));
        socket.send(message);
        return answer;
    };
    // A refusal of the socket itself may follow its sign-in: it is known once the socket answers
    // a ping (or is closed).
    const ping = socket.next((m) => m.type === 'pong' || m.status === 'error');
    socket.send({ type: 'ping', uid: 'p' });
    const first = await ping;
    if (first.status === 'error') return { refusal: first, atSignIn: false, closed: socket.closed };
    return {
        reply,
        signIn: (again) => signInOn(socket, { access_token: again }),
        closed: socket.closed,
        close: socket.close,
    };
}

// A socket of `token` once the server has a place for it: sockets closed a moment ago hold theirs
// until the server has seen them close (and those refused meanwhile may fill the address's
// sockets waiting to sign in).
async function placedSocketOf(token) {
    let socket;
    await until(async () => {
        socket = await socketOf(token).catch((error) => ({ refusal: error.message }));
        return socket.refusal === undefined;
    }, 'a place for a socket');
    return socket;
}

// Her bound's worth of uploads of `who`, each held open half sent, and known to be running once
// its file's record exists (as `reader` sees it). Answers release(), which lets them end and
// removes their files.
async function holdRunning(who, reader) {
    const titles = Array.from({ length: REQUESTS_AT_ONCE }, () => uniqueText('tertahan'));
    const held = titles.map((title) => upload(who.token, { title, size: 1024 }));
    // The server takes up a file once a little of it has come.
    await Promise.all(held.map((h) => h.send(16)));
    await until(async () => (await Promise.all(titles.map((t) => titled(reader, t)))).every((ids) => ids.length === 1),
        'every held upload running');
    return {
        async release() {
            for (const upload of held) assert.equal((await upload.finish()).status, 200);
            for (const title of titles) for (const id of await titled(reader, title)) await reader.delete(`/files/${id}`);
        },
    };
}

const SESSION_COOKIE = 'directus_session_token';

// One request sent with the token spelled as given: `header` the Authorization header as it
// stands, `query` one access_token in the address or a list of them, `cookie` the session
// cookie's value as it stands. Answers {status, body}.
function spelled(path, { header, query, cookie }) {
    const url = new URL(path, baseUrl);
    for (const token of [query ?? []].flat()) url.searchParams.append('access_token', token);
    const headers = {};
    if (header !== undefined) headers.Authorization = header;
    if (cookie !== undefined) headers.Cookie = `${SESSION_COOKIE}=${cookie}`;
    return new Promise((resolve, reject) => {
        const req = httpRequest(url, { headers, agent: false }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => {
                const text = Buffer.concat(chunks).toString();
                let body = null;
                try {
                    body = JSON.parse(text);
                } catch {
                    // not JSON
                }
                resolve({ status: res.statusCode, body, text });
            });
        });
        req.on('error', reject);
        req.end();
    });
}

// A session signed in in the server's session mode: the token it keeps in its cookie.
async function sessionToken({ email, password }) {
    const response = await fetch(`${baseUrl}/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password, mode: 'session' }),
    });
    assert.equal(response.status, 200, await response.text());
    const cookie = response.headers.getSetCookie().find((c) => c.startsWith(`${SESSION_COOKIE}=`));
    assert.ok(cookie, 'no session cookie');
    return cookie.slice(SESSION_COOKIE.length + 1).split(';')[0];
}

const subscribe = (collection, uid) => ({
    type: 'subscribe',
    collection,
    ...(uid === undefined ? {} : { uid }),
    query: { fields: ['id'], limit: 1 },
});

// The bookkeeping alone: places pass on in order, a request dropped while waiting or after it
// ran frees its place once, and a user with nothing on its way is forgotten.
test('a user\'s places pass on in order and are given up once', async () => {
    const requests = new UserRequests(() => ({ atOnce: 2, waiting: 2 }));
    const ran = [];
    const enter = (user, name) => {
        const place = requests.enter(user);
        place?.ready.then(() => ran.push(name));
        return place;
    };
    const settle = () => new Promise((resolve) => setImmediate(resolve));
    const [a1, a2, a3, a4] = ['a1', 'a2', 'a3', 'a4'].map((name) => enter('a', name));
    assert.equal(enter('a', 'a5'), null, 'past the waiting ones');
    const b1 = enter('b', 'b1');
    await settle();
    assert.deepEqual(ran, ['a1', 'a2', 'b1']);

    a3.leave(); // dropped while it waited
    a1.leave();
    a1.leave(); // a second leave frees nothing more
    await settle();
    assert.deepEqual(ran, ['a1', 'a2', 'b1', 'a4']);
    const [a6, a7] = ['a6', 'a7'].map((name) => enter('a', name));
    assert.equal(enter('a', 'a8'), null, 'two wait again, no more');
    for (const place of [a2, a4, b1]) place.leave();
    await settle();
    assert.deepEqual(ran.slice(4), ['a6', 'a7']);
    a6.leave();
    a7.leave();
    assert.equal(requests.users.size, 0, 'a user with nothing on its way is forgotten');
});

test('a user\'s sockets and a socket\'s subscriptions are counted', () => {
    const sockets = new UserSockets(() => ({ perUser: 2 }));
    const [s1, s2, s3, s4] = [{}, {}, {}, {}];
    assert.equal(sockets.join(s1, 'u'), true);
    assert.equal(sockets.join(s1, 'u'), true, 'signing in again as herself');
    assert.equal(sockets.join(s2, 'u'), true);
    assert.equal(sockets.join(s3, 'u'), false);
    assert.equal(sockets.join(s3, 'v'), true, 'another user');
    assert.equal(sockets.join(s2, 'v'), false, 'a socket stays its first user\'s');
    assert.equal(sockets.ownerOf(s2), 'u');
    assert.equal(sockets.join(s4, 'u'), false, 'so her places stay taken');
    sockets.leave(s1);
    assert.equal(sockets.join(s4, 'u'), true, 'the place a closed socket left');
    sockets.leave(s2);
    sockets.leave(s4);
    assert.equal(sockets.users.has('u'), false, 'a user of no socket is forgotten');
    // The server may sign in a socket that has closed meanwhile: it takes no place.
    assert.equal(sockets.join(s1, 'u'), false, 'a socket that left');
    assert.equal(sockets.join({ readyState: 3, OPEN: 1 }, 'u'), false, 'a closed socket');
    assert.equal(sockets.users.has('u'), false, 'nothing counted to her');

    // held: the uids under which the server holds the socket's subscriptions to the collection.
    assert.equal(sockets.subscribing(s1, 'Orders', 'o', []), null, 'a socket not counted subscribes to nothing');
    const steps = [
        ['a first one', 'Orders', 'o', [], true],
        ['another to it while the first is on its way', 'Orders', 'p', [], false],
        ['another collection under the uid on its way', 'Customers', 'o', [], false],
        ['another collection', 'Customers', 'c', [], true],
    ];
    const done = [];
    for (const [what, collection, uid, held, taken] of steps) {
        const place = sockets.subscribing(s3, collection, uid, held);
        assert.equal(place !== null, taken, what);
        if (place) done.push(place);
    }
    for (const place of done) place();
    const settled = [
        ['the collection under another uid, once the server holds one', 'Orders', 'p', ['o'], false],
        ['the collection without a uid', 'Orders', undefined, ['o'], false],
        ['the same uid (a renewal)', 'Orders', 'o', ['o'], true],
        ['one the server refused took no place', 'Orders', 'p', [], true],
    ];
    for (const [what, collection, uid, held, taken] of settled) {
        const place = sockets.subscribing(s3, collection, uid, held);
        assert.equal(place !== null, taken, what);
        place?.();
    }
});

let owner;
let kasir;
let other;

describe('one user\'s share of the server', { skip }, () => {
    before(async () => {
        owner = await session(userOf('bounds', 'owner'));
        kasir = await session(userOf('bounds', 'kasir'));
        other = await session(userOf('other', 'owner'));
        // The shop's storage starts empty (a run stopped halfway may have left files).
        const left = await owner.get('/files?fields=id&limit=-1');
        for (const { id } of left.body.data) await owner.delete(`/files/${id}`);
    });

    test('a user\'s requests past her bound wait, and past the waiting ones are refused 429, '
        + 'while other users are served at once', async () => {
        const running = await holdRunning(kasir, owner);

        // Then as many more as may wait, and one: reads, single-row writes and requests the
        // server refuses alike.
        const kinds = [
            [200, () => kasir.get('/items/Customers?limit=1&fields=id')],
            [200, () => kasir.post('/items/Customers', { name: uniqueText('Pelanggan') })],
            [403, () => kasir.get('/server/info')],
        ];
        const probes = Array.from({ length: REQUESTS_WAITING + 1 }, (_, i) => {
            const [expected, send] = kinds[i % kinds.length];
            const probe = { expected, settled: false };
            probe.answer = send().then((a) => {
                probe.settled = true;
                return a;
            });
            return probe;
        });
        const first = await Promise.race(probes.map((p) => p.answer));
        assert.equal(first.status, 429, first.text);
        assert.equal(first.body.errors[0].extensions.code, 'REQUESTS_IN_FLIGHT');
        assert.ok(Number(first.headers.get('retry-after')) > 0);

        // Another shop and another user of her own shop are served meanwhile.
        for (const who of [other, owner]) {
            const read = await who.get('/items/Customers?limit=1&fields=id');
            assert.equal(read.status, 200, read.text);
        }
        assert.equal(probes.filter((p) => p.settled).length, 1, 'only the one past the waiting ones is answered');

        await running.release();
        const answers = await Promise.all(probes.map((p) => p.answer));
        assert.equal(answers.filter((a) => a.status === 429).length, 1);
        probes.forEach((p, i) => {
            if (answers[i].status !== 429) assert.equal(answers[i].status, p.expected, answers[i].text);
        });
    });

    // The bound reads the caller as the server does: a request is counted to a user exactly
    // when the server signs it in as her, however its token is spelled. Each spelling is sent
    // once with her places free (who the server takes it for: "/users/me") and once with every
    // place taken (counted to her: answered 429 at once; not counted: answered as it would be).
    test('a request is bounded exactly when the server signs it in as the user, however its '
        + 'token is spelled', async () => {
        const T = kasir.token;
        const O = owner.token;
        const server = await admin();
        const kasirId = kasir.user.id;
        const ownerId = owner.user.id;
        const session = await sessionToken(kasir.user);
        const staticToken = `statis-${uniqueText('kasir')}`;
        assert.equal((await server.patch(`/users/${kasirId}`, { token: staticToken })).status, 200);
        const spellings = [
            ['the header', { header: `Bearer ${T}` }, kasirId],
            ['the header, its scheme in small letters', { header: `bearer ${T}` }, kasirId],
            ['the address', { query: T }, kasirId],
            ['a plain session cookie', { cookie: T }, kasirId],
            ['a quoted session cookie', { cookie: `"${T}"` }, kasirId],
            ['a JSON session cookie', { cookie: `j:${JSON.stringify(T)}` }, kasirId],
            ['a percent-encoded session cookie', { cookie: encodeURIComponent(T).replace(/\./g, '%2E') }, kasirId],
            ['a three-part header and the address', { header: 'Bearer junk extra', query: T }, kasirId],
            ['a three-part header and a plain cookie', { header: 'Bearer junk extra', cookie: T }, kasirId],
            ['a three-part header and a quoted cookie', { header: 'Bearer junk extra', cookie: `"${T}"` }, kasirId],
            ['a header of two blanks and the address', { header: `Bearer  ${T}`, query: T }, kasirId],
            ['a scheme alone and a cookie', { header: 'Bearer ', cookie: T }, kasirId],
            ['the header and the address (two ways at once)', { header: `Bearer ${T}`, query: T }, null],
            ['the token twice in the address', { query: [T, T] }, null],
            ['a refused header and a cookie', { header: 'Bearer junk', cookie: T }, null],
            ['a refused token in the address beside a three-part header', { header: 'Bearer junk extra', query: 'a.b.c' }, null],
            ['the owner\'s header and her cookie', { header: `Bearer ${O}`, cookie: T }, ownerId],
            ['her header and the owner\'s cookie', { header: `Bearer ${T}`, cookie: O }, kasirId],
            ['the owner\'s cookie beside a three-part header and her address',
                { header: 'Bearer junk extra', query: T, cookie: O }, kasirId],
            ['a session token in its cookie', { cookie: session }, kasirId],
            ['a static token in the header', { header: `Bearer ${staticToken}` }, kasirId],
        ];
        const me = '/users/me?fields=id';
        try {
            for (const [what, spelling, expected] of spellings) {
                const answer = await spelled(me, spelling);
                const signedInAs = answer.status === 200 ? answer.body.data.id : null;
                assert.equal(signedInAs, expected, `${what}: the server signs it in as ${answer.status} ${answer.text}`);
            }

            const running = await holdRunning(kasir, owner);
            // As many as may wait, and one: that one is refused.
            const waiting = Array.from({ length: REQUESTS_WAITING + 1 }, () => kasir.get(me));
            const first = await Promise.race(waiting);
            assert.equal(first.status, 429, first.text);
            try {
                for (const [what, spelling, expected] of spellings) {
                    const answer = await within(spelled(me, spelling));
                    const bounded = answer.status === 429 && answer.body?.errors?.[0]?.extensions?.code === 'REQUESTS_IN_FLIGHT';
                    assert.equal(bounded, expected === kasirId, `${what}: ${answer.status} ${answer.text}`);
                }
            } finally {
                await running.release();
            }
            const answers = await Promise.all(waiting);
            assert.equal(answers.filter((a) => a.status === 200).length, REQUESTS_WAITING);
        } finally {
            assert.equal((await server.patch(`/users/${kasirId}`, { token: null })).status, 200);
        }
    });

    // A cut connection ends every request it carries, those pipelined behind the first included:
    // each gives its place back, so the user is served again at once (a place kept would hold
    // her next requests for good).
    test('a user\'s places come back when a connection carrying pipelined requests is cut', async () => {
        for (let round = 0; round < 3; round += 1) await pipelinedCut(baseUrl, kasir.token, 5);
        const read = await within(kasir.get('/items/Customers?limit=1&fields=id'), 10000);
        assert.equal(read.status, 200, read.text);
        // So is a new session of hers.
        const again = await session(kasir.user);
        const answers = await within(Promise.all(
            Array.from({ length: REQUESTS_AT_ONCE + 1 }, () => again.get('/items/Customers?limit=1&fields=id')),
        ), 10000);
        assert.deepEqual(answers.map((a) => a.status), answers.map(() => 200));
    });

    test('a user holds a few sockets; another user of her shop is not held by hers', async () => {
        const sockets = [];
        try {
            for (let i = 0; i < SOCKETS_PER_USER; i += 1) {
                const socket = await socketOf(kasir.token);
                assert.equal(socket.refusal, undefined, JSON.stringify(socket.refusal));
                sockets.push(socket);
            }
            // Refused as the answer to its sign-in, before any "ok" (a till takes an "ok" for
            // signed in).
            const extra = await socketOf(kasir.token);
            assert.equal(extra.refusal?.error?.code, 'TOO_MANY_SOCKETS', JSON.stringify(extra.refusal));
            assert.equal(extra.atSignIn, true, 'refused after an "ok"');
            await extra.closed;

            const owners = await socketOf(owner.token);
            assert.equal(owners.refusal, undefined, JSON.stringify(owners.refusal));
            owners.close();

            // A socket closed gives its place to a new one.
            sockets.shift().close();
            sockets.push(await placedSocketOf(kasir.token));
        } finally {
            for (const socket of sockets) socket.close?.();
        }
    });

    // A till's socket may drop while the server reads its sign-in: the server signs it in after
    // it has closed, and that counts it no more than any closed socket.
    test('sockets dropped while they sign in leave their user her places', async () => {
        const url = `${baseUrl.replace(/^http/, 'ws')}/websocket`;
        const message = JSON.stringify({ type: 'auth', access_token: kasir.token });
        for (let i = 0; i < 20 * SOCKETS_PER_USER; i += 1) {
            let socket;
            // Past an address's sockets waiting to sign in, it tries again, as a till does.
            await until(() => {
                // From an address of their own: so many opens would use up the socket opens the
                // proxy grants the address every other test's sockets come from.
                socket = new WebSocket(url, { localAddress: '127.0.23.1' });
                socket.on('error', () => {});
                return new Promise((resolve) => {
                    socket.once('open', () => resolve(true));
                    socket.once('error', () => resolve(false));
                });
            }, 'a socket open', 30000, 500);
            socket.send(message);
            // Each drop comes a little later after its sign-in than the one before, up to 8 ms
            // (spun: a timer waits a millisecond at least), so some come while the server reads
            // the sign-in.
            const dropAt = performance.now() + (i % 40) * 0.2;
            while (performance.now() < dropAt);
            socket.terminate();
        }
        const socket = await placedSocketOf(kasir.token);
        socket.close();
    });

    test('a socket signs in by its access token alone, and stays its first user\'s', async () => {
        const { email, password } = kasir.user;
        const signIn = await call(null, 'POST', '/auth/login', { email, password });
        assert.equal(signIn.status, 200, signIn.text);
        const refreshToken = signIn.body.data.refresh_token;
        const refusedSignIns = [
            ['e-mail and password', { email, password }],
            ['a refresh token', { refresh_token: refreshToken }],
            ['e-mail and password beside an access token', { email, password, access_token: kasir.token }],
        ];
        for (const [what, message] of refusedSignIns) {
            const socket = await openSocket();
            const answer = await signInOn(socket, message);
            assert.equal(answer.status, 'error', `${what}: ${JSON.stringify(answer)}`);
            await socket.closed;
        }
        // Its type spelled with an escape, as the server reads it too.
        const escaped = await openSocket();
        const answer = escaped.next((m) => m.type === 'auth');
        escaped.sendText(`{"type":"\\u0061uth","email":${JSON.stringify(email)},"password":${JSON.stringify(password)}}`);
        assert.equal((await answer).status, 'error', 'a sign-in of an escaped type');
        await escaped.closed;
        // The refresh token was not used up by the socket.
        const refreshed = await call(null, 'POST', '/auth/refresh', { refresh_token: refreshToken, mode: 'json' });
        assert.equal(refreshed.status, 200, refreshed.text);

        // Signed in again as herself (a new token of hers), it goes on; as another user of her
        // shop, it is refused and closed, so the subscriptions it holds stay counted to her.
        const socket = await placedSocketOf(kasir.token);
        try {
            assert.equal((await socket.reply(subscribe('Customers', 'a'))).event, 'init');
            const again = await session(kasir.user);
            assert.equal((await socket.signIn(again.token)).status, 'ok');
            assert.equal((await socket.reply(subscribe('Customers', 'b'))).status, 'error', 'her count was kept');
            const asOwner = await socket.signIn(owner.token);
            assert.equal(asOwner.status, 'error', JSON.stringify(asOwner));
            await socket.closed;
        } finally {
            socket.close();
        }
    });

    test('a subscription the server refuses takes no place', async () => {
        const socket = await placedSocketOf(kasir.token);
        try {
            const refused = await socket.reply({ ...subscribe('Customers', 'a'), query: { fields: ['tidak_ada'], limit: 1 } });
            assert.equal(refused.status, 'error', JSON.stringify(refused));
            assert.equal((await socket.reply(subscribe('Customers', 'b'))).event, 'init');
            assert.equal((await socket.reply(subscribe('Customers', 'c'))).status, 'error');
        } finally {
            socket.close();
        }
    });

    test('a socket holds one subscription per collection', async () => {
        const socket = await placedSocketOf(kasir.token);
        try {
            const steps = [
                ['Customers under a', subscribe('Customers', 'a'), 'init'],
                ['Customers again under b', subscribe('Customers', 'b'), 'refused'],
                ['Customers without a uid', subscribe('Customers'), 'refused'],
                ['Customers under a once more (a renewal)', subscribe('Customers', 'a'), 'init'],
                ['Orders under b', subscribe('Orders', 'b'), 'init'],
                ['a moved onto Orders, held by b', subscribe('Orders', 'a'), 'refused'],
                ['a moved onto Products', subscribe('Products', 'a'), 'init'],
                ['Customers under c, once a has left it', subscribe('Customers', 'c'), 'init'],
            ];
            for (const [what, message, expected] of steps) {
                const reply = await socket.reply(message);
                const got = reply.status === 'error' ? 'refused' : reply.event;
                assert.equal(got, expected, `${what}: ${JSON.stringify(reply)}`);
            }
            // A flood of subscriptions is refused and the socket goes on serving.
            const flood = await Promise.all(
                Array.from({ length: 50 }, (_, i) => socket.reply(subscribe('Customers', `f${i}`))),
            );
            assert.ok(flood.every((r) => r.status === 'error'), JSON.stringify(flood[0]));
            assert.equal((await socket.reply(subscribe('Customers', 'c'))).event, 'init');
        } finally {
            socket.close();
        }
    });

    test('an upload carries at most the largest file the application makes, and a shop\'s files '
        + 'add up to at most its storage', async () => {
        const files = [];
        const stored = async (what, answer) => {
            assert.equal(answer.status, 200, `${what}: ${answer.text}`);
            files.push(JSON.parse(answer.text).data.id);
            return files.at(-1);
        };
        const refusedUnstored = async (what, title, answer, code) => {
            assert.equal(answer.status, code === 'LENGTH_REQUIRED' ? 411 : 413, `${what}: ${answer.text}`);
            assert.equal(JSON.parse(answer.text).errors[0].extensions.code, code, what);
            assert.deepEqual(await titled(owner, title), [], `${what}: nothing is stored`);
        };

        let title = uniqueText('lebih');
        await refusedUnstored('one byte more than the largest backup', title,
            await appUpload(owner, title, LARGEST + 1), 'CONTENT_TOO_LARGE');
        const largest = await stored('the largest backup', await appUpload(owner, uniqueText('cadangan'), LARGEST));

        // A larger file is refused while it streams: the answer comes with most of it unsent.
        title = uniqueText('besar');
        const larger = upload(owner.token, { title, size: LARGEST + MiB });
        await larger.send(MiB);
        await refusedUnstored('a larger file', title, await within(larger.response), 'CONTENT_TOO_LARGE');
        larger.destroy();

        // An upload that does not say its length is refused before it is read.
        title = uniqueText('tanpa-panjang');
        const unsized = upload(owner.token, { title, size: 1024, declared: false });
        await refusedUnstored('an upload of no length', title, await within(unsized.finish()), 'LENGTH_REQUIRED');

        // An upload cut off halfway keeps nothing: no record, no bytes, no room taken.
        title = uniqueText('terputus');
        const cut = upload(owner.token, { title, size: 4 * MiB });
        await cut.send(MiB);
        await until(async () => (await titled(owner, title)).length === 1, 'the cut upload running');
        cut.destroy();
        await until(async () => (await titled(owner, title)).length === 0, 'the cut upload gone');

        // Uploads cut off at every step of their reading, many at once, end no process of the
        // server: every other shop's requests on it would go with it.
        const restarts = restartsNoted();
        const cuts = [];
        for (const bytesSent of [0, 1, 64 * 1024, MiB]) {
            for (let i = 0; i < 6; i += 1) {
                const cutAt = upload(owner.token, { title: uniqueText('putus'), size: 4 * MiB });
                cuts.push((async () => {
                    await cutAt.send(bytesSent);
                    await new Promise((resolve) => setTimeout(resolve, i * 15));
                    cutAt.destroy();
                })());
            }
        }
        await Promise.all(cuts);
        await new Promise((resolve) => setTimeout(resolve, 2000));
        assert.equal((await owner.get('/items/Customers?limit=1&fields=id')).status, 200);
        assert.equal(restartsNoted(), restarts, 'a process of the server ended');

        // The shop's storage: what is stored and what is on its way count.
        const room = STORAGE - LARGEST;
        title = uniqueText('penuh');
        await refusedUnstored('a file past the storage', title,
            await appUpload(owner, title, room + 1), 'STORAGE_LIMIT_EXCEEDED');
        await stored('a file within it', await appUpload(kasir, uniqueText('foto'), MiB));
        assert.equal((await owner.delete(`/files/${largest}`)).status, 204);
        files.splice(files.indexOf(largest), 1);
        // Two at once that fit one by one but not together: one of them is refused.
        const half = Math.floor((STORAGE - MiB) / 2) + MiB;
        const both = await Promise.all([appUpload(owner, uniqueText('a'), half), appUpload(kasir, uniqueText('b'), half)]);
        assert.deepEqual(both.map((a) => a.status).sort(), [200, 413], both.map((a) => a.text).join('\n'));
        for (const answer of both) if (answer.status === 200) files.push(JSON.parse(answer.text).data.id);

        // Another shop's uploads are not held by this one's storage.
        const elsewhere = await appUpload(other, uniqueText('lain'), MiB);
        assert.equal(elsewhere.status, 200, elsewhere.text);
        await other.delete(`/files/${JSON.parse(elsewhere.text).data.id}`);
        for (const id of files) await owner.delete(`/files/${id}`);
    });
});
