// What the guard's checks read again for every row of one transaction (a checkout writes a whole
// sale in one): the caller, the branches they hold, the owners of referenced rows and the orders
// a statement names. Kept per transaction and dropped when the transaction writes what they were
// read from, so a row is judged on the same facts as a lone write would be. A writer that has
// read or written such a fact itself, in the same transaction (the checkout: its read-ahead, the
// rows it inserts), hands it over instead of having it read again.

import { isUuid } from './engine.mjs';
import { branchesOf as readBranches, callerOf as readCaller } from './tenancy.mjs';

const facts = new WeakMap(); // transaction -> { callers, branches, owners, orders }
let usersChanged = 0; // a write to users makes every kept caller stale

export function usersWritten() {
    usersChanged += 1;
}

function factsOf(database) {
    if (!database?.isTransaction) return null;
    let kept = facts.get(database);
    if (!kept || kept.users !== usersChanged) {
        kept = {
            users: usersChanged,
            callers: new Map(),
            branches: new Map(),
            owners: new Map(),
            orders: new Map(),
        };
        facts.set(database, kept);
    }
    return kept;
}

async function remembered(map, key, read) {
    if (!map) return read();
    if (!map.has(key)) {
        const pending = read();
        map.set(key, pending);
        // A failed or empty read is not kept.
        pending.then(
            (value) => value === null && map.get(key) === pending && map.delete(key),
            () => map.get(key) === pending && map.delete(key),
        );
    }
    return map.get(key);
}

export const callerOf = (accountability, database) =>
    remembered(factsOf(database)?.callers, String(accountability?.user), () =>
        readCaller(accountability, database),
    );

export const branchesOf = (caller, database) =>
    remembered(factsOf(database)?.branches, `${caller.id}\u0000${caller.tenant}`, () =>
        readBranches(caller, database),
    );

const ownerKey = (collection, id) => `${collection}\u0000${id}`;

// The tenant and, for a branch-scoped row, the branch of a referenced row; null when unknown.
export function ownerOfRow(schema, collection, id, database) {
    return remembered(factsOf(database)?.owners, ownerKey(collection, id), () =>
        readOwnerOfRow(schema, collection, id, database),
    );
}

async function readOwnerOfRow(schema, collection, id, database) {
    const target = schema.collections[collection];
    if (!target) return null;
    const tenantField = collection === 'Subscriptions' ? target.primary : 'subscription';
    if (!target.fields[tenantField]) return null;
    if (target.fields[target.primary]?.type === 'uuid' && !isUuid(String(id))) return null;
    const fields = target.fields.branch ? [tenantField, 'branch'] : [tenantField];
    const row = await database(collection).select(fields).where(target.primary, id).first();
    return row ? { tenant: String(row[tenantField]), branch: row.branch ?? null } : null;
}

// The order of the caller's tenant a statement names by `key` (its cloud id, in any letter
// case, or the device's id), as { id, branch }; null when none.
export function orderOfTenant(tenant, key, database, read) {
    return remembered(factsOf(database)?.orders, `${tenant}\u0000${key}`, read);
}

// Writes of this transaction that change what was kept.
export function forgetWritten(collection, keys, database) {
    const kept = factsOf(database);
    if (!kept) return;
    if (collection === 'branch_access') kept.branches.clear();
    // A stored order may change its device id or branch.
    if (collection === 'Orders' && keys) kept.orders.clear();
    // A stored row may change tenant or branch; a new row changes no kept owner.
    if (keys) {
        for (const key of keys) kept.owners.delete(ownerKey(collection, key));
    }
}

// What a writer read or wrote itself in the transaction, handed over as if the checks had read
// it: the caller (as tenancy.callerOf answers), the owner of a row (as ownerOfRow answers, read
// from the row's stored tenant and branch) and the order a key names.
export function knowCaller(database, accountability, caller) {
    factsOf(database)?.callers.set(String(accountability?.user), Promise.resolve(caller));
}

export function knowOwner(database, collection, id, owner) {
    factsOf(database)?.owners.set(ownerKey(collection, id), Promise.resolve(owner));
}

export function knowOrder(database, tenant, key, order) {
    factsOf(database)?.orders.set(`${tenant}\u0000${key}`, Promise.resolve(order));
}
