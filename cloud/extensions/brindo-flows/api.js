// The one step of the app's server flows, chosen by the flow's "action" option:
// - staff-list (owner, admin): {"data": {"staff": [{id, first_name, last_name, email, role}]}}
// - staff-invite (owner): {name, email, password, role} -> {"data": {"user_id": id}}; the new
//   user belongs to the caller's tenant and is an admin or a cashier, whatever else is sent
// - device-register (any user): the caller's own push registration of one installation, one row
//   per tenant, installation and user, so every user of a shared till holds her own; at most
//   MAX_INSTALLATIONS per user, a token of at most MAX_TOKEN characters (400 past either)
// - device-unregister (any user): removes the caller's own registration again, no other
// - jobs (any user): {"action": "read", "input": {"kind": "jobs-cloud", "offset": n}} ->
//   {"ok": true, "data": {total, statuses, logs, attachments}}: every job status, and 50 job logs
//   and 50 order photos from the offset on; total is the larger of the two counts. A request it
//   does not know answers {"ok": false, "error": {"message": ..}}
//   "job-change", "job-cloud-migrate" and "attachment-save" write the device's job data, keyed
//   by the device's ids ("local_id"), so a repeated request creates nothing new. The writes run
//   under the caller's own rights; a row that cannot be applied (its order or stage is not in
//   the cloud, or the caller may not write it) comes back under "conflicts". "job-change" sets
//   the order's stage; its log comes with the upload that follows it, with the device's time.
// - migration-complete (owner): marks the caller's own tenant as moved to the cloud ->
//   {"data": {"has_cloud_migration": true}}
// The tenant always comes from the signed-in user, never from the request. A refusal throws;
// the guard extension turns it into the answer's status.

import { InvalidPayloadError } from '@directus/errors';

import { isUuid } from '../../lib/engine.mjs';
import { hashAhead } from '../../lib/password-hashes.mjs';
import { inTenantTurn } from '../../lib/tenant-turns.mjs';
import { callerOf, lockTenant, peer, refused } from '../../lib/tenancy.mjs';

const invalid = (reason) => new InvalidPayloadError({ reason });

// A short text field of the request: absent or null gives null.
function textOf(body, key, maxLength = 255) {
    const value = body[key];
    if (value === undefined || value === null) return null;
    if (typeof value !== 'string' && typeof value !== 'number')
        throw invalid(`"${key}" must be text.`);
    const text = String(value).trim();
    if (text.length > maxLength) throw invalid(`"${key}" is longer than ${maxLength} characters.`);
    return text;
}

async function staffList(caller, { database }) {
    if (caller.role === 'kasir') throw refused('Only the owner and admins see the staff.');
    const staff = await database('directus_users')
        .select('id', 'first_name', 'last_name', 'email', 'role')
        .where('subscription', caller.tenant)
        .orderBy([{ column: 'first_name' }, { column: 'email' }]);
    return { data: { staff } };
}

// A malformed address and one that is taken get the same answer.
const unusableEmail = 'This e-mail address cannot be used.';

async function staffInvite(caller, body, { database, getSchema, services }) {
    if (caller.role !== 'owner') throw refused('Only the owner invites staff.');
    const name = textOf(body, 'name', 50);
    const email = textOf(body, 'email');
    const { password, role } = body;
    if (!name) throw invalid('A name is required.');
    if (!email || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email))
        throw invalid(unusableEmail);
    if (typeof password !== 'string' || password.trim().length < 8)
        throw invalid('The password needs at least 8 characters.');
    if (role !== peer.roles.admin && role !== peer.roles.kasir)
        throw invalid('Staff are invited as admin or kasir.');
    // An address taken by any account, of this tenant or another, is refused like any other
    // input, so that the answer never tells that the account exists.
    const taken = await database('directus_users')
        .whereRaw('lower(email) = ?', [email.toLowerCase()])
        .first('id');
    if (taken) throw invalid(unusableEmail);
    const users = new services.UsersService({ schema: await getSchema(), knex: database });
    // Hashed before the create's transaction, in the owner's turn among the password checks.
    const hash = await hashAhead(caller.id, password);
    let id;
    try {
        id = await users.createOne({
            email,
            password: hash,
            first_name: name,
            role,
            subscription: caller.tenant,
            status: 'active',
        });
    } catch (error) {
        if (error?.code === 'RECORD_NOT_UNIQUE') throw invalid(unusableEmail);
        throw error;
    }
    return { data: { user_id: id } };
}

