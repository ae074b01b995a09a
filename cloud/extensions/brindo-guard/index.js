// The rules of the cloud server that permissions cannot state, because they need other rows:
// - a reference names a row of the caller's own tenant (a foreign or unknown id is refused the
//   same way, so a write can never tell whether another tenant's row exists);
// - the server chooses every new row's id, and a table claim names the order's own table, so
//   nothing unique is shared between tenants;
// - a cashier writes only in the branches they hold, and may not rework what is finished: a
//   completed sale can only be voided, statements, stock movements and customers stay as they
//   were stored (a create sent again still passes, since it changes nothing);
// - a server flow that fails answers with its error's status instead of 200.
// The plain rights per role are the permissions made by tools/rights.mjs.

import { isDirectusError } from '@directus/errors';

import { branchesOf, callerOf, refused } from '../../lib/tenancy.mjs';

const salePattern = /^Penjualan SO-[0-9]+$/;
const saleNote = (value) => typeof value === 'string' && salePattern.test(value);
const voidOfCompleted = (row) => (value) => row.status === 'Completed' && value === 'Void';

// What a cashier may change on a stored row; every other field must keep its stored value. The
// note and description may follow a sale's final number. Collections not listed have no limit
// beyond the permissions.
const cashierChanges = {
    // A job's stage and promised date follow the job tracking, on finished orders too.
    Orders: (row) =>
        row.status === 'Saved'
            ? 'any'
            : { status: voidOfCompleted(row), job_status: () => true, promised_at: () => true },
    Productions: (row) => ({ status: voidOfCompleted(row), note: saleNote }),
    Stocks: () => ({ note: saleNote }),
    AccountStatements: () => ({ description: saleNote }),
    ProductionMaterials: () => ({}),
    Customers: () => ({}),
    SettingGeneral: () => ({}),
    JobStatusLogs: () => ({}),
    OrderAttachments: () => ({}),
};

function asBoolean(value) {
    return value === true || value === 1 || value === '1' || value === 'true';
}

function asTime(value) {
    return typeof value === 'number' ? value : Date.parse(value);
}

// Stored and sent forms of one value differ (0/1 for booleans, numbers as text, times).
function sameValue(type, stored, sent) {
    if (stored === null || stored === undefined || sent === null || sent === undefined)
        return (stored ?? null) === (sent ?? null);
    switch (type) {
        case 'boolean':
            return asBoolean(stored) === asBoolean(sent);
        case 'integer':
        case 'bigInteger':
        case 'float':
        case 'decimal':
            return Number(stored) === Number(sent);
        case 'timestamp':
        case 'dateTime':
        case 'date':
            return asTime(stored) === asTime(sent);
        default:
            return String(stored) === String(sent);
    }
}

// The tenant and, for a branch-scoped row, the branch of a referenced row; null when unknown.
async function ownerOfRow(schema, collection, id, database) {
    const target = schema.collections[collection];
    if (!target) return null;
    const tenantField = collection === 'Subscriptions' ? target.primary : 'subscription';
    if (!target.fields[tenantField]) return null;
    const fields = target.fields.branch ? [tenantField, 'branch'] : [tenantField];
    const row = await database(collection).select(fields).where(target.primary, id).first();
    return row ? { tenant: String(row[tenantField]), branch: row.branch ?? null } : null;
}

async function checkReferences(schema, collection, payload, caller, database) {
    const held = caller.role === 'kasir' ? await branchesOf(caller, database) : null;
    for (const relation of schema.relations) {
        if (relation.collection !== collection || !relation.related_collection) continue;
        const value = payload[relation.field];
        if (value === undefined || value === null) continue;
        const primary = schema.collections[relation.related_collection]?.primary;
        // A nested object without a key is a nested create, which gets the caller's tenant.
        const id = typeof value === 'object' ? value[primary] : value;
        if (id === undefined || id === null) continue;
        const owner = await ownerOfRow(schema, relation.related_collection, id, database);
        // A cashier also stays out of the rows of branches they do not hold.
        const outside =
            held !== null &&
            owner !== null &&
            owner.branch !== null &&
            !held.has(String(owner.branch));
        if (owner === null || owner.tenant !== caller.tenant || outside)
            throw refused(`"${relation.field}" names a record this account cannot use.`);
    }
}

