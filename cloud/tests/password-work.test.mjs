// Password work on the server: a new password is hashed outside any write, in its turn among the
// password checks and bounded per user; a reset request takes a sign-in's place, is answered the
// same for every e-mail, and its mail is made apart, at most one per e-mail a span.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { keepMade, takeMade } from '../lib/password-hashes.mjs';
import { ResetMails } from '../lib/reset-mails.mjs';
import { emailKey, isEmailAddress, OneAtATime, PER_ADDRESS, PER_EMAIL } from '../lib/sign-in-bounds.mjs';
import { admin, accounts, call, processCount, session, signIn, skip, userOf } from './peer.mjs';

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('a user\'s hashes run one at a time, a few waiting; another user\'s beside them', async () => {
    const lines = new OneAtATime(() => ({ waitingAtMost: 2 }));
    const ran = [];
    const ends = {};
    const work = (name) => () => {
        ran.push(name);
        return new Promise((resolve) => {
            ends[name] = () => resolve(name);
        });
    };
    const answers = [lines.run('ani', work('a1')), lines.run('ani', work('a2')), lines.run('ani', work('a3'))];
    assert.equal(lines.run('ani', work('a4')), null, 'past those waiting');
    const budi = lines.run('budi', work('b1'));
    assert.deepEqual(ran, ['a1', 'b1']);
    ends.a1();
    await settle();
    assert.deepEqual(ran, ['a1', 'b1', 'a2']);
    ends.a2();
    await settle();
    ends.a3();
    ends.b1();
    assert.deepEqual(await Promise.all([...answers, budi]), ['a1', 'a2', 'a3', 'b1']);
    assert.equal(lines.waiting('ani'), 0);
    await assert.rejects(lines.run('ani', () => Promise.reject(new Error('rusak'))), /rusak/);
    assert.equal(await lines.run('ani', () => 'lagi'), 'lagi', 'a failure frees the line');
});

test('a hash made ahead is stored as it is, once; any other text is not one', () => {
    const hash = keepMade('$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA');
    assert.equal(takeMade('$argon2id$v=19$m=65536,t=3,p=1$bGFpbg$bGFpbg'), false);
    assert.equal(takeMade(hash), true);
    assert.equal(takeMade(hash), false, 'a second write of the same text hashes it');
    assert.equal(takeMade(undefined), false);
});

test('reset mails: one per e-mail a span, a few at once, a full queue drops the newest', async () => {
    let clock = 0;
    const sent = [];
    const pending = [];
    const mails = new ResetMails(
        (email) => new Promise((resolve) => pending.push(() => resolve(sent.push(email)))),
        () => ({ spanMs: 1000, waitingAtMost: 2, atOnce: 1, keptAtMost: 10 }),
        { now: () => clock },
    );
    assert.equal(mails.ask('Ani@contoh.id', null), true);
    assert.equal(mails.ask('ani@contoh.id', null), false, 'the same e-mail in any letter case, within the span');
    assert.equal(mails.ask('budi@contoh.id', null), true);
    assert.equal(mails.ask('citra@contoh.id', null), true);
    assert.equal(mails.ask('dewi@contoh.id', null), false, 'two wait already');
    assert.equal(mails.running, 1);
    for (let i = 0; i < 20; i += 1) {
        await settle();
        pending.shift()?.();
    }
    assert.deepEqual(sent, ['Ani@contoh.id', 'budi@contoh.id', 'citra@contoh.id']);
    clock = 999;
    assert.equal(mails.ask('ani@contoh.id', null), false);
    clock = 1000;
    assert.equal(mails.ask('ani@contoh.id', null), true, 'a span later');
    await settle();
    pending.shift()();
});