// A till is shared by its owner and cashiers, and its installation id is the device's, kept for
// good: each user signed in on it holds a registration of it of her own.
const MAX_INSTALLATIONS = 20; // of one user in one tenant: the tills and phones she signs in on
const MAX_TOKEN = 1024; // a push token is a few hundred characters

const pastBound = `An account registers at most ${MAX_INSTALLATIONS} installations; remove one first.`;

// How many installations the user holds in her tenant, and whether this is one of them.
async function installationsOf(db, caller, installation) {
    const mine = { subscription: caller.tenant, user: caller.id };
    const [{ n }] = await db('PushDevices').where(mine).count({ n: '*' });
    const known = await db('PushDevices').where({ ...mine, installation_id: installation }).first('id');
    return { held: Number(n), known: known ?? null };
}

// A registration past the bound is refused from a read, before it takes a turn of the tenant or
// opens a transaction: a burst of them holds up none of the tenant's writes. The turn reads
// again, since another registration of the user may have come in meanwhile.
export async function deviceRegister(caller, body, context, turn = inTenantTurn) {
    const { database, getSchema, services } = context;
    const installation = textOf(body, 'installation_id', 64);
    if (!installation) throw invalid('"installation_id" is required.');
    const branch = textOf(body, 'branch_id') || null;
    if (branch) {
        const row =
            isUuid(branch) &&
            (await database('Branches').select('subscription').where('id', branch.toLowerCase()).first());
        if (!row || String(row.subscription) !== caller.tenant)
            throw refused('"branch_id" names a branch this account cannot use.');
    }
    const device = {
        subscription: caller.tenant,
        user: caller.id,
        installation_id: installation,
        token: textOf(body, 'token', MAX_TOKEN) || null,
        platform: textOf(body, 'platform'),
        app_version: textOf(body, 'app_version'),
        build_number: textOf(body, 'build_number'),
        locale: textOf(body, 'locale'),
        branch: branch && branch.toLowerCase(),
    };
    const before = await installationsOf(database, caller, installation);
    if (!before.known && before.held >= MAX_INSTALLATIONS) throw invalid(pastBound);
    await turn(caller.tenant, () => database.transaction(async (trx) => {
        // One row per user and installation: a second registration at once waits for the first.
        await lockTenant(trx, caller.tenant);
        const devices = new services.ItemsService('PushDevices', { schema: await getSchema(), knex: trx });
        const { held, known } = await installationsOf(trx, caller, installation);
        if (known) {
            await devices.updateOne(known.id, device);
            return;
        }
        if (held >= MAX_INSTALLATIONS) throw invalid(pastBound);
        await devices.createOne(device);
    }));
    return { data: { installation_id: installation } };
}

async function deviceUnregister(caller, body, { database }) {
    const installation = textOf(body, 'installation_id', 64);
    if (!installation) throw invalid('"installation_id" is required.');
    const token = textOf(body, 'token', MAX_TOKEN);
    // Each user takes back only her own registration; the others of the till stay.
    const match = { subscription: caller.tenant, user: caller.id, installation_id: installation };
    if (token) match.token = token;
    const removed = await database('PushDevices').where(match).delete();
    return { data: { removed } };
}

const jobsPageSize = 50;

