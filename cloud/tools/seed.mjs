// Seeds a freshly started server over REST: the three roles (ids from peer.json), policies that
// confine each user to their tenant, and the demo tenant with its owner, admin and cashier.
// Passwords are generated here and written, with the ids, to the credentials file (mode 0600).
// Usage: node seed.mjs URL ADMIN_PASSWORD CREDENTIALS_FILE [--with-test-tenant]

import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

import { tenantScoped } from './collections.mjs';
import { signIn } from './rest.mjs';

const [baseUrl, adminPassword, credentialsFile, ...flags] = process.argv.slice(2);
const withTestTenant = flags.includes('--with-test-tenant');
const peer = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url)));
const api = await signIn(baseUrl, peer.adminEmail, adminPassword);

const ownTenant = { subscription: { _eq: '$CURRENT_USER.subscription' } };
const stampTenant = { subscription: '$CURRENT_USER.subscription' };

// Reads and updates see only the tenant's rows; creates get the tenant stamped and may not name
// another one; an update may not move a row to another tenant.
function tenantRules(collection, actions) {
    return actions.map((action) => ({
        collection,
        action,
        fields: ['*'],
        permissions: action === 'create' ? null : ownTenant,
        validation: action === 'create' || action === 'update' ? ownTenant : null,
        presets: action === 'create' ? stampTenant : null,
    }));
}

const business = tenantScoped.filter((c) => c !== 'Branches' && c !== 'branch_access');
const memberRules = [
    ...business.flatMap((c) => tenantRules(c, ['read', 'create', 'update'])),
    ...tenantRules('Branches', ['read']),
    ...tenantRules('branch_access', ['read']),
    ...tenantRules('directus_files', ['read', 'create', 'update']),
    {
        collection: 'Subscriptions',
        action: 'read',
        fields: ['*'],
        permissions: { id: { _eq: '$CURRENT_USER.subscription' } },
    },
    {
        collection: 'directus_users',
        action: 'read',
        fields: ['id', 'email', 'first_name', 'last_name', 'subscription', 'role', 'status'],
        permissions: { id: { _eq: '$CURRENT_USER' } },
    },
    {
        collection: 'directus_users',
        action: 'update',
        fields: ['email', 'first_name', 'last_name', 'password'],
        permissions: { id: { _eq: '$CURRENT_USER' } },
    },
];
const managerRules = [
    ...tenantRules('Branches', ['create', 'update']),
    ...tenantRules('branch_access', ['create', 'delete']),
];

async function policy(name, permissions) {
    const created = await api.post('/policies', {
        name,
        admin_access: false,
        app_access: false,
        permissions,
    });
    return created.id;
}

const memberPolicy = await policy('Brindo: data tenant', memberRules);
const managerPolicy = await policy('Brindo: cabang dan staf', managerRules);
const roleNames = { owner: 'Owner', admin: 'Admin', kasir: 'Kasir' };
for (const [key, id] of Object.entries(peer.roles)) {
    const policies = [{ policy: memberPolicy }];
    if (key !== 'kasir') policies.push({ policy: managerPolicy });
    await api.post('/roles', { id, name: roleNames[key], policies });
}

const password = () => randomBytes(12).toString('base64url');
const credentials = {
    url: baseUrl,
    admin: { email: peer.adminEmail, password: adminPassword },
    roles: peer.roles,
    tenants: {},
};
for (const [key, tenant] of Object.entries(peer.tenants)) {
    if (tenant.testOnly && !withTestTenant) continue;
    const subscription = await api.post('/items/Subscriptions', {
        business_name: tenant.businessName,
        package: tenant.package,
    });
    const branch = await api.post('/items/Branches', {
        subscription: subscription.id,
        name: tenant.branch,
        is_active: true,
    });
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
        if (role !== 'owner') {
            await api.post('/items/branch_access', {
                subscription: subscription.id,
                user: user.id,
                branch: branch.id,
            });
        }
        users[role] = { id: user.id, email, password: secret };
    }
    credentials.tenants[key] = { subscription: subscription.id, branch: branch.id, users };
}

writeFileSync(credentialsFile, JSON.stringify(credentials, null, 2) + '\n', { mode: 0o600 });
console.log(`seeded ${Object.keys(credentials.tenants).join(', ')}`);