test('an e-mail address has an e-mail\'s shape and at most 254 characters', () => {
    const addresses = ['ani@contoh.id', 'Ani.B+kasir@toko.contoh.co.id', `${'a'.repeat(64)}@${'b'.repeat(185)}.id`];
    for (const text of addresses) assert.equal(isEmailAddress(text), true, text);
    const others = ['', 'ani', 'ani@', '@contoh.id', 'ani@contoh', 'ani@@contoh.id', 'a ni@contoh.id',
        'ani@contoh.id\n', 'ani@contoh..id', `${'a'.repeat(65)}@contoh.id`, `${'a'.repeat(60)}@${'b'.repeat(195)}.id`];
    for (const text of others) assert.equal(isEmailAddress(text), false, JSON.stringify(text.slice(0, 80)));
});

test('reset mails are known by a digest of the e-mail, however long it is', async () => {
    const claims = [];
    const mails = new ResetMails(
        () => {},
        () => ({ spanMs: 1000, waitingAtMost: 5, atOnce: 2, keptAtMost: 10 }),
        { claim: async (key) => Boolean(claims.push(key)) },
    );
    const long = `${'a'.repeat(5000)}@contoh.id`;
    mails.ask(long, null);
    mails.ask('Ani@Contoh.id', null);
    for (let i = 0; i < 5; i += 1) await settle();
    assert.deepEqual(claims, [emailKey(long), emailKey('ani@contoh.id')]);
    for (const key of [...claims, ...mails.asked.keys()]) assert.match(key, /^[0-9a-f]{64}$/);
});

test('a reset mail another process claimed within the span is not sent', async () => {
    const sent = [];
    const claimed = new Set([emailKey('ani@contoh.id')]);
    const mails = new ResetMails(
        (email) => sent.push(email),
        () => ({ spanMs: 1000, waitingAtMost: 5, atOnce: 2, keptAtMost: 10 }),
        { claim: async (key) => !claimed.has(key) && Boolean(claimed.add(key)) },
    );
    assert.equal(mails.ask('Ani@contoh.id', null), true, 'this process has not asked yet');
    mails.ask('budi@contoh.id', null);
    for (let i = 0; i < 5; i += 1) await settle();
    assert.deepEqual(sent, ['budi@contoh.id']);
});

test('reset mails: an e-mail of no account leaves at its look-up, unclaimed and unsent; an address '
    + 'keeps a few waiting', async () => {
    const sent = [];
    const claims = [];
    const pending = [];
    const mails = new ResetMails(
        (email) => new Promise((resolve) => pending.push(() => resolve(sent.push(email)))),
        () => ({ spanMs: 1000, waitingAtMost: 10, waitingPerAddress: 2, atOnce: 1, keptAtMost: 100 }),
        { active: async (email) => email.startsWith('ada'), claim: async (key) => Boolean(claims.push(key)) },
    );
    assert.equal(mails.ask('ada-1@contoh.id', null, '1.1.1.1'), true);
    assert.equal(mails.ask('x1@contoh.id', null, '2.2.2.2'), true);
    assert.equal(mails.ask('x2@contoh.id', null, '2.2.2.2'), true);
    assert.equal(mails.ask('x3@contoh.id', null, '2.2.2.2'), false, 'two of the address wait already');
    assert.equal(mails.ask('ada-2@contoh.id', null, '3.3.3.3'), true, 'another address');
    for (let i = 0; i < 20; i += 1) {
        await settle();
        pending.shift()?.();
    }
    assert.deepEqual(sent, ['ada-1@contoh.id', 'ada-2@contoh.id']);
    assert.deepEqual(claims, [emailKey('ada-1@contoh.id'), emailKey('ada-2@contoh.id')]);
    assert.equal(mails.ask('x3@contoh.id', null, '2.2.2.2'), true, 'not counted as asked while refused');
});