// Reads go through the caller's own rights, and are confined to the caller's tenant besides.
async function jobsRead(caller, body, { accountability, database, getSchema, services }) {
    const input = body.input && typeof body.input === 'object' ? body.input : {};
    if (body.action !== 'read' || input.kind !== 'jobs-cloud')
        return { ok: false, error: { message: 'Permintaan data pekerjaan tidak dikenal.' } };
    const offset = Number.isInteger(input.offset) && input.offset >= 0 ? input.offset : 0;
    const schema = await getSchema();
    const items = (collection) =>
        new services.ItemsService(collection, { schema, accountability, knex: database });
    const filter = { subscription: { _eq: caller.tenant } };
    const page = { filter, fields: ['*'], sort: ['date_created', 'id'], limit: jobsPageSize, offset };
    const statuses = await items('JobStatuses').readByQuery({
        filter,
        fields: ['*'],
        sort: ['sort', 'id'],
        limit: -1,
    });
    const logs = await items('JobStatusLogs').readByQuery(page);
    const attachments = await items('OrderAttachments').readByQuery(page);
    const count = async (collection) => {
        const [row] = await database(collection)
            .where('subscription', caller.tenant)
            .count({ n: '*' });
        return Number(row?.n ?? 0);
    };
    const total = Math.max(await count('JobStatusLogs'), await count('OrderAttachments'));
    return { ok: true, data: { total, statuses, logs, attachments } };
}

// The writes of the jobs flow. References between the rows are stored as cloud ids; the device
// names them by its own ids, found here through "local_id" within the caller's tenant.
class JobWriter {
    constructor(caller, { accountability, getSchema, services }, trx) {
        this.caller = caller;
        this.accountability = accountability;
        this.getSchema = getSchema;
        this.services = services;
        this.trx = trx;
    }

    async items(collection) {
        this.schema ??= await this.getSchema();
        return new this.services.ItemsService(collection, {
            schema: this.schema,
            accountability: this.accountability,
            knex: this.trx,
        });
    }

    async cloudId(collection, localId) {
        if (localId === undefined || localId === null || localId === '') return null;
        const row = await this.trx(collection)
            .where({ subscription: this.caller.tenant, local_id: String(localId) })
            .first('id');
        return row ? String(row.id) : null;
    }

    async upsert(collection, localId, data) {
        const items = await this.items(collection);
        const known = await this.cloudId(collection, localId);
        if (known) {
            await items.updateOne(known, data);
            return known;
        }
        return String(await items.createOne({ ...data, local_id: String(localId) }));
    }

    // Runs `work` with a writer on a savepoint: a refused row leaves the others standing.
    savepoint(work) {
        return this.trx.transaction((trx) => work(Object.assign(Object.create(this), { trx })));
    }

    async need(collection, localId, what) {
        const id = await this.cloudId(collection, localId);
        if (!id) throw new JobConflict(`${what} "${localId}" belum ada di cloud.`);
        return id;
    }
}

class JobConflict extends Error {}

const localIdOf = (row, key) => {
    const value = row?.[key];
    if (typeof value !== 'string' && typeof value !== 'number') return null;
    const text = String(value).trim();
    return text && text.length <= 255 ? text : null;
};
const flag = (value) => value === true || value === 1 || value === '1' || value === 'true';
const timeOf = (value) => {
    if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) return null;
    return new Date(value).toISOString();
};
const textOrNull = (value) => (value === undefined || value === null ? null : String(value));

