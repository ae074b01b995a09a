// The one step of the app's server flows, chosen by the flow's "action" option:
// - staff-list (owner, admin): {"data": {"staff": [{id, first_name, last_name, email, role}]}}
// - staff-invite (owner): {name, email, password, role} -> {"data": {"user_id": id}}; the new
//   user belongs to the caller's tenant and is an admin or a cashier, whatever else is sent
// - device-register (any user): the push registration of one installation, kept per tenant
// - device-unregister (any user): removes it again
// - jobs (any user): {"action": "read", "input": {"kind": "jobs-cloud", "offset": n}} ->
//   {"ok": true, "data": {total, statuses, logs, attachments}}: every job status, and 50 job logs
//   and 50 order photos from the offset on; total is the larger of the two counts. A request it
//   does not know answers {"ok": false, "error": {"message": ..}}
// The tenant always comes from the signed-in user, never from the request. A refusal throws;
// the guard extension turns it into the answer's status.

import { InvalidPayloadError } from '@directus/errors';

import { callerOf, peer, refused } from '../../lib/tenancy.mjs';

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

async function staffInvite(caller, body, { database, getSchema, services }) {
    if (caller.role !== 'owner') throw refused('Only the owner invites staff.');
    const name = textOf(body, 'name', 50);
    const email = textOf(body, 'email');
    const { password, role } = body;
    if (!name) throw invalid('A name is required.');
    if (!email || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email))
        throw invalid('A valid e-mail address is required.');
    if (typeof password !== 'string' || password.trim().length < 8)
        throw invalid('The password needs at least 8 characters.');
    if (role !== peer.roles.admin && role !== peer.roles.kasir)
        throw invalid('Staff are invited as admin or kasir.');
    const users = new services.UsersService({ schema: await getSchema(), knex: database });
    const id = await users.createOne({
        email,
        password,
        first_name: name,
        role,
        subscription: caller.tenant,
        status: 'active',
    });
    return { data: { user_id: id } };
}

async function deviceRegister(caller, body, { database, getSchema, services }) {
    const installation = textOf(body, 'installation_id');
    if (!installation) throw invalid('"installation_id" is required.');
    const branch = textOf(body, 'branch_id') || null;
    if (branch) {
        const row = await database('Branches').select('subscription').where('id', branch).first();
        if (!row || String(row.subscription) !== caller.tenant)
            throw refused('"branch_id" names a branch this account cannot use.');
    }
    const device = {
        subscription: caller.tenant,
        user: caller.id,
        installation_id: installation,
        token: textOf(body, 'token', 4096) || null,
        platform: textOf(body, 'platform'),
        app_version: textOf(body, 'app_version'),
        build_number: textOf(body, 'build_number'),
        locale: textOf(body, 'locale'),
        branch,
    };
    const schema = await getSchema();
    await database.transaction(async (trx) => {
        const devices = new services.ItemsService('PushDevices', { schema, knex: trx });
        const [known] = await devices.readByQuery({
            filter: {
                subscription: { _eq: caller.tenant },
                installation_id: { _eq: installation },
            },
            fields: ['id'],
            limit: 1,
        });
        if (known) await devices.updateOne(known.id, device);
        else await devices.createOne(device);
    });
    return { data: { installation_id: installation } };
}

async function deviceUnregister(caller, body, { database }) {
    const installation = textOf(body, 'installation_id');
    if (!installation) throw invalid('"installation_id" is required.');
    const token = textOf(body, 'token', 4096);
    const match = { subscription: caller.tenant, installation_id: installation };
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
                return jobsRead(caller, request, context);
            default:
                throw invalid(`Unknown flow action "${action}".`);
        }
    },
};