test('a failed reset mail frees its place in the queue', async () => {
    const failures = [];
    const mails = new ResetMails(
        (email) => (email === 'rusak@contoh.id' ? Promise.reject(new Error('rusak')) : Promise.resolve()),
        () => ({ spanMs: 1000, waitingAtMost: 5, atOnce: 1, keptAtMost: 10 }),
        { failed: (error) => failures.push(error.message) },
    );
    mails.ask('rusak@contoh.id', null);
    mails.ask('baik@contoh.id', null);
    for (let i = 0; i < 5; i += 1) await settle();
    assert.deepEqual(failures, ['rusak']);
    assert.equal(mails.running, 0);
    assert.equal(mails.waiting.length, 0);
});

// One request from a loopback address of its own, on a connection of its own; answers its
// status, body and time.
// One of another shop's writes, timed.
async function timedWrite(token) {
    const startedAt = performance.now();
    const created = await call(token, 'POST', '/items/Customers', { name: 'Pelanggan Sebelah' });
    assert.equal(created.status, 200, created.text);
    return performance.now() - startedAt;
}

// Sends again a request answered 429 after the wait its Retry-After asks, for up to 30 s.
async function askedAgain(send) {
    const givingUpAt = Date.now() + 30_000;
    for (;;) {
        const answer = await send();
        const wait = (Number(answer.headers?.['retry-after']) || 1) * 1000;
        if (answer.status !== 429 || Date.now() + wait > givingUpAt) return answer;
        await pause(wait);
    }
}

function from(address, method, path, body, token) {
    return new Promise((resolve) => {
        const text = JSON.stringify(body);
        const startedAt = performance.now();
        const request = http.request(new URL(path, process.env.BRINDO_TEST_CLOUD_URL), {
            method,
            agent: false,
            localAddress: address,
            headers: {
                Connection: 'close',
                'Content-Type': 'application/json',
                ...(token ? { Authorization: `Bearer ${token}` } : {}),
            },
        }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => resolve({
                status: response.statusCode,
                headers: response.headers,
                text: Buffer.concat(chunks).toString(),
                code: (() => {
                    try {
                        return JSON.parse(Buffer.concat(chunks).toString()).errors?.[0]?.extensions?.code;
                    } catch {
                        return undefined;
                    }
                })(),
                ms: performance.now() - startedAt,
            }));
        });
        request.on('error', () => resolve({ status: 0, ms: performance.now() - startedAt }));
        request.end(text);
    });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const runDir = dirname(process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '');

// The mails the server handed over from now on: mailsTo(email) counts those to the e-mail.
function mailsFromNow() {
    const log = join(runDir, 'mails.log');
    const read = () => {
        try {
            return readFileSync(log);
        } catch {
            return Buffer.alloc(0);
        }
    };
    const start = read().length;
    return (email) => read().subarray(start).toString().split('\n').filter((line) => line.endsWith(` ${email}`)).length;
}

// The keys of the server's shared store whose name holds any of the texts (none: one process
// keeps nothing there).
async function sharedKeysNaming(texts) {
    if (processCount < 2) return [];
    const port = Number(readFileSync(join(runDir, 'redis-port'), 'utf8'));
    const password = /^REDIS_PASSWORD=(.*)$/m.exec(readFileSync(join(runDir, 'secrets.env'), 'utf8'))[1];
    const { default: Redis } = await import('ioredis');
    const client = new Redis({ host: '127.0.0.1', port, password, lazyConnect: true });
    try {
        await client.connect();
        return (await client.keys('*')).filter((key) => texts.some((text) => key.includes(text)));
    } finally {
        client.disconnect();
    }
}

// An active account of the test's own: its e-mail was never asked a reset mail for.
async function freshAccount(server, name) {
    const account = { email: `${name}-${randomUUID().slice(0, 8)}@uji.brindo.example.com`, password: randomUUID() };
    const made = await server.post('/users', { ...account, role: accounts.roles.kasir, status: 'active' });
    assert.equal(made.status, 200, made.text);
    return { ...account, id: made.body.data.id };
}

// Margins far beyond what a write or a sign-in takes on a loaded machine (tens and hundreds of
// milliseconds, a second or two for a sign-in while the other tests run); with the hash inside
// the write's transaction, another shop's writes waited seconds behind a cashier's password
// changes, and a sign-in through all of them.
const WRITE_MARGIN_MS = 2000;
const SIGN_IN_MARGIN_MS = 4000;
const medianOf = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

