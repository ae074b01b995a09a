// Who is calling, for the server extensions: the signed-in user, their tenant and their role.

import { readFileSync } from 'node:fs';

import { ForbiddenError } from '@directus/errors';

export const peer = JSON.parse(readFileSync(new URL('../peer.json', import.meta.url), 'utf8'));

export function refused(reason) {
    return new ForbiddenError({ reason });
}

// The app's own mapping: the owner and admin role ids, every other role is a cashier.
export function roleOf(roleId) {
    if (roleId === peer.roles.owner) return 'owner';
    if (roleId === peer.roles.admin) return 'admin';
    return 'kasir';
}

// Throws unless a user of a tenant is signed in.
export async function callerOf(accountability, database) {
    if (!accountability?.user) throw refused('Sign in first.');
    const user = await database('directus_users')
        .select('subscription', 'role')
        .where('id', accountability.user)
        .first();
    if (!user?.subscription) throw refused('This account belongs to no business.');
    return {
        id: accountability.user,
        tenant: String(user.subscription),
        role: roleOf(user.role),
    };
}

// The branches a user holds in branch_access.
export async function branchesOf(caller, database) {
    const rows = await database('branch_access')
        .select('branch')
        .where({ user: caller.id, subscription: caller.tenant });
    return new Set(rows.filter((r) => r.branch !== null).map((r) => String(r.branch)));
}

// Holds the tenant's row until the transaction ends, so that the tenant's writes that read what
// they change (a balance, a running number, whether a row exists yet) run one after another.
export function lockTenant(trx, tenant) {
    return trx('Subscriptions').where('id', tenant).forNoKeyUpdate().first('id');
}
