// Shared set-up of the server rule tests: the test server of ./scripts/test and its accounts.
// Run: BRINDO_TEST_CLOUD_URL=.. BRINDO_TEST_CLOUD_CREDENTIALS=.. node --test cloud/tests/

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { randomUUID } from 'node:crypto';

export const baseUrl = process.env.BRINDO_TEST_CLOUD_URL ?? '';
const credentialsFile = process.env.BRINDO_TEST_CLOUD_CREDENTIALS ?? '';
// node:test skips a test whose "skip" option is a text.
export const skip = baseUrl && credentialsFile ? false : 'the test cloud server is not running';
export const accounts = skip ? null : JSON.parse(readFileSync(credentialsFile, 'utf8'));

// How many processes the test server runs (one on SQLite, several on PostgreSQL).
export const processCount = (() => {
    try {
        return Number(readFileSync(join(dirname(credentialsFile), 'processes'), 'utf8')) || 1;
    } catch {
        return 1;
    }
})();

// One HTTP call; answers {status, body} and never throws for a status. A call still unanswered
// after `timeoutMs` fails the test instead of holding it. The tests run side by side from one
// address, near its rate limit: a call the limiter answers 429 "REQUESTS_EXCEEDED" is sent again
// after the wait its Retry-After asks, as the application does (the limit's own test sends its
// burst otherwise, sign-in.test.mjs).
export async function call(token, method, path, body, headers = {}, { timeoutMs = 120000 } = {}) {
    const init = { method, headers: { ...headers }, signal: AbortSignal.timeout(timeoutMs) };
    if (token) init.headers.Authorization = `Bearer ${token}`;
    if (body instanceof FormData) {
        init.body = body;
    } else if (body !== undefined) {
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(body);
    }
    for (let send = 1; ; send += 1) {
        const response = await fetch(baseUrl + path, init);
        const text = await response.text();
        let parsed = text;
        try {
            parsed = text ? JSON.parse(text) : null;
        } catch {
            // raw bytes of an asset
        }
        const limited = response.status === 429 && parsed?.errors?.[0]?.extensions?.code === 'REQUESTS_EXCEEDED';
        if (!limited || send === 5)
            return { status: response.status, body: parsed, text, headers: response.headers };
        const wait = Number(response.headers.get('retry-after')) || 1;
        await new Promise((resolve) => setTimeout(resolve, wait * 1000));
    }
}

// Signs in as the application does: a sign-in answered 429 (the address's or the server's
// sign-ins are busy) is sent again after the wait its Retry-After asks, for up to 30 s.
export async function signIn(email, password) {
    const givingUpAt = Date.now() + 30_000;
    let answer;
    for (;;) {
        answer = await call(null, 'POST', '/auth/login', { email, password });
        const wait = (Number(answer.headers.get('retry-after')) || 1) * 1000;
        if (answer.status !== 429 || Date.now() + wait > givingUpAt) break;
        await new Promise((resolve) => setTimeout(resolve, wait));
    }
    if (answer.status !== 200)
        throw new Error(`sign-in of ${email}: ${answer.status} ${answer.text}`);
    return answer.body.data.access_token;
}

// A signed-in user with short helpers; "user" is its entry in the credentials file.
export async function session(user) {
    return helpersOf(await signIn(user.email, user.password), user);
}

// The same helpers for a caller who has not signed in.
export const anonymous = () => helpersOf(null, null);

function helpersOf(token, user) {
    const as = (method) => (path, body) => call(token, method, path, body);
    return {
        token,
        user,
        get: as('GET'),
        post: as('POST'),
        patch: as('PATCH'),
        delete: as('DELETE'),
        // Creates one row and answers its id; fails the test when refused.
        async create(collection, row) {
            const answer = await call(token, 'POST', `/items/${collection}`, row);
            if (answer.status !== 200)
                throw new Error(`create ${collection}: ${answer.status} ${answer.text}`);
            return answer.body.data.id;
        },
    };
}

// Waits until check() answers true, asking every `everyMs`, for at most `ms`.
export async function until(check, what, ms = 30000, everyMs = 50) {
    const deadline = Date.now() + ms;
    while (!(await check())) {
        if (Date.now() > deadline) throw new Error(`still not ${what}`);
        await new Promise((resolve) => setTimeout(resolve, everyMs));
    }
}

// The promise's outcome, or a failure once `ms` have passed without one.
export function within(promise, ms = 30000) {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('no answer in time')), ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export const tenant = (name) => accounts.tenants[name];
export const userOf = (tenantName, role) => tenant(tenantName).users[role];
export const uniqueText = (prefix) => `${prefix}-${randomUUID().slice(0, 8)}`;

// The admin account, for checks that look behind the members' rights.
export const admin = () => session(accounts.admin);

// One message over the realtime socket after signing in on it; answers {status, text}: 200 when
// the server carried it out, 403 when it refused it.
export async function overSocket(who, message) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/websocket`);
    try {
        return await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no answer on the socket')), 10000);
            const done = (reply) => {
                clearTimeout(timer);
                resolve({ status: reply.status === 'ok' ? 200 : 403, text: JSON.stringify(reply) });
            };
            socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: who.token })));
            socket.on('error', reject);
            socket.on('message', (data) => {
                const reply = JSON.parse(String(data));
                if (reply.type === 'auth' && reply.status === 'ok')
                    socket.send(JSON.stringify({ ...message, uid: 'w1' }));
                else if (reply.type === 'auth' || reply.status === 'error' || reply.uid === 'w1') done(reply);
            });
        });
    } finally {
        socket.terminate();
    }
}

// One GraphQL operation over the server's GraphQL socket; answers {status, text}: 200 when it ran
// without errors, 403 when the operation was refused or the socket not opened (a server without
// it leaves the upgrade unanswered).
export async function graphqlOverSocket(who, query, variables) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${baseUrl.replace(/^http/, 'ws')}/graphql`, 'graphql-transport-ws', {
        handshakeTimeout: 3000,
    });
    try {
        return await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no answer on the socket')), 10000);
            const done = (status, text) => {
                clearTimeout(timer);
                resolve({ status, text });
            };
            socket.on('unexpected-response', (_request, response) => done(403, `HTTP ${response.statusCode}`));
            socket.on('error', (error) => done(403, error.message));
            socket.on('close', (code) => done(403, `closed ${code}`));
            socket.on('open', () =>
                socket.send(JSON.stringify({ type: 'connection_init', payload: { access_token: who.token } })));
            socket.on('message', (data) => {
                const reply = JSON.parse(String(data));
                if (reply.type === 'connection_ack')
                    socket.send(JSON.stringify({ id: '1', type: 'subscribe', payload: { query, variables } }));
                else if (reply.type === 'next')
                    done(reply.payload?.errors?.length ? 403 : 200, JSON.stringify(reply));
                else if (reply.type === 'error') done(403, JSON.stringify(reply));
            });
        });
    } finally {
        socket.terminate();
    }
}