describe('password work on the server', { skip }, () => {
    let server;
    const made = [];
    before(async () => {
        server = await admin();
    });
    const freshOne = async (name) => {
        const account = await freshAccount(server, name);
        made.push(account.id);
        return account;
    };
    after(async () => {
        for (const id of made) await server.delete(`/users/${id}`);
    });
    test('another shop\'s writes and sign-in stay prompt while a cashier changes her password 4 at once', async () => {
        const kasir = userOf('tills', 'kasir');
        const cashier = await signIn(kasir.email, kasir.password);
        const other = await session(userOf('other', 'owner'));
        // Signing in as an owner no other test signs in at the same time.
        const owner = userOf('bounds', 'owner');
        const timedSignIn = async () => {
            const startedAt = performance.now();
            await signIn(owner.email, owner.password);
            return performance.now() - startedAt;
        };
        const write = () => timedWrite(other.token);
        // The same writes with nothing of hers on the way: what this machine gives them now.
        const alone = [];
        for (let i = 0; i < 9; i += 1) alone.push(await write());
        const signInsAlone = [];
        for (let i = 0; i < 3; i += 1) signInsAlone.push(await timedSignIn());
        let changing = true;
        const changes = [];
        const changers = Array.from({ length: 4 }, async () => {
            while (changing) changes.push(await call(cashier, 'PATCH', '/users/me', { password: kasir.password }));
        });
        await pause(300);
        const writes = [];
        const signIns = [];
        const until = performance.now() + 5000;
        await Promise.all([
            (async () => {
                while (performance.now() < until) writes.push(await write());
            })(),
            (async () => {
                while (performance.now() < until) {
                    signIns.push(await timedSignIn());
                    await pause(500);
                }
            })(),
        ]);
        changing = false;
        await Promise.all(changers);
        assert.ok(changes.some((c) => c.status === 200), 'her password changes went through');
        assert.deepEqual(changes.filter((c) => c.status !== 200 && c.status !== 429).map((c) => c.text), []);
        assert.ok(medianOf(writes) < medianOf(alone) + WRITE_MARGIN_MS,
            `another shop's writes took ${medianOf(writes).toFixed(0)} ms median, ${medianOf(alone).toFixed(0)} ms alone`);
        assert.ok(medianOf(signIns) < medianOf(signInsAlone) + SIGN_IN_MARGIN_MS,
            `another shop's sign-ins took ${medianOf(signIns).toFixed(0)} ms median, ` +
            `${medianOf(signInsAlone).toFixed(0)} ms alone`);
        // She still signs in with it.
        assert.ok(await signIn(kasir.email, kasir.password));
    });

    test('a caller who may not create users is refused before any password she sends is hashed', async () => {
        // More at once than one caller's new passwords may wait: hashed first, some would be 429.
        const answers = await Promise.all(Array.from({ length: 12 }, () => call(null, 'POST', '/users', {
            email: `bukan-${randomUUID().slice(0, 8)}@uji.brindo.example.com`, password: randomUUID(),
        })));
        assert.deepEqual([...new Set(answers.map((a) => a.status))], [403], answers.map((a) => a.text).join(' | '));
    });

    test('another shop\'s writes stay prompt while the administrator creates users with passwords, 4 at once',
        async () => {
        const other = await session(userOf('other', 'owner'));
        const write = () => timedWrite(other.token);
        const alone = [];
        for (let i = 0; i < 9; i += 1) alone.push(await write());
        const newAccount = (name, password = randomUUID()) => ({
            email: `${name}-${randomUUID().slice(0, 8)}@uji.brindo.example.com`,
            password,
            role: accounts.roles.kasir,
            status: 'active',
        });
        // An administrator of its own: the server's one is used by the other tests meanwhile, and a
        // user's new passwords wait a few at a time.
        const { role } = (await server.get('/users/me?fields=role')).body.data;
        const creatorAccount = newAccount('pencipta');
        const madeCreator = await server.post('/users', { ...creatorAccount, role });
        assert.equal(madeCreator.status, 200, madeCreator.text);
        made.push(madeCreator.body.data.id);
        const creator = await session(creatorAccount);
        const createdAccounts = [];
        const create = async (body) => {
            const answer = await creator.post('/users', body);
            if (answer.status === 200) {
                const rows = [answer.body.data].flat();
                made.push(...rows.map((row) => (typeof row === 'object' ? row.id : row)));
                createdAccounts.push(...[body].flat());
            }
            return answer;
        };
        let creating = true;
        const answers = [];
        // One account at a time, and two in one request.
        const creators = Array.from({ length: 4 }, async (_, n) => {
            while (creating) {
                answers.push(await create(n % 2 ? newAccount('baru') : [newAccount('baru'), newAccount('baru')]));
            }
        });
        await pause(300);
        const writes = [];
        const until = performance.now() + 5000;
        while (performance.now() < until) writes.push(await write());
        creating = false;
        await Promise.all(creators);
        assert.deepEqual(answers.filter((a) => a.status !== 200 && a.status !== 429).map((a) => a.text), []);
        assert.ok(medianOf(writes) < medianOf(alone) + WRITE_MARGIN_MS,
            `another shop's writes took ${medianOf(writes).toFixed(0)} ms median, ${medianOf(alone).toFixed(0)} ms alone`);
        // Each signs in with her password; so does one whose password reads like a hash.
        const hashLike = newAccount('mirip', '$argon2id$v=19$m=65536,t=3,p=4$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo');
        assert.equal((await create(hashLike)).status, 200);
        for (const account of [createdAccounts[0], createdAccounts.at(-2), hashLike])
            assert.ok(await signIn(account.email, account.password), account.email);
    });

    test('reset requests naming a real e-mail are counted, and answered as for an unknown one', async () => {
        const real = userOf('defaults', 'owner').email;
        const unknown = 'tidak-terdaftar@awal.brindo.example.com';
        const one = async (email, address) => from(address, 'POST', '/auth/password/request', { email });
        // One at a time: the same answer, in about the same time (each sent again while other
        // tests' crowds fill the strangers' line, as the application does, and timed by its last send).
        const alone = (email, address) => askedAgain(() => one(email, address));
        const answers = { real: [], unknown: [] };
        for (let i = 0; i < 3; i += 1) {
            answers.real.push(await alone(real, '127.0.22.1'));
            answers.unknown.push(await alone(unknown, '127.0.22.2'));
        }
        for (const answer of [...answers.real, ...answers.unknown]) {
            assert.equal(answer.status, 204, answer.text);
            assert.equal(answer.text, '');
        }
        const median = (list) => list.map((a) => a.ms).sort((a, b) => a - b)[1];
        assert.ok(Math.abs(median(answers.real) - median(answers.unknown)) < 400,
            `real ${median(answers.real).toFixed(0)} ms, unknown ${median(answers.unknown).toFixed(0)} ms`);
        // Many at once, from one address: counted among its sign-in places, past them 429 at once;
        // those let in take their turns among the strangers', a few of one e-mail at a time, each
        // holding its turn until it is answered.
        for (const [email, address] of [[real, '127.0.22.3'], [unknown, '127.0.22.5']]) {
            // (Well past the places, so that more than those overlap on a slow machine too, and
            // within the proxy's burst of sign-ins per address.)
            const burst = await Promise.all(Array.from({ length: PER_ADDRESS + 24 }, () => one(email, address)));
            const refused = burst.filter((a) => a.status === 429);
            assert.ok(refused.length > 0, `${email}: none of ${burst.length} at once refused`);
            assert.ok(refused.every((a) => a.code === 'SIGN_INS_IN_FLIGHT'), JSON.stringify(refused[0]));
            assert.ok(burst.every((a) => a.status === 204 || a.status === 429));
            const answered = burst.filter((a) => a.status === 204).map((a) => a.ms);
            // (Other tests' crowds may fill the strangers' line meanwhile; then this address
            // gets only its fair share of it, yet some.)
            assert.ok(answered.length > 0, `${email}: none of ${burst.length} answered`);
            // More than run at once: the later waited for the earlier.
            if (answered.length > PER_EMAIL * processCount) {
                const [first, last] = [Math.min(...answered), Math.max(...answered)];
                assert.ok(last - first >= 400, `${email}: ${answered.length} answered in ${first.toFixed(0)} to ${last.toFixed(0)} ms`);
            }
            await pause(1000);
        }
    });

    test('a reset mail goes to an e-mail once a span, however often it is asked for', async () => {
        const { email } = await freshOne('sekali');
        const mailsTo = mailsFromNow();
        for (let i = 0; i < 3; i += 1) {
            const answer = await askedAgain(() => from('127.0.22.4', 'POST', '/auth/password/request', { email }));
            assert.equal(answer.status, 204, answer.text);
        }
        const deadline = Date.now() + 15_000;
        while (mailsTo(email) < 1 && Date.now() < deadline) await pause(200);
        await pause(1500); // any second mail on its way
        assert.equal(mailsTo(email), 1);
    });

    test('a flood of reset requests naming unknown e-mails holds back no one\'s mail', async () => {
        const { email } = await freshOne('banjir');
        const mailsTo = mailsFromNow();
        const { resetMailsWaiting } = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url))).instances.test;
        // From two addresses, a few at once each: a fraction of the sign-ins the server takes at
        // once (the other tests sign in meanwhile), enough to fill every process's queue many
        // times over.
        let flooding = true;
        let asked = 0;
        const flooders = [1, 2].flatMap((n) => Array.from({ length: 4 }, async () => {
            while (flooding) {
                const unknown = `tidak-ada-${randomUUID()}@uji.brindo.example.com`;
                if ((await from(`127.0.23.${n}`, 'POST', '/auth/password/request', { email: unknown })).status === 204)
                    asked += 1;
            }
        }));
        try {
            while (asked < 3 * resetMailsWaiting * processCount) await pause(50);
            let answer;
            for (let send = 1; send <= 5; send += 1) {
                answer = await from('127.0.23.9', 'POST', '/auth/password/request', { email });
                if (answer.status !== 429) break;
                await pause(1000);
            }
            assert.equal(answer.status, 204, answer.text);
            const askedAt = Date.now();
            while (mailsTo(email) < 1 && Date.now() - askedAt < 5000) await pause(100);
            assert.equal(mailsTo(email), 1, 'her mail within a few seconds, the flood still on');
        } finally {
            flooding = false;
            await Promise.all(flooders);
        }
    });

    test('a reset request naming no e-mail address is refused alike, before it takes a place or '
        + 'leaves anything behind', async () => {
        const long = `${'a'.repeat(290)}@contoh.id`;
        const texts = [long, 'bukan-email', `${'b'.repeat(64)}@${'c'.repeat(200)}.id`];
        const mailsTo = mailsFromNow();
        // More at once from one address than its sign-in places.
        const answers = await Promise.all(texts.flatMap((email) => Array.from({ length: 6 }, () =>
            from('127.0.22.5', 'POST', '/auth/password/request', { email }))));
        for (const answer of answers) {
            assert.equal(answer.status, 400, answer.text);
            assert.equal(answer.text, answers[0].text, 'the same answer for every such text');
        }
        await pause(1000);
        const names = texts.flatMap((text) => [text.slice(0, 40), emailKey(text)]);
        assert.deepEqual(await sharedKeysNaming(names), []);
        assert.equal(texts.reduce((sum, email) => sum + mailsTo(email), 0), 0);
    });
});
