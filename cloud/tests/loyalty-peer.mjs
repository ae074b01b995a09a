// Shared set-up of the loyalty tests: a tenant of their own and the loyalty actions.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';

import { accounts, admin, call, session, uniqueText } from './peer.mjs';

// A new tenant of its own, so that every run starts without a programme or members.
export async function freshTenant(roles = ['owner', 'kasir']) {
    const root = await admin();
    const made = await root.post('/items/Subscriptions', {
        business_name: uniqueText('Toko Loyalty'),
        package: 'Pro',
    });
    assert.equal(made.status, 200, made.text);
    const tenant = made.body.data.id;
    const users = {};
    for (const role of roles) {
        const user = {
            email: `${uniqueText(role)}@loyalty.brindo.example.com`,
            password: randomBytes(12).toString('base64url'),
        };
        const created = await root.post('/users', {
            ...user,
            role: accounts.roles[role],
            subscription: tenant,
            status: 'active',
        });
        assert.equal(created.status, 200, created.text);
        users[role] = await session(user);
    }
    return { tenant, ...users };
}

// Posts one loyalty action; answers {status, body, code}.
export async function loyalty(who, action, body = {}) {
    const answer = await call(who.token, 'POST', `/brindo-checkout/loyalty/${action}`, body);
    return { ...answer, code: answer.body?.errors?.[0]?.extensions?.code ?? null };
}

