// Seeds a freshly started server over REST: the three roles (ids from peer.json) with their
// rights (rights.mjs), the server flows (ids from peer.json), the project settings, and the
// tenants with their branches and accounts, among them the Lite and Pro demo tenants (the Pro one
// with a sample shop, demo-shop.mjs).
// Passwords are generated here and written, with the ids, to the credentials file (mode 0600).
// Usage: ADMIN_EMAIL=.. ADMIN_PASSWORD=.. node seed.mjs URL CREDENTIALS_FILE [--with-test-tenant]
// The password comes through the environment: a command line is visible to every user.

import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

import { permissionsFor } from '../schema/rights.mjs';
import { seedDemoShop } from './demo-shop.mjs';
import { signIn } from './rest.mjs';

const [baseUrl, credentialsFile, ...flags] = process.argv.slice(2);
const withTestTenant = flags.includes('--with-test-tenant');
const peer = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url)));
const adminEmail = process.env.ADMIN_EMAIL;
const adminPassword = process.env.ADMIN_PASSWORD;
const storage = (process.env.STORAGE_LOCATIONS ?? 'local').split(',')[0].trim();
const api = await signIn(baseUrl, adminEmail, adminPassword);

// Wrong passwords never suspend an account: the per-IP rate limiter slows guessing instead, so
// nobody can lock a user out from outside.
await api.patch('/settings', { auth_login_attempts: null });

const roleNames = { owner: 'Owner', admin: 'Admin', kasir: 'Kasir' };
for (const [key, id] of Object.entries(peer.roles)) {
    const policy = await api.post('/policies', {
        name: `Brindo: ${roleNames[key]}`,
        admin_access: false,
        app_access: false,
        permissions: permissionsFor(key, { storage }),
    });
    await api.post('/roles', { id, name: roleNames[key], policies: [{ policy: policy.id }] });
}

// Each flow runs one step of the brindo-account operation (extensions/brindo-flows). Runs are
// not logged: a log would keep the invited user's password.
const flowActions = {
    staffList: { action: 'staff-list', method: 'GET' },
    staffInvite: { action: 'staff-invite', method: 'POST' },
    deviceRegister: { action: 'device-register', method: 'POST' },
    deviceUnregister: { action: 'device-unregister', method: 'POST' },
    jobs: { action: 'jobs', method: 'POST' },
    migrationComplete: { action: 'migration-complete', method: 'POST' },
};
for (const [key, id] of Object.entries(peer.flows)) {
    const { action, method } = flowActions[key];
    await api.post('/flows', {
        id,
        name: `Brindo: ${action}`,
        status: 'active',
        trigger: 'webhook',
        accountability: null,
        options: { method, async: false, return: '$last', cacheEnabled: false },
    });
    const step = await api.post('/operations', {
        flow: id,
        key: 'run',
        type: 'brindo-account',
        position_x: 19,
        position_y: 1,
        options: { action },
    });
    await api.patch(`/flows/${id}`, { operation: step.id });
}

const password = () => randomBytes(12).toString('base64url');
const credentials = {
    setupVersion: peer.setupVersion,
    url: baseUrl,
    admin: { email: adminEmail, password: adminPassword },
    roles: peer.roles,
    flows: peer.flows,
    tenants: {},
    demo: {},
};
for (const [key, tenant] of Object.entries(peer.tenants)) {
    if (tenant.testOnly && !withTestTenant) continue;
    const subscription = await api.post('/items/Subscriptions', {
        business_name: tenant.businessName,
        package: tenant.package,
        has_cloud_migration: Boolean(tenant.hasCloudMigration),
    });
    const branches = [];
    for (const name of tenant.branches) {
        const branch = await api.post('/items/Branches', {
            subscription: subscription.id,
            name,
            is_active: true,
        });
        branches.push(branch.id);
    }
    const users = {};
    for (const [role, email] of Object.entries(tenant.users)) {
        const secret = password();
        const user = await api.post('/users', {
            email,
            password: secret,
            first_name: roleNames[role],
            last_name: tenant.businessName,
            role: peer.roles[role],
            subscription: subscription.id,
            status: 'active',
        });
        // Staff work in the first branch; the owner holds every branch without assignments.
        if (role !== 'owner' && branches.length > 0) {
            await api.post('/items/branch_access', {
                subscription: subscription.id,
                user: user.id,
                branch: branches[0],
            });
        }
        users[role] = { id: user.id, email, password: secret };
    }
    credentials.tenants[key] = {
        subscription: subscription.id,
        branch: branches[0] ?? null,
        branches,
        users,
    };
    if (tenant.demo) credentials.demo[tenant.demo] = users.owner;
    // The Pro demo is a shop its cashier can sell in at once; the tests that write into such a
    // shop get a twin of their own, so the demo's own data stays as a visitor finds it.
    if (tenant.demo === 'pro' || tenant.sampleShop) await seedDemoShop(api, subscription.id, branches);
}

// Test servers carry a little published help content, and one category and one article left in
// draft that no client may show.
if (withTestTenant) {
    const categories = {};
    for (const c of [
        { slug: 'awal', title: 'Awal Cloud', icon: 'rocket_launch', sort: 1, status: 'published' },
        { slug: 'kas', title: 'Kas Cloud', icon: 'unknown_icon', description: 'Arus kas', sort: 2, status: 'published' },
        { slug: 'rahasia', title: 'Draf Kategori', sort: 3, status: 'draft' },
    ]) {
        categories[c.slug] = (await api.post('/items/help_categories', c)).id;
    }
    for (const a of [
        { slug: 'sambut', title: 'Selamat datang di cloud', summary: 'Ringkas', body: '## Halo', keywords: ['cloud', 'awal'], sort: 1, status: 'published', category: categories.awal },
        { slug: 'kas-harian', title: 'Kas harian', keywords: [], sort: 2, status: 'published', category: categories.kas },
        { slug: 'draf', title: 'Artikel draf', sort: 3, status: 'draft', category: categories.awal },
    ]) {
        await api.post('/items/help_articles', a);
    }
}

writeFileSync(credentialsFile, JSON.stringify(credentials, null, 2) + '\n', { mode: 0o600 });
console.log(`seeded ${Object.keys(credentials.tenants).join(', ')}`);