function checkClaimKey(collection, payload, rows) {
    if (collection !== 'Orders') return;
    const key = payload.dining_table_claim_key;
    if (key === undefined || key === null) return;
    const tables =
        rows && !('dining_table' in payload)
            ? rows.map((r) => r.dining_table)
            : [payload.dining_table];
    const foreign = (table) =>
        table === null || table === undefined || String(table) !== String(key);
    if (tables.some(foreign))
        throw refused('A table claim can only name the order\'s own dining table.');
}

async function checkBranches(schema, collection, payload, rows, caller, database) {
    if (caller.role !== 'kasir' || !schema.collections[collection].fields.branch) return;
    const held = await branchesOf(caller, database);
    const branches = rows ? rows.map((r) => r.branch) : [];
    if (!rows || 'branch' in payload) branches.push(payload.branch);
    const outside = (branch) =>
        branch === null || branch === undefined || !held.has(String(branch));
    if (branches.some(outside))
        throw refused('This account does not work in that branch.');
}

async function checkCashierCreate(collection, payload, caller, database) {
    if (caller.role !== 'kasir' || collection !== 'SettingGeneral') return;
    // The one setting a cashier's device writes: the business name, copied from the tenant.
    const tenant = await database('Subscriptions')
        .select('business_name')
        .where('id', caller.tenant)
        .first();
    if (String(payload.value ?? '').trim() !== String(tenant?.business_name ?? '').trim())
        throw refused('A cashier cannot change the settings.');
}

function checkCashierUpdate(schema, collection, payload, rows, caller) {
    const changesOf = cashierChanges[collection];
    if (caller.role !== 'kasir' || !changesOf) return;
    const fields = schema.collections[collection].fields;
    for (const row of rows) {
        const allowed = changesOf(row);
        if (allowed === 'any') continue;
        for (const [field, value] of Object.entries(payload)) {
            if (!fields[field] || sameValue(fields[field].type, row[field], value)) continue;
            if (!allowed[field]?.(value))
                throw refused(`A cashier cannot change "${field}" of this ${collection} record.`);
        }
    }
}

async function guardWrite(payload, collection, keys, { schema, accountability, database }) {
    if (!accountability || accountability.admin === true) return;
    const target = schema.collections[collection];
    if (!target || (!target.fields.subscription && collection !== 'Subscriptions')) return;
    const caller = await callerOf(accountability, database);
    if (!keys && target.primary in payload)
        throw refused('The server chooses the id of a new record.');
    const rows = keys ? await database(collection).select('*').whereIn(target.primary, keys) : null;
    await checkReferences(schema, collection, payload, caller, database);
    checkClaimKey(collection, payload, rows);
    await checkBranches(schema, collection, payload, rows, caller, database);
    if (rows) checkCashierUpdate(schema, collection, payload, rows, caller);
    else await checkCashierCreate(collection, payload, caller, database);
}

// A webhook flow hands a failed step's error back as its answer, with status 200.
function flowFailure(body) {
    const errors = Array.isArray(body) ? body : [body];
    if (errors.length === 0 || !errors.every((e) => e instanceof Error)) return null;
    const first = errors[0];
    return {
        status: isDirectusError(first) ? first.status : 500,
        errors: errors.map((e) =>
            isDirectusError(e)
                ? { message: e.message, extensions: { ...(e.extensions ?? {}), code: e.code } }
                : {
                      message: 'An unexpected error occurred.',
                      extensions: { code: 'INTERNAL_SERVER_ERROR' },
                  },
        ),
    };
}

export default ({ filter, init }) => {
    filter('items.create', async (payload, meta, context) => {
        await guardWrite(payload, meta.collection, null, context);
        return payload;
    });
    filter('items.update', async (payload, meta, context) => {
        await guardWrite(payload, meta.collection, meta.keys, context);
        return payload;
    });
    init('routes.before', ({ app }) => {
        // Replacing a file's bytes writes them to disk before any right is checked; the app
        // never does it, so only an administrator may.
        app.patch('/files/:pk', (req, _res, next) => {
            const replaces = req.is('multipart/form-data') && req.accountability?.admin !== true;
            next(replaces ? refused('Uploaded files cannot be replaced.') : undefined);
        });
        app.use('/flows/trigger', (_req, res, next) => {
            const json = res.json.bind(res);
            res.json = (body) => {
                const failure = flowFailure(body);
                if (!failure) return json(body);
                res.status(failure.status);
                return json({ errors: failure.errors });
            };
            next();
        });
    });
};
