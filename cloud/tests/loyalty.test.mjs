// The loyalty actions: the programme's rules and versions, enrolment, ledgers and member lists,
// each confined to the caller's tenant, and repeated requests that change nothing.

import assert from 'node:assert/strict';
import { randomBytes, randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { freshTenant, loyalty } from './loyalty-peer.mjs';
import { accounts, admin, call, session, skip, uniqueText, userOf } from './peer.mjs';

const rules = { enabled: true, earn_every: 20000, redeem_value: 200, minimum_redeem: 100 };

async function configure(who, expectedVersion, extra = {}) {
    return loyalty(who, 'configure', {
        request_id: randomUUID(),
        expected_version: expectedVersion,
        ...rules,
        maximum_percent: 40,
        ...extra,
    });
}

async function customer(who, name, phone) {
    return who.create('Customers', { name, phone });
}

describe('the loyalty programme', { skip }, () => {
    let a;
    let b;
    before(async () => {
        a = await freshTenant(['owner', 'admin', 'kasir']);
        b = await freshTenant(['owner']);
    });

    test('a tenant without a programme gets null', async () => {
        const answer = await loyalty(a.owner, 'program');
        assert.equal(answer.status, 200, answer.text);
        assert.deepEqual(answer.body, { data: null });
    });

    test('configure raises the version once per request and refuses stale versions', async () => {
        const requestId = randomUUID();
        const body = { request_id: requestId, expected_version: 0, ...rules, maximum_percent: 40 };
        const first = await loyalty(a.owner, 'configure', body);
        assert.equal(first.status, 200, first.text);
        assert.equal(first.body.data.version, 1);

        // The same request again, even with other rules, answers the same and changes nothing.
        const again = await loyalty(a.owner, 'configure', { ...body, maximum_percent: 90 });
        assert.equal(again.status, 200, again.text);
        assert.deepEqual(again.body, first.body);
        const program = await loyalty(a.owner, 'program');
        assert.deepEqual(program.body.data, {
            id: first.body.data.id,
            subscription: a.tenant,
            version: 1,
            ...rules,
            maximum_percent: 40,
        });

        const stale = await configure(a.owner, 0);
        assert.equal(stale.status, 409);
        assert.equal(stale.code, 'LOYALTY_RULES_CHANGED');
        assert.ok(stale.body.errors[0].message);

        const byAdmin = await configure(a.admin, 1, { enabled: false });
        assert.equal(byAdmin.status, 200, byAdmin.text);
        assert.equal(byAdmin.body.data.version, 2);
        assert.equal(byAdmin.body.data.enabled, false);
    });

    test('changes sent at once for one version raise it once', async () => {
        const t = await freshTenant(['owner']);
        const answers = await Promise.all(
            [10, 20, 30, 40].map((percent) => configure(t.owner, 0, { maximum_percent: percent })),
        );
        const statuses = answers.map((a) => a.status).sort();
        assert.deepEqual(statuses, [200, 409, 409, 409], answers.map((a) => a.text).join('\n'));
        const program = await loyalty(t.owner, 'program');
        assert.equal(program.body.data.version, 1);
        const winner = answers.find((a) => a.status === 200);
        assert.deepEqual(program.body.data, winner.body.data);
    });

    test('only the owner and admins configure, with valid rules', async () => {
        const version = (await loyalty(a.owner, 'program')).body.data?.version ?? 0;
        const byCashier = await configure(a.kasir, version);
        assert.equal(byCashier.status, 403);
        assert.equal(byCashier.code, 'FORBIDDEN');

        const bad = [
            { earn_every: 0 },
            { redeem_value: -1 },
            { minimum_redeem: 1.5 },
            { maximum_percent: 0 },
            { maximum_percent: 101 },
            { enabled: 'true' },
            { earn_every: '20000' },
            { expected_version: -1 },
            { request_id: '' },
        ];
        for (const change of bad) {
            const answer = await configure(a.owner, version, change);
            assert.equal(answer.status, 400, JSON.stringify(change));
            assert.equal(answer.code, 'INVALID_LOYALTY_INPUT');
        }
        const after = await loyalty(a.owner, 'program');
        assert.equal(after.body.data?.version ?? 0, version);
    });

    test('another tenant never sees the programme', async () => {
        assert.deepEqual((await loyalty(b.owner, 'program')).body, { data: null });
        // Its own first programme starts at version 1, whatever the other tenant holds.
        const own = await configure(b.owner, 0, { maximum_percent: 10 });
        assert.equal(own.status, 200, own.text);
        assert.equal(own.body.data.version, 1);
        assert.equal(own.body.data.subscription, b.tenant);
        assert.equal((await loyalty(a.owner, 'program')).body.data.maximum_percent, 40);
    });

    test('no role reaches the loyalty collections through /items', async () => {
        for (const collection of [
            'LoyaltyPrograms',
            'LoyaltyAccounts',
            'LoyaltyEvents',
            'LoyaltyRequests',
        ]) {
            assert.equal((await a.owner.get(`/items/${collection}`)).status, 403, collection);
            const write = await a.owner.post(`/items/${collection}`, { subscription: a.tenant });
            assert.equal(write.status, 403, collection);
        }
    });
});

describe('loyalty members', { skip }, () => {
    let a;
    let b;
    let member;
    before(async () => {
        a = await freshTenant(['owner', 'kasir']);
        b = await freshTenant(['owner']);
    });

    test('enrolling twice with one request id makes one account', async () => {
        const id = await customer(a.kasir, 'Sari Dewi', '0812-555');
        const body = { request_id: randomUUID(), customer: id, branch: null };
        const first = await loyalty(a.kasir, 'enroll', body);
        assert.equal(first.status, 200, first.text);
        assert.deepEqual(first.body.data, {
            id: first.body.data.id,
            subscription: a.tenant,
            customer: id,
            status: 'active',
            balance: 0,
        });
        const again = await loyalty(a.kasir, 'enroll', body);
        assert.deepEqual(again.body, first.body);
        // A new request for the same customer is refused: the customer is a member already.
        const other = await loyalty(a.kasir, 'enroll', { ...body, request_id: randomUUID() });
        assert.equal(other.code, 'INVALID_LOYALTY_INPUT');

        const found = await loyalty(a.owner, 'customer', { customer: id });
        assert.deepEqual(found.body.data, first.body.data);
        const account = await loyalty(a.owner, 'account', { account: first.body.data.id });
        assert.deepEqual(account.body.data, first.body.data);
        member = { customer: id, account: first.body.data.id };
    });

    test('enrolments of one customer sent at once make one member', async () => {
        const t = await freshTenant(['owner']);
        const id = await customer(t.owner, 'Sari Serentak', '0813-777');
        const answers = await Promise.all(
            [1, 2, 3, 4].map(() =>
                loyalty(t.owner, 'enroll', { request_id: randomUUID(), customer: id }),
            ),
        );
        const enrolled = answers.filter((answer) => answer.status === 200);
        assert.equal(enrolled.length, 1, answers.map((answer) => answer.text).join('\n'));
        for (const answer of answers.filter((x) => x.status !== 200))
            assert.equal(answer.code, 'INVALID_LOYALTY_INPUT', answer.text);
        const found = await loyalty(t.owner, 'customer', { customer: id });
        assert.deepEqual(found.body.data, enrolled[0].body.data);
    });

    test('enrolment needs a live customer of the tenant with an unused phone', async () => {
        const sameAfterTrim = await customer(a.owner, 'Sari Kembar', ' 0812-555 ');
        const noPhone = await customer(a.owner, 'Tanpa Telepon', '  ');
        const removed = await a.owner.create('Customers', {
            name: 'Terhapus',
            phone: '0899',
            is_deleted: true,
        });
        const foreign = await customer(b.owner, 'Pelanggan B', '0877');
        const cases = [
            ['a second customer with the same phone', sameAfterTrim],
            ['a customer without a phone', noPhone],
            ['a deleted customer', removed],
            ['a customer of another tenant', foreign],
            ['an unknown customer', randomUUID()],
        ];
        for (const [what, id] of cases) {
            const answer = await loyalty(a.owner, 'enroll', { request_id: randomUUID(), customer: id });
            assert.equal(answer.status, 400, what);
            assert.equal(answer.code, 'INVALID_LOYALTY_INPUT', what);
        }
        const foreignBranch = await loyalty(a.owner, 'enroll', {
            request_id: randomUUID(),
            customer: await customer(a.owner, 'Cabang Asing', '0811'),
            branch: accounts.tenants.other.branch,
        });
        assert.equal(foreignBranch.code, 'INVALID_LOYALTY_INPUT');
    });

    test('a request id is the tenant\'s own', async () => {
        // Tenant B may use the same request id; it enrols B's own customer.
        const requestId = randomUUID();
        const mine = await customer(a.owner, 'Budi', '0813');
        const theirs = await customer(b.owner, 'Budi B', '0813');
        const first = await loyalty(a.owner, 'enroll', { request_id: requestId, customer: mine });
        const second = await loyalty(b.owner, 'enroll', { request_id: requestId, customer: theirs });
        assert.equal(first.status, 200, first.text);
        assert.equal(second.status, 200, second.text);
        assert.equal(second.body.data.subscription, b.tenant);
        assert.equal(second.body.data.customer, theirs);
    });

    test('another tenant cannot read the account, its ledger or the members', async () => {
        const account = await loyalty(b.owner, 'account', { account: member.account });
        assert.equal(account.status, 403);
        const ledger = await loyalty(b.owner, 'ledger', { account: member.account, limit: 100 });
        assert.equal(ledger.status, 403);
        assert.deepEqual(account.body, ledger.body);
        const found = await loyalty(b.owner, 'customer', { customer: member.customer });
        assert.deepEqual(found.body, { data: null });
        const members = await loyalty(b.owner, 'members', { search: 'Sari', limit: 50, offset: 0 });
        assert.deepEqual(members.body, { data: [] });
    });

    test('the ledger lists the newest events first, at most the limit', async () => {
        const root = await admin();
        for (let n = 1; n <= 3; n += 1) {
            const made = await root.post('/items/LoyaltyEvents', {
                subscription: a.tenant,
                account: member.account,
                sequence: n,
                kind: n === 2 ? 'redeem' : 'earn',
                points: n * 10,
                balance_after: n * 100,
                reason: n === 3 ? 'bonus' : null,
                created_at: `2026-01-0${n}T08:00:00.000Z`,
            });
            assert.equal(made.status, 200, made.text);
        }
        const all = await loyalty(a.owner, 'ledger', { account: member.account, limit: 100 });
        assert.equal(all.status, 200, all.text);
        assert.deepEqual(
            all.body.data.map((e) => [e.kind, e.points, e.balance_after, e.reason]),
            [
                ['earn', 30, 300, 'bonus'],
                ['redeem', 20, 200, null],
                ['earn', 10, 100, null],
            ],
        );
        assert.ok(all.body.data[0].created_at);
        const two = await loyalty(a.owner, 'ledger', { account: member.account, limit: 2 });
        assert.equal(two.body.data.length, 2);
        const capped = await loyalty(a.owner, 'ledger', { account: member.account, limit: 500 });
        assert.equal(capped.status, 200, capped.text);
        const zero = await loyalty(a.owner, 'ledger', { account: member.account, limit: 0 });
        assert.equal(zero.code, 'INVALID_LOYALTY_INPUT');
    });

    test('members are searched in name and phone, ignoring case, page by page', async () => {
        await loyalty(a.owner, 'enroll', {
            request_id: randomUUID(),
            customer: await customer(a.owner, 'Andi 100%', '0821-777'),
        });
        const list = async (search, limit = 50, offset = 0) =>
            (await loyalty(a.kasir, 'members', { search, limit, offset })).body.data;
        const names = (rows) => rows.map((r) => r.name);

        assert.deepEqual(names(await list('')), ['Andi 100%', 'Budi', 'Sari Dewi']);
        assert.deepEqual(names(await list('SARI')), ['Sari Dewi']);
        assert.deepEqual(names(await list('777')), ['Andi 100%']);
        // "%" is a letter here, not a wildcard.
        assert.deepEqual(names(await list('0%')), ['Andi 100%']);
        assert.deepEqual(names(await list('', 1, 1)), ['Budi']);
        assert.deepEqual((await list('sari'))[0], {
            customer: member.customer,
            name: 'Sari Dewi',
            phone: '0812-555',
            status: 'active',
            balance: 0,
        });
    });
});

describe('loyalty for a lite business', { skip }, () => {
    test('every action answers 403 LOYALTY_UNAVAILABLE', async () => {
        const owner = await session(userOf('demoLite', 'owner'));
        const bodies = {
            program: {},
            configure: { request_id: randomUUID(), expected_version: 0, ...rules, maximum_percent: 40 },
            customer: { customer: randomUUID() },
            account: { account: randomUUID() },
            ledger: { account: randomUUID(), limit: 100 },
            members: { search: '', limit: 50, offset: 0 },
            enroll: { request_id: randomUUID(), customer: randomUUID() },
        };
        for (const [action, body] of Object.entries(bodies)) {
            const answer = await loyalty(owner, action, body);
            assert.equal(answer.status, 403, action);
            assert.equal(answer.code, 'LOYALTY_UNAVAILABLE', action);
        }
    });

    test('without a signed-in user nothing is answered', async () => {
        const answer = await call(null, 'POST', '/brindo-checkout/loyalty/program', {});
        assert.equal(answer.status, 403);
    });
});