const migrateRow = {
    async statuses(writer, row) {
        const localId = localIdOf(row, 'local_id');
        if (!localId) throw new JobConflict('Tahap tanpa id.');
        const status = {
            name: textOrNull(row.name) ?? '',
            sort: Number.isInteger(row.sort) ? row.sort : 0,
            color: textOrNull(row.color),
            is_final: flag(row.is_final),
            notify: flag(row.notify),
            is_deleted: flag(row.is_deleted),
        };
        // Every upload sends every stage again; one that is stored as it is needs no write
        // right, so a cashier's upload passes over the stages the owner keeps.
        const stored = await writer.trx('JobStatuses')
            .where({ subscription: writer.caller.tenant, local_id: localId })
            .first(Object.keys(status));
        const same = (key) => (typeof status[key] === 'boolean'
            ? flag(stored[key]) === status[key]
            : (stored[key] ?? null) === status[key]);
        if (!stored || !Object.keys(status).every(same))
            await writer.upsert('JobStatuses', localId, status);
        return localId;
    },
    async jobs(writer, row) {
        const localId = localIdOf(row, 'order_local_id');
        if (!localId) throw new JobConflict('Pekerjaan tanpa pesanan.');
        const order = await writer.need('Orders', localId, 'Pesanan');
        const status = await writer.need('JobStatuses', localIdOf(row, 'status_local_id'), 'Tahap');
        await (await writer.items('Orders')).updateOne(order, {
            job_status: status,
            promised_at: timeOf(row.promised_at),
        });
        return localId;
    },
    async logs(writer, row) {
        const localId = localIdOf(row, 'local_id');
        if (!localId) throw new JobConflict('Riwayat tanpa id.');
        const from = localIdOf(row, 'status_from');
        await writer.upsert('JobStatusLogs', localId, {
            orders: await writer.need('Orders', localIdOf(row, 'order_local_id'), 'Pesanan'),
            status_from: from ? await writer.need('JobStatuses', from, 'Tahap') : null,
            status_to: await writer.need('JobStatuses', localIdOf(row, 'status_to'), 'Tahap'),
            at: timeOf(row.at) ?? new Date().toISOString(),
            by_user: textOrNull(row.by_user),
            by_user_name: textOrNull(row.by_user_name) ?? 'Pengguna',
            note: textOrNull(row.note),
            is_deleted: false,
        });
        return localId;
    },
};

// A refusal of the caller's rights makes the row a conflict too; anything else fails the call.
const conflictOf = (kind, row, error) => {
    const rights = error?.status === 403 || error?.code === 'FORBIDDEN';
    if (!(error instanceof JobConflict) && !rights) throw error;
    const id = localIdOf(row, kind === 'jobs' ? 'order_local_id' : 'local_id');
    return { kind, local_id: id, message: error.message };
};

async function jobsMigrate(writer, input) {
    const kinds = Object.keys(migrateRow).filter((k) => Array.isArray(input[k]));
    if (kinds.length !== 1 || input[kinds[0]].length > 200)
        return { ok: false, error: { message: 'Permintaan migrasi pekerjaan tidak dikenal.' } };
    const kind = kinds[0];
    const conflicts = [];
    let applied = 0;
    for (const row of input[kind]) {
        try {
            await writer.savepoint((inner) => migrateRow[kind](inner, row));
            applied += 1;
        } catch (error) {
            conflicts.push(conflictOf(kind, row, error));
        }
    }
    return { ok: true, data: { applied, conflicts } };
}

async function jobChange(writer, input) {
    const orderLocalId = localIdOf(input, 'orderLocalId');
    if (!orderLocalId) return { ok: false, error: { message: 'Pesanan pekerjaan tidak disebut.' } };
    try {
        await writer.savepoint((inner) => changeJobIn(inner, orderLocalId, input));
        return { ok: true, data: { conflicts: [] } };
    } catch (error) {
        const conflict = conflictOf('job', { local_id: orderLocalId }, error);
        return { ok: true, data: { conflicts: [conflict] } };
    }
}

