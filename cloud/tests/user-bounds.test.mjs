// One user's flood costs another shop little: a user's requests run a few at a time (the next
// wait, and past those she is answered 429), a user holds a few realtime sockets and a socket
// one subscription per collection, and a shop's uploads are bounded, each file and all together.
// Each bound is tested as a bound (what the next request gets), not by how long anything takes.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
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
import { baseUrl, call, session, skip, uniqueText, userOf } from './peer.mjs';

const peer = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url), 'utf8'));
// The largest file the application uploads: a backup archive of up to 32 MiB (a larger one
// stays on the device).
const LARGEST = 32 * 1024 * 1024;
const STORAGE = bytes.parse(peer.instances.test.tenantStorage);
const MiB = 1024 * 1024;

// Waits until check() answers true, for at most `ms`.
async function until(check, what, ms = 30000) {
    const deadline = Date.now() + ms;
    while (!(await check())) {
        if (Date.now() > deadline) throw new Error(`still not ${what}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// The promise's outcome, or a failure once `ms` have passed without one.
function within(promise, ms = 30000) {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('no answer in time')), ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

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

// A realtime socket signed in as `token`. Answers {reply(message), closed, close()}:
// reply(message) sends it and answers the server's reply to it (the message of its uid, or the
// next error); `closed` settles when the server closes the socket. Refused sign-in: {refusal}.
async function socketOf(token) {
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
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
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
    });
    const signedIn = next((m) => m.type === 'auth');
    socket.send(JSON.stringify({ type: 'auth', access_token: token }));
    const auth = await signedIn;
    if (auth.status !== 'ok') return { refusal: auth, closed };
    const reply = (message) => {
        const answer = next((m) => m.status === 'error' || (m.uid !== undefined && m.uid === message.uid &&
            m.event === 'init'));
        socket.send(JSON.stringify(message));
        return answer;
    };
    // A refusal of the socket itself may follow its sign-in: it is known once the socket answers
    // a ping (or is closed).
    const ping = next((m) => m.type === 'pong' || m.status === 'error');
    socket.send(JSON.stringify({ type: 'ping', uid: 'p' }));
    const first = await ping;
    if (first.status === 'error') return { refusal: first, closed };
    return { reply, closed, close: () => socket.close() };
}

// A socket of `token` once the server has a place for it: sockets closed a moment ago hold theirs
// until the server has seen them close.
async function placedSocketOf(token) {
    let socket;
    await until(async () => {
        socket = await socketOf(token);
        return socket.refusal === undefined;
    }, 'a place for a socket');
    return socket;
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
    assert.equal(sockets.join(s2, 'v'), true, 'a socket signed in as another user moves');
    assert.equal(sockets.join(s4, 'u'), true, 'the place it left');
    sockets.leave(s1);
    sockets.leave(s4);
    assert.equal(sockets.users.has('u'), false, 'a user of no socket is forgotten');
    assert.equal(sockets.subscribe(s1, 'Orders', 'o'), false, 'a socket not counted subscribes to nothing');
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
        // Her bound's worth of uploads, each held open half sent, and known to be running once
        // its file's record exists.
        const titles = Array.from({ length: REQUESTS_AT_ONCE }, () => uniqueText('tertahan'));
        const held = titles.map((title) => upload(kasir.token, { title, size: 1024 }));
        // The server takes up a file once a little of it has come.
        await Promise.all(held.map((h) => h.send(16)));
        await until(async () => (await Promise.all(titles.map((t) => titled(owner, t)))).every((ids) => ids.length === 1),
            'every held upload running');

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

        for (const upload of held) assert.equal((await upload.finish()).status, 200);
        const answers = await Promise.all(probes.map((p) => p.answer));
        assert.equal(answers.filter((a) => a.status === 429).length, 1);
        probes.forEach((p, i) => {
            if (answers[i].status !== 429) assert.equal(answers[i].status, p.expected, answers[i].text);
        });
        for (const title of titles) for (const id of await titled(owner, title)) await owner.delete(`/files/${id}`);
    });

    test('a user holds a few sockets; another user of her shop is not held by hers', async () => {
        const sockets = [];
        try {
            for (let i = 0; i < SOCKETS_PER_USER; i += 1) {
                const socket = await socketOf(kasir.token);
                assert.equal(socket.refusal, undefined, JSON.stringify(socket.refusal));
                sockets.push(socket);
            }
            const extra = await socketOf(kasir.token);
            assert.equal(extra.refusal?.error?.code, 'TOO_MANY_SOCKETS', JSON.stringify(extra.refusal));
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
