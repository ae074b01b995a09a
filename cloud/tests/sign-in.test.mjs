// Wrong passwords never lock an account (anyone could lock anyone out); guessing is slowed by
// the per-address rate limiter instead, whose address no header can change.

import assert from 'node:assert/strict';
import http from 'node:http';
import { describe, test } from 'node:test';

import { admin, baseUrl, signIn, skip, userOf } from './peer.mjs';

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
});