async function changeJobIn(writer, orderLocalId, input) {
    const order = await writer.need('Orders', orderLocalId, 'Pesanan');
    const stored = await writer.trx('Orders').where({ id: order }).first('job_status');
    const expected = localIdOf(input, 'expectedStatusLocalId');
    const expectedId = expected ? await writer.cloudId('JobStatuses', expected) : null;
    const current = stored?.job_status ? String(stored.job_status) : null;
    if (current !== expectedId)
        throw new JobConflict(`Tahap pesanan "${orderLocalId}" di cloud sudah berubah.`);
    const statusLocalId = localIdOf(input, 'statusLocalId');
    const status = statusLocalId
        ? await writer.need('JobStatuses', statusLocalId, 'Tahap')
        : null;
    const change = { job_status: status };
    if (input.updatePromisedAt === true) change.promised_at = timeOf(input.promisedAt);
    await (await writer.items('Orders')).updateOne(order, change);
}

async function attachmentSave(writer, input) {
    const localId = localIdOf(input, 'local_id');
    const fileId = localIdOf(input, 'file');
    if (!localId || !isUuid(fileId))
        return { ok: false, error: { message: 'Lampiran tanpa id atau berkas.' } };
    const order = await writer.cloudId('Orders', localIdOf(input, 'order_local_id'));
    if (!order) return { ok: false, error: { message: 'Pesanan lampiran belum ada di cloud.' } };
    // The file must be one the caller may read: a file of its own tenant.
    const [file] = await (await writer.items('directus_files')).readByQuery({
        filter: { id: { _eq: fileId }, subscription: { _eq: writer.caller.tenant } },
        fields: ['id'],
        limit: 1,
    });
    if (!file) return { ok: false, error: { message: 'Berkas lampiran tidak ditemukan di cloud.' } };
    const logLocalId = localIdOf(input, 'job_status_log');
    const log = logLocalId ? await writer.cloudId('JobStatusLogs', logLocalId) : null;
    if (logLocalId && !log)
        return { ok: false, error: { message: 'Riwayat lampiran belum ada di cloud.' } };
    const kind = input.kind === 'file' ? 'file' : 'photo';
    const id = await writer.upsert('OrderAttachments', localId, {
        orders: order,
        job_status_log: log,
        kind,
        file: fileId,
        mime_type: textOrNull(input.mime_type),
        caption: textOrNull(input.caption),
        created_at: timeOf(input.created_at),
        is_deleted: false,
    });
    return { ok: true, data: { id } };
}

async function migrationComplete(caller, { database }) {
    if (caller.role !== 'owner') throw refused('Only the owner completes the cloud migration.');
    await database('Subscriptions').where('id', caller.tenant).update({ has_cloud_migration: true });
    return { data: { has_cloud_migration: true } };
}

const jobWrites = {
    'job-change': jobChange,
    'job-cloud-migrate': jobsMigrate,
    'attachment-save': attachmentSave,
};

async function jobs(caller, body, context) {
    const write = jobWrites[body.action];
    if (!write) return jobsRead(caller, body, context);
    const input = body.input && typeof body.input === 'object' && !Array.isArray(body.input)
        ? body.input
        : {};
    // The tenant's job writes run one at a time: each finds a row by "local_id" before it
    // creates one.
    return inTenantTurn(caller.tenant, () => context.database.transaction(async (trx) => {
        await lockTenant(trx, caller.tenant);
        return write(new JobWriter(caller, context, trx), input);
    }));
}

export default {
    id: 'brindo-account',
    handler: async ({ action }, context) => {
        const caller = await callerOf(context.accountability, context.database);
        const body = context.data?.$trigger?.body;
        const request = body && typeof body === 'object' && !Array.isArray(body) ? body : {};
        switch (action) {
            case 'staff-list':
                return staffList(caller, context);
            case 'staff-invite':
                return staffInvite(caller, request, context);
            case 'device-register':
                return deviceRegister(caller, request, context);
            case 'device-unregister':
                return deviceUnregister(caller, request, context);
            case 'jobs':
                return jobs(caller, request, context);
            case 'migration-complete':
                return migrationComplete(caller, context);
            default:
                throw invalid(`Unknown flow action "${action}".`);
        }
    },
};
