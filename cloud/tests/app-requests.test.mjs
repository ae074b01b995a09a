// A user of a tenant reaches only what the application sends: every other route of the server,
// and every other shape of the application's own routes, is refused before anything is read or
// written, in every spelling the router takes. The server's administrator keeps every tool.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { accounts, admin, call, session, skip, tenant, userOf } from './peer.mjs';

// One request over the realtime socket after signing in on it; answers the server's reply to it.
async function socketReply(who, message) {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`${process.env.BRINDO_TEST_CLOUD_URL.replace(/^http/, 'ws')}/websocket`);
    try {
        return await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('no answer on the socket')), 10000);
            socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: who.token })));
            socket.on('error', reject);
            socket.on('message', (data) => {
                const reply = JSON.parse(String(data));
                if (reply.type === 'auth' && reply.status === 'ok') {
                    socket.send(JSON.stringify({ ...message, uid: 's1' }));
                } else if (reply.type !== 'ping') {
                    clearTimeout(timer);
                    resolve(reply);
                }
            });
        });
    } finally {
        socket.terminate();
    }
}

const refused = (reply) => reply.status === 'error' || reply.type === 'auth';

describe('the requests of the application, and nothing else', { skip }, () => {
    const as = {};
    let root;
    let fileId;
    before(async () => {
        for (const role of ['owner', 'admin', 'kasir']) as[role] = await session(userOf('demo', role));
        root = await admin();
        const form = new FormData();
        form.append('file', new Blob(['catatan'], { type: 'text/plain' }), 'catatan.txt');
        fileId = (await call(as.owner.token, 'POST', '/files', form)).body.data.id;
    });

    const someone = randomUUID();
    const flows = accounts?.flows ?? {};
    // Directus's routes that the application never sends, and shapes of its own routes it never
    // uses: [method, path, body].
    const others = () => [
        ['POST', '/graphql', { query: '{ Customers { id } }' }],
        ['GET', '/graphql?query={Customers{id}}'],
        ['POST', '/graphql/system', { query: '{ users_me { id } }' }],
        ['POST', '/utils/export/Customers', { format: 'json', query: { limit: 1 } }],
        ['GET', '/items/Customers?export=json'],
        ['PATCH', '/items/Customers', { query: { filter: { id: { _eq: someone } } }, data: { name: 'x' } }],
        ['PATCH', '/items/Customers', { keys: [someone], data: { name: 'x' } }],
        ['PATCH', '/items/Customers', [{ id: someone, name: 'x' }]],
        ['POST', '/items/Customers/' + someone, { name: 'x' }],
        ['GET', '/versions'],
        ['POST', '/versions', { collection: 'Customers', item: someone, key: 'v1', name: 'v1' }],
        ['GET', '/revisions'],
        ['GET', '/activity'],
        ['GET', '/shares'],
        ['POST', '/shares', { collection: 'Customers', item: someone }],
        ['GET', '/presets'],
        ['POST', '/presets', { collection: 'Customers', layout: 'tabular' }],
        ['GET', '/comments'],
        ['POST', '/comments', { collection: 'Customers', item: someone, comment: 'x' }],
        ['GET', '/notifications'],
        ['GET', '/utils/random/string'],
        ['POST', '/utils/hash/generate', { string: 'x' }],
        ['POST', '/utils/sort/Customers', { item: someone, to: someone }],
        ['POST', '/utils/revert/1'],
        ['POST', '/utils/cache/clear'],
        ['GET', '/server/info'],
        ['GET', '/server/specs/oas'],
        ['GET', '/schema/snapshot'],
        ['GET', '/collections'],
        ['GET', '/fields/Customers'],
        ['GET', '/relations'],
        ['GET', '/permissions/me'],
        ['GET', '/policies/me/globals'],
        ['GET', '/roles/me'],
        ['GET', '/users'],
        ['PATCH', '/users/me/track/page', { last_page: '/x' }],
        ['GET', '/translations'],
        ['GET', '/dashboards'],
        ['GET', '/flows'],
        ['GET', '/folders'],
        ['GET', '/extensions'],
        ['GET', '/settings'],
        ['GET', '/items/Customers?search=a&fields=id'],
        ['GET', '/items/Customers?meta=total_count&fields=id'],
        ['GET', '/items/Customers?alias[n]=name&fields=n'],
        ['GET', '/items/Orders?deep[customer][_limit]=1&fields=id'],
        ['GET', '/items/Orders?aggregate[sum]=total'],
        ['GET', '/items/Customers?aggregate[count]=*&groupBy=phone&limit=-1'],
        ['GET', '/items/Customers?aggregate[count]=id&groupBy=phone&sort=phone&limit=-1'],
        ['GET', '/items/PushDevices?fields=id'],
        ['GET', '/items/LoyaltyAccounts?fields=id'],
        ['PATCH', `/files/${fileId}`, { title: 'x' }],
        ['GET', `/assets/${fileId}?key=system-small-cover`],
        ['POST', `/flows/trigger/${randomUUID()}`, {}],
        ['GET', `/flows/trigger/${flows.deviceRegister}`],
    ];

    for (const role of ['owner', 'admin', 'kasir']) {
        test(`${role}: every other route and shape is refused`, async () => {
            const spelled = (path) => [path, path.replace(/^\/([a-z])/, (_, c) => `/${c.toUpperCase()}`)];
            const passed = [];
            for (const [method, path, body] of others()) {
                for (const spelling of spelled(path)) {
                    const answer = await call(as[role].token, method, spelling, body);
                    if (![400, 403].includes(answer.status)) passed.push(`${method} ${spelling}: ${answer.status}`);
                }
            }
            assert.deepEqual(passed, []);
        });
    }

    test('the application\'s own requests pass', async () => {
        const filter = encodeURIComponent(JSON.stringify({ _and: [{ subscription: { _eq: tenant('demo').subscription } }] }));
        for (const role of ['owner', 'admin', 'kasir']) {
            const requests = [
                ['GET', '/users/me?fields=id,email,first_name,last_name,subscription,role'],
                ['GET', `/items/Customers?filter=${filter}&fields=id,name&sort=name&limit=1&offset=0`],
                ['GET', `/items/Items?filter=${filter}&aggregate[count]=id&groupBy=stock_enabled&limit=-1`],
                ['GET', `/items/Subscriptions/${tenant('demo').subscription}?fields=business_name,package,has_cloud_migration`],
                ['GET', `/files?filter[filename_download][_starts_with]=catatan&sort=-uploaded_on&limit=1&fields=id`],
                ['GET', `/assets/${fileId}`],
                ['POST', `/flows/trigger/${flows.jobs}`, { action: 'read', input: { kind: 'jobs-cloud', offset: 0 } }],
            ];
            for (const [method, path, body] of requests) {
                const answer = await call(as[role].token, method, path, body);
                assert.equal(answer.status, 200, `${role} ${method} ${path}: ${answer.text}`);
            }
        }
    });

    test('a filter names only rows the caller may read, through every relation', async () => {
        // A cashier may read her own account only: the owner's address is not hers to test.
        const guess = (email) => as.kasir.get(`/files?filter[id][_eq]=${fileId}&filter[uploaded_by][email][_eq]=${email}&fields=id`);
        const right = await guess(userOf('demo', 'owner').email);
        const wrong = await guess('tidak-ada@contoh.example.com');
        assert.equal(right.status, 403, right.text);
        assert.deepEqual(wrong.body, right.body);
        const sorted = await as.kasir.get('/files?sort=uploaded_by.email&fields=id');
        assert.equal(sorted.status, 403, sorted.text);
    });

    test('the realtime socket takes the application\'s subscription and nothing else', async () => {
        const mine = { subscription: { _eq: tenant('demo').subscription } };
        const orders = await socketReply(as.kasir, { type: 'subscribe', collection: 'Orders', query: { filter: mine, fields: ['id'], limit: 1 } });
        assert.equal(orders.event, 'init', JSON.stringify(orders));
        const email = (value) => ({ file: { uploaded_by: { email: { _eq: value } } } });
        const cases = [
            { type: 'items', collection: 'Customers', action: 'read', query: { limit: 1 } },
            { type: 'subscribe', collection: 'PushDevices', query: { fields: ['id'], limit: 1 } },
            { type: 'subscribe', collection: 'Orders', query: { filter: mine, fields: ['id'], search: 'a' } },
            { type: 'subscribe', collection: 'OrderAttachments', query: { filter: email(userOf('demo', 'owner').email), fields: ['id'] } },
            { type: 'subscribe', collection: 'OrderAttachments', query: { filter: email('tidak-ada@contoh.example.com'), fields: ['id'] } },
        ];
        for (const message of cases) {
            const reply = await socketReply(as.kasir, message);
            assert.ok(refused(reply), `${JSON.stringify(message)}: ${JSON.stringify(reply)}`);
        }
    });

    test('a subscription hears of its own tenant\'s removals only', async () => {
        const { default: WebSocket } = await import('ws');
        const socket = new WebSocket(`${process.env.BRINDO_TEST_CLOUD_URL.replace(/^http/, 'ws')}/websocket`);
        const heard = [];
        const removed = (id) => heard.some((m) => m.event === 'delete' && JSON.stringify(m.data).includes(id));
        try {
            await new Promise((resolve, reject) => {
                socket.on('error', reject);
                socket.on('open', () => socket.send(JSON.stringify({ type: 'auth', access_token: as.owner.token })));
                socket.on('message', (data) => {
                    const message = JSON.parse(String(data));
                    if (message.type === 'auth' && message.status === 'ok') {
                        const query = { filter: { subscription: { _eq: tenant('demo').subscription } }, fields: ['id'], limit: 1 };
                        socket.send(JSON.stringify({ type: 'subscribe', collection: 'Orders', uid: 'Orders', query }));
                    } else if (message.type === 'subscription') {
                        heard.push(message);
                        if (message.event === 'init') resolve();
                    }
                });
            });
            const other = await session(userOf('other', 'owner'));
            const theirs = await other.create('Orders', { status: 'Saved', branch: tenant('other').branch });
            assert.equal((await other.delete(`/items/Orders/${theirs}`)).status, 204);
            const mine = await as.owner.create('Orders', { status: 'Saved', branch: tenant('demo').branch });
            assert.equal((await as.owner.delete(`/items/Orders/${mine}`)).status, 204);
            const started = Date.now();
            while (!removed(mine) && Date.now() - started < 10000) await new Promise((r) => setTimeout(r, 50));
            assert.ok(removed(mine), JSON.stringify(heard));
            assert.equal(removed(theirs), false, JSON.stringify(heard));
        } finally {
            socket.terminate();
        }
    });

    test('the server\'s administrator keeps every tool', async () => {
        const requests = [
            ['GET', '/server/info'],
            ['POST', '/graphql', { query: '{ Customers(limit: 1) { id } }' }],
            ['GET', '/utils/random/string'],
            ['GET', '/items/Customers?search=a&fields=id&limit=1'],
            ['PATCH', '/items/Customers', { query: { filter: { id: { _eq: someone } } }, data: { name: 'x' } }],
        ];
        for (const [method, path, body] of requests) {
            const answer = await call(root.token, method, path, body);
            assert.equal(answer.status, 200, `${method} ${path}: ${answer.text}`);
        }
    });
});
