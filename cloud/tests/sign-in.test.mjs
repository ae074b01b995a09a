// Wrong passwords never lock an account (anyone could lock anyone out); guessing is slowed by
// the per-address rate limiter instead, whose address no header can change. Password checks are
// bounded apart: a flood of wrong sign-ins, from one address or many, is refused past its
// address's and e-mail's bounds without a check, and another shop's owner signs in meanwhile.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { accounts, admin, baseUrl, signIn, skip, userOf } from './peer.mjs';

// One request from a chosen loopback address, so that these tests have a limit of their own.
function from(address, method, path, body, headers = {}, agent = undefined) {
    return new Promise((resolve, reject) => {
        const text = body === undefined ? undefined : JSON.stringify(body);
        const request = http.request(
            new URL(path, baseUrl),
            {
                method,
                agent,
                localAddress: address,
                headers: { ...headers, ...(text ? { 'Content-Type': 'application/json' } : {}) },
            },
            (response) => {
                response.resume();
                response.on('end', () => resolve(response));
            },
        );
        request.on('error', reject);
        request.end(text);
    });
}

// A sign-in from the address given, on a connection of its own; answers its status, or 0 when
// the connection failed.
const signInFrom = (address, email, password) =>
    from(address, 'POST', '/auth/login', { email, password }, { Connection: 'close' }).then(
        (answer) => answer.statusCode,
        () => 0,
    );

// A sign-in from the address given as the application sends it: one answered 429 is sent again
// after the Retry-After asked, a few times; answers the last status.
async function appSignInFrom(address, email, password) {
    let status;
    for (let send = 1; send <= 5; send += 1) {
        const answer = await from(address, 'POST', '/auth/login', { email, password }, { Connection: 'close' })
            .catch(() => ({ statusCode: 0, headers: {} }));
        status = answer.statusCode;
        if (status !== 429) break;
        await new Promise((resolve) => setTimeout(resolve, 1000 * (Number(answer.headers['retry-after']) || 1)));
    }
    return status;
}

// A deadline far beyond what a sign-in takes, however busy the machine (one takes well under a
// second, a few seconds when sent again after a 429); one held behind a flood's password checks
// took minutes.
const SIGN_IN_DEADLINE_MS = 30_000;
const withinDeadline = (promise) => Promise.race([
    promise,
    new Promise((resolve) => setTimeout(() => resolve('no answer in time'), SIGN_IN_DEADLINE_MS)),
]);

describe('sign-in', { skip }, () => {
    test('thirty wrong passwords do not lock the right one out', async () => {
        const user = userOf('demo', 'admin');
        const wrong = { email: user.email, password: 'salah-sekali' };
        const answers = await Promise.all(
            Array.from({ length: 30 }, () => from('127.0.0.2', 'POST', '/auth/login', wrong)),
        );
        for (const answer of answers) assert.ok([401, 429].includes(answer.statusCode));
        assert.ok(await signIn(user.email, user.password));
        const record = await (await admin()).get(`/users/${user.id}?fields=status`);
        assert.equal(record.body.data.status, 'active');
    });

    test('a burst beyond the limit gets 429, whatever address a header claims', async () => {
        // Kept-alive connections, so that a busy machine still sends past the limit in time.
        const agent = new http.Agent({ keepAlive: true, maxSockets: 64 });
        const burst = (n) =>
            Promise.all(
                Array.from({ length: n }, (_, i) =>
                    from('127.0.0.3', 'GET', '/server/ping', undefined, {
                        'X-Forwarded-For': `10.0.${i >> 8}.${i & 255}`,
                    }, agent),
                ),
            );
        let limited = [];
        for (let round = 0; round < 5 && limited.length === 0; ++round)
            limited = (await burst(500)).filter((a) => a.statusCode === 429);
        agent.destroy();
        assert.ok(limited.length > 0, 'no answer was 429');
        assert.ok(Number(limited[0].headers['retry-after']) >= 0);
        // Other addresses are not held back.
        assert.equal((await from('127.0.0.4', 'GET', '/server/ping')).statusCode, 200);
    });

    describe('a flood of wrong sign-ins', () => {
        // Accounts of their own, so that the flood holds no place of another test's users.
        const flooded = Array.from({ length: 10 }, (_, i) => ({
            email: `banjir-${i}-${randomUUID().slice(0, 8)}@uji.brindo.example.com`,
            password: randomUUID(),
        }));
        let server;
        before(async () => {
            server = await admin();
            for (const account of flooded) {
                const made = await server.post('/users', {
                    ...account, role: accounts.roles.kasir, status: 'active',
                });
                assert.equal(made.status, 200, made.text);
                account.id = made.body.data.id;
            }
        });
        after(async () => {
            for (const { id } of flooded) if (id) await server.delete(`/users/${id}`);
        });

        // 2,000 wrong sign-ins at once from the addresses given, over the accounts given; answers
        // {first, all}: `first` settles with the first answer, `all` with every status.
        function flood(addresses, targets) {
            let heard;
            const first = new Promise((resolve) => {
                heard = resolve;
            });
            const all = Promise.all(Array.from({ length: 2000 }, (_, i) =>
                signInFrom(addresses[i % addresses.length], targets[i % targets.length].email, 'salah-sekali')
                    .then((status) => (heard(status), status))));
            return { first, all };
        }
        const range = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}.${i + 1}`);
        // Each was refused (429) or checked and refused (401), most of them at once.
        function assertMostlyRefused(statuses) {
            const count = (status) => statuses.filter((s) => s === status).length;
            assert.equal(count(401) + count(429), statuses.length, `${statuses.find((s) => s !== 401 && s !== 429)}`);
            assert.ok(count(429) >= statuses.length / 2, `only ${count(429)} answered 429 at once`);
        }

        for (const [what, addresses] of [['one address', ['127.0.3.1']], ['fifty addresses', range('127.0.2', 50)]]) {
            test(`two thousand at once from ${what}: another shop's owner signs in meanwhile`, async () => {
                const owner = userOf('other', 'owner');
                await signIn(owner.email, owner.password); // her till signed in before
                const { first, all } = flood(addresses, flooded);
                await first;
                assert.equal(await withinDeadline(appSignInFrom('127.0.0.1', owner.email, owner.password)), 200);
                // Past the bounds most were refused at once, without a check: a flood of ten
                // accounts holds at most their e-mails' places at a time.
                assertMostlyRefused(await all);
            });
        }

        test('strangers flooding an e-mail lock out neither its owner nor, afterwards, anyone', async () => {
            const [target] = flooded;
            assert.equal(await appSignInFrom('127.0.4.1', target.email, target.password), 200);
            const { first, all } = flood(range('127.0.5', 50), [target]);
            await first;
            // From where she signed in before: her own room, whatever strangers hold.
            assert.equal(await withinDeadline(appSignInFrom('127.0.4.1', target.email, target.password)), 200);
            assertMostlyRefused(await all);
            // Nothing is held against the account once the flood has passed: a new address signs
            // in too.
            assert.equal(await appSignInFrom('127.0.4.2', target.email, target.password), 200);
        });
    });
});

