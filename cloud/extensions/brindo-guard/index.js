// The rules of the cloud server that permissions cannot state, because they need other rows:
// - a reference names a row of the caller's own tenant (a foreign or unknown id is refused the
//   same way, so a write can never tell whether another tenant's row exists);
// - the server chooses every new row's id, and a table claim names the order's own table, so
//   nothing unique is shared between tenants;
// - a field the caller may not read is refused whatever its value, and an update of a row outside
//   the tenant is refused as one of a row that does not exist, so no answer tells what they hold;
// - a cashier writes only in the branches they hold, and may not rework what is finished: a
//   completed sale can only be voided, statements, stock movements and customers stay as they
//   were stored (a create sent again still passes, since it changes nothing);
// - order numbers and an order's loyalty fields are the server's: the guard gives a new order the
//   tenant's next number of its day (a day ahead of the server's clock is refused), and only the
//   checkout and loyalty actions write the loyalty fields;
// - a sale's own rules are triggers of the database (lib/sale-rules.mjs), which judge the rows a
//   write leaves; the guard stamps each row of a sale with the role that writes it, and refuses
//   early a reference given as an object (a nested create or change), a shape the application
//   never sends;
// - a user of a tenant sends the application's requests and nothing else, on the HTTP routes and
//   the realtime socket, and reads name only what the role may read (request-gate.js); a write
//   by query is the server's administrator's alone;
// - one user's requests in flight, her realtime sockets and their subscriptions are bounded, and
//   so are a tenant's uploads, each file and all together, and an address's sockets that have
//   not signed in yet (user-bounds.js);
// - a tenant's costly reads take turns and a large answer is made in pages (full-reads.js),
//   and on PostgreSQL each statement of a tenant user's request has a time bound
//   (lib/statement-bounds.mjs);
// - a server flow that fails answers with its error's status instead of 200;
// - a request that would write more than MAX_BATCH_MUTATION rows (the server's setting) is
//   refused before any is written, on "/items" and imports alike, whatever the spelling of the
//   path, and a tenant's "/items" batches take turns (write-gates.js, tenant-turns);
// - a body, a query or a realtime message nested deeper than the application nests one, or
//   larger than its route takes, is refused before anything parses or walks it
//   (lib/input-bounds.mjs), and a failure of any of these rules answers its own request or
//   message instead of stopping the server;
// The plain rights per role are the permissions made by schema/rights.mjs.

import { useBus } from '@directus/api/bus/index';
import { useCache as usePermissionCache } from '@directus/api/permissions/cache';
import { UsersService } from '@directus/api/services/users';
import { validateAccess } from '@directus/api/permissions/modules/validate-access/validate-access';
import { getAccountabilityForToken } from '@directus/api/utils/get-accountability-for-token';
import { getWebSocketController } from '@directus/api/websocket/controllers/index';
import { WebSocketError } from '@directus/api/websocket/errors';
import { SubscribeHandler } from '@directus/api/websocket/handlers/subscribe';
import { useEnv } from '@directus/env';
import { ForbiddenError, InternalServerError, InvalidPayloadError, InvalidQueryError, isDirectusError } from '@directus/errors';
import bytes from 'bytes';

import { callerRowsChanged, readCallerRowOnce } from '../../lib/caller-row.mjs';
import { isUuid } from '../../lib/engine.mjs';
import { MAX_DEPTH, boundSocketMessages, deferJsonBodies } from '../../lib/input-bounds.mjs';
import { ensureCounters, nextOrderNumber, shopDay } from '../../lib/ledger.mjs';
import { orderNamed, saleErrorOf } from '../../lib/sale-rules.mjs';
import { keepPermissionsNear } from '../../lib/permission-cache.mjs';
import { writeStatementsWhole } from '../../lib/pg-writes.mjs';
import { keepSchemaParsed } from '../../lib/schema-cache.mjs';
import { prepareSchema } from '../../lib/schema-steps.mjs';
import { readBesideWriter } from '../../lib/sqlite-reader.mjs';
import { hearUnheardStoreFailures } from '../../lib/store-failures.mjs';
import { boundTenantStatements, tooLongOf } from '../../lib/statement-bounds.mjs';
import { keepStatementsPrepared } from '../../lib/sqlite-statements.mjs';
import { refused } from '../../lib/tenancy.mjs';
import { makeTokenKeysOnce } from '../../lib/token-keys.mjs';
import { inReadTurn, inTenantTurn } from '../../lib/tenant-turns.mjs';
import {
    branchesOf,
    callerOf,
    forgetWritten,
    ownerOfRow,
    usersWritten,
} from '../../lib/write-facts.mjs';
import { saleTables } from '../../schema/collections.mjs';
import { hiddenFields } from '../../schema/rights.mjs';
import { readQueriesAs } from './caller.js';
import { installFullReadTurns } from './full-reads.js';
import { keepStoredNumber, serverStatementNumber } from './statement-numbers.js';
import { hearOwnRemovals, installRequestGate, judgeMessage, noteRemoved } from './request-gate.js';
import {
    boundRequests,
    boundSocketSignIns,
    boundSubscriptions,
    countSignedIn,
    installUploadBounds,
    socketClosed,
    socketSignedIn,
    uploadLimits,
} from './user-bounds.js';
import { installWriteGates } from './write-gates.js';
import { newsForOwnShops, usersChanged } from './realtime-news.js';
import { askRetryAfterRefusals, hashCreatedPasswordsAhead, hashPasswordsAhead, installSignInBounds, refuseCrowdEarly } from './sign-in-bounds.js';

const USERS_WRITTEN = 'brindo.users-written';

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
    // The lines of a paid or voided sale stay as they were.
    OrderItems: (row, parent) =>
        parent?.status === 'Completed' || parent?.status === 'Void' ? {} : 'any',
    Productions: (row) => ({ status: voidOfCompleted(row), note: saleNote }),
    Stocks: () => ({ note: saleNote }),
    AccountStatements: () => ({ description: saleNote }),
    ProductionMaterials: () => ({}),
    Customers: () => ({}),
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

async function checkReferences(schema, collection, payload, caller, database) {
    const held = caller.role === 'kasir' ? await branchesOf(caller, database) : null;
    const named = [];
    for (const relation of schema.relations) {
        if (relation.collection !== collection || !relation.related_collection) continue;
        const value = payload[relation.field];
        if (value === undefined || value === null) continue;
        const primary = schema.collections[relation.related_collection]?.primary;
        // A nested object without a key is a nested create, which gets the caller's tenant.
        const id = typeof value === 'object' ? value[primary] : value;
        if (id === undefined || id === null) continue;
        const read = ownerOfRow(schema, relation.related_collection, id, database);
        // Read together, judged in order below: a later read's failure surfaces only there.
        read.catch(() => {});
        named.push({ relation, read });
    }
    // A statement names its order by "entity_id" (the cloud's id or the device's).
    if (collection === 'AccountStatements' && payload.entity === 'Orders') {
        const value = payload.entity_id;
        const given = value !== undefined && value !== null && value !== '';
        const order = given ? await orderNamed(value, caller, database, held) : null;
        if (given && !order) throw refused('"entity_id" names a record this account cannot use.');
        // Kept as the order's own id: the rules that count a sale's statements compare text.
        if (order && isUuid(value) && String(order.id) === value.toLowerCase())
            payload.entity_id = String(order.id);
    }
    for (const { relation, read } of named) {
        const owner = await read;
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

function checkCashierCreate(collection, payload) {
    // Answered early; the database holds the rule (lib/sale-rules.mjs).
    if (collection === 'Stocks' && (!payload.orders || !payload.item))
        throw refused('A cashier records stock only for a sale or its void.');
}

async function checkCashierUpdate(schema, collection, payload, rows, caller, database) {
    const changesOf = cashierChanges[collection];
    if (caller.role !== 'kasir' || !changesOf) return;
    const fields = schema.collections[collection].fields;
    for (const row of rows) {
        const parent =
            collection === 'OrderItems' && row.orders
                ? await database('Orders').where({ id: row.orders }).first()
                : null;
        const allowed = changesOf(row, parent);
        if (allowed === 'any') continue;
        for (const [field, value] of Object.entries(payload)) {
            if (!fields[field] || sameValue(fields[field].type, row[field], value)) continue;
            if (!allowed[field]?.(value))
                throw refused(`A cashier cannot change "${field}" of this ${collection} record.`);
        }
    }
}

// Directus's own answers: to a field the role may not read, and to an update of rows it cannot
// reach. Given before any value is looked at, they are the same for every value and every row.
function checkReadable(collection, payload, caller) {
    const hidden = hiddenFields(caller.role, collection).filter((field) => field in payload);
    if (hidden.length === 0) return;
    throw new ForbiddenError({
        reason: `You don't have permission to access field "${hidden[0]}" in collection "${collection}" or it does not exist.`,
    });
}

async function storedRows(target, collection, payload, keys, caller, database) {
    const tenantField = collection === 'Subscriptions' ? target.primary : 'subscription';
    const rows = await database(collection)
        .select('*')
        .whereIn(target.primary, keys)
        .andWhere(tenantField, caller.tenant);
    if (rows.length < new Set(keys.map(String)).size) {
        const fields = Object.keys(payload).map((field) => `"${field}"`).join(', ');
        throw new ForbiddenError({
            reason: `You don't have permissions to perform "update" for the field(s) ${fields} in collection "${collection}" or it does not exist.`,
        });
    }
    return rows;
}

// The application names a related row by its id. An object there would create or change that
// row within this write (a nested create or update), a shape no client of this server sends.
function checkFlat(schema, collection, payload) {
    const target = schema.collections[collection];
    for (const [name, value] of Object.entries(payload)) {
        const field = target.fields[name];
        if (!field || value === null || typeof value !== 'object') continue;
        const related =
            field.alias || schema.relations.some((r) => r.collection === collection && r.field === name);
        if (related)
            throw new InvalidPayloadError({ reason: `"${name}" must name a record by its id` });
    }
}

// The role a write is stamped with (lib/sale-rules.mjs).
async function writerRole({ accountability, database }) {
    if (!accountability || accountability.admin === true) return 'server';
    return (await callerOf(accountability, database)).role;
}

// A uuid is one id in any letter case: PostgreSQL compares it so, SQLite compares text. A
// reference is read in its one form, lower case, as the server writes ids, so both engines find
// the same row and a copy of it (a table claim) compares as the reference does.
function canonicalIds(schema, collection, payload) {
    const lower = (value) => (isUuid(value) ? value.toLowerCase() : value);
    for (const relation of schema.relations) {
        if (relation.collection === collection && relation.field in payload)
            payload[relation.field] = lower(payload[relation.field]);
    }
    if (collection === 'Orders' && 'dining_table_claim_key' in payload)
        payload.dining_table_claim_key = lower(payload.dining_table_claim_key);
}

const NUMBERS = new Set(['integer', 'bigInteger', 'float', 'decimal']);

// A number field holds a finite number. SQLite would keep the text of anything else ("abc",
// "Infinity") and PostgreSQL fail the write with a failure of the server; a number too large
// for a double is refused with its body (lib/input-bounds.mjs).
function checkNumbers(schema, collection, payload) {
    const fields = schema.collections[collection]?.fields ?? {};
    for (const [name, value] of Object.entries(payload)) {
        if (!NUMBERS.has(fields[name]?.type) || !['number', 'string'].includes(typeof value)) continue;
        if (!Number.isFinite(Number(value)))
            throw new InvalidPayloadError({ reason: `"${name}" must be a finite number` });
    }
}

async function guardWrite(payload, collection, keys, context) {
    const { schema, accountability, database } = context;
    forgetWritten(collection, keys, database);
    canonicalIds(schema, collection, payload);
    checkTimes(collection, payload);
    checkNumbers(schema, collection, payload);
    if (!accountability || accountability.admin === true) return;
    const target = schema.collections[collection];
    if (!target || (!target.fields.subscription && collection !== 'Subscriptions')) return;
    const caller = await callerOf(accountability, database);
    checkReadable(collection, payload, caller);
    checkFlat(schema, collection, payload);
    if (!keys && target.primary in payload)
        throw refused('The server chooses the id of a new record.');
    const rows = keys
        ? await storedRows(target, collection, payload, keys, caller, database)
        : null;
    await checkReferences(schema, collection, payload, caller, database);
    checkClaimKey(collection, payload, rows);
    await checkBranches(schema, collection, payload, rows, caller, database);
    if (caller.role !== 'kasir') return;
    if (rows) await checkCashierUpdate(schema, collection, payload, rows, caller, database);
    else checkCashierCreate(collection, payload);
}

// A device's clock may run a little ahead of the server's; a later time would use up the
// numbers of a day to come (orders, statements), and a stock row would become an item's newest.
const AHEAD = 5 * 60 * 1000;
const TIMED = new Set(['Orders', 'Stocks', 'AccountStatements']);

// A time is stored as sent once read here (a text or milliseconds), so the order's number takes
// the day the row keeps. The database holds the bound itself; this answers early.
function checkTimes(collection, payload) {
    if (!TIMED.has(collection) || payload.created_at === undefined || payload.created_at === null)
        return;
    const value = payload.created_at;
    const when = typeof value === 'number' || typeof value === 'string' ? new Date(value) : null;
    if (!when || Number.isNaN(when.getTime()))
        throw new InvalidPayloadError({ reason: '"created_at" must be a time' });
    if (when.getTime() > Date.now() + AHEAD)
        throw new InvalidPayloadError({ reason: '"created_at" lies ahead of the server\'s clock' });
    payload.created_at = when.toISOString();
}

// What the server alone writes on an order: its number and its loyalty settlement. A create gets
// the tenant's next number of the order's day.
async function serverOrderFields(payload, keys, { accountability, database }) {
    for (const field of Object.keys(payload)) {
        if (field === 'number' || field.startsWith('loyalty_')) delete payload[field];
    }
    if (keys) return;
    const caller = await callerOf(accountability, database);
    await ensureCounters(database);
    payload.number = await nextOrderNumber(database, caller.tenant, shopDay(payload.created_at));
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// PostgreSQL fails a query that compares a uuid field with anything but a uuid, where SQLite
// finds no row (a device may filter by an id it has only locally, or by an empty branch). Such a
// value becomes the nil uuid, which names no row on either engine, so the answer is the same.
const NIL_UUID = '00000000-0000-0000-0000-000000000000';
const COMPARED = new Set(['_eq', '_neq', '_in', '_nin']);
const isPlain = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

function uuidOrNil(value) {
    if (value === null || value === undefined) return value;
    if (typeof value === 'string' && (UUID.test(value) || value.startsWith('$'))) return value;
    return NIL_UUID;
}

function comparedAsUuid(operator, value) {
    if (operator === '_in' || operator === '_nin') {
        const list = typeof value === 'string' ? value.split(',') : value;
        return Array.isArray(list) ? list.map(uuidOrNil) : value;
    }
    return uuidOrNil(value);
}

function uuidFilter(filter, collection, schema, depth = 0) {
    if (!isPlain(filter)) return filter;
    if (depth > MAX_DEPTH) throw new InvalidQueryError({ reason: 'A filter nests too deep' });
    const out = {};
    for (const [key, value] of Object.entries(filter)) {
        if ((key === '_and' || key === '_or') && Array.isArray(value)) {
            out[key] = value.map((part) => uuidFilter(part, collection, schema, depth + 1));
            continue;
        }
        const field = schema.collections[collection]?.fields[key];
        if (!field || !isPlain(value)) {
            out[key] = value;
            continue;
        }
        const related = schema.relations.find(
            (r) => r.collection === collection && r.field === key,
        )?.related_collection;
        const inner = {};
        for (const [name, operand] of Object.entries(value)) {
            if (COMPARED.has(name) && field.type === 'uuid')
                inner[name] = comparedAsUuid(name, operand);
            else if (!name.startsWith('_') && related)
                Object.assign(inner, uuidFilter({ [name]: operand }, related, schema, depth + 1));
            else inner[name] = operand;
        }
        out[key] = inner;
    }
    return out;
}

function uuidComparisons(query, collection, { schema }) {
    if (!query.filter || !schema?.collections[collection]) return query;
    return { ...query, filter: uuidFilter(query.filter, collection, schema) };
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

export default ({ action, filter, init }, { database, getSchema, logger }) => {
    keepSchemaParsed();
    keepStatementsPrepared(database);
    writeStatementsWhole(database);
    makeTokenKeysOnce();
    keepPermissionsNear(usePermissionCache());
    readCallerRowOnce(UsersService);
    boundSubscriptions(SubscribeHandler, WebSocketError);
    newsForOwnShops(SubscribeHandler, { database, getSchema, logger });
    readBesideWriter(database);
    boundTenantStatements(database);
    const serverFields = async (payload, collection, keys, context) => {
        const caller = context.accountability;
        if (collection === 'Orders' && caller && caller.admin !== true)
            await serverOrderFields(payload, keys, context);
        if (saleTables.includes(collection)) payload.writer_role = await writerRole(context);
        if (collection === 'AccountStatements' && caller && caller.admin !== true && !keys)
            await serverStatementNumber(payload, await callerOf(caller, context.database), context);
    };
    filter('items.create', async (payload, meta, context) => {
        await guardWrite(payload, meta.collection, null, context);
        await serverFields(payload, meta.collection, null, context);
        return payload;
    });
    filter('items.update', async (payload, meta, context) => {
        keepStoredNumber(payload, meta.collection, context.accountability);
        await guardWrite(payload, meta.collection, meta.keys, context);
        await serverFields(payload, meta.collection, meta.keys, context);
        return payload;
    });
    // A rule of the database refused the write: the answer of that rule, not a server failure.
    filter('database.error', (error) => tooLongOf(error) ?? saleErrorOf(error));
    // The application only subscribes over the realtime socket: a tenant's user reads and
    // writes nothing through it (request-gate.js).
    filter('websocket.message', async (message, { client } = {}) => {
        try {
            await judgeMessage(message, client?.accountability, getSchema);
        } catch (error) {
            // The socket answers only the server's own errors; any other would go unanswered.
            if (isDirectusError(error)) throw error;
            logger.error(error);
            throw new InternalServerError();
        }
        return message;
    });
    filter('items.delete', async (keys, meta, context) => {
        forgetWritten(meta.collection, keys, context.database);
        await noteRemoved(meta.collection, keys, context);
        return keys;
    });
    action('websocket.connect', ({ client }) => {
        hearOwnRemovals(client, async (accountability) => (await callerOf(accountability, database)).tenant);
        socketSignedIn(client);
    });
    action('websocket.auth.success', ({ client }) => socketSignedIn(client));
    action('websocket.close', ({ client }) => socketClosed(client));
    action('websocket.error', ({ client }) => socketClosed(client));
    // A user written through any process is read anew by every process: the write is told over
    // the server's messenger (Redis when several processes share it).
    const bus = useBus();
    const forgetUsers = () => {
        usersWritten();
        usersChanged();
        callerRowsChanged();
    };
    bus.subscribe(USERS_WRITTEN, forgetUsers).catch((error) => logger.error(error));
    for (const event of ['users.create', 'users.update', 'users.delete']) {
        filter(event, (payload) => {
            forgetUsers();
            return payload;
        });
        action(event, () => {
            usersChanged();
            callerRowsChanged();
            bus.publish(USERS_WRITTEN, {}).catch((error) => logger.warn(error));
        });
    }
    hashPasswordsAhead(filter);
    filter('items.query', (query, meta, context) => uuidComparisons(query, meta.collection, context));
    // The indexes, triggers and rights the rules stand on, made before the first request.
    init('app.before', () => prepareSchema(database, logger));
    init('middlewares.before', ({ app }) => deferJsonBodies(app));
    // The realtime socket exists once the server listens, before its first connection.
    action('server.start', () => {
        const controller = getWebSocketController();
        if (!controller) return;
        try {
            // Sign-ins are judged once a message is known to be bounded (inside that bound).
            boundSocketSignIns(controller.server, (token) => getAccountabilityForToken(token));
            boundSocketMessages(controller.server);
        } catch (error) {
            // Unbounded, one message could stop the server: better not to serve at all.
            logger.error(error);
            process.exit(1);
        }
    });
    // Before the server does anything of a request.
    action('server.start', ({ server }) => boundRequests(server));
    action('server.start', ({ server }) => refuseCrowdEarly(server));
    // A command of the shared store that failed (Redis not answering in time) where the server
    // left its promise unheard ends no process, and every shop's requests with it; anything
    // else unheard still does. (Heard from before the server loads where it starts through
    // lib/server-start.mjs.)
    hearUnheardStoreFailures((reason) => logger.warn(reason, 'a command of the shared store failed unheard'));
    // Its supervisor asks whether it is alive over the channel it gave it (tools/supervise.mjs):
    // answered from the event loop alone, however busy the database or the requests' queues.
    action('server.start', () => {
        if (typeof process.send !== 'function') return;
        process.on('message', (message) => {
            if (message === 'alive?') process.send('alive', () => {});
        });
    });
    // A read's failures reach the server's error answer untranslated (its writes' pass
    // database.error above): a statement stopped at its time bound is answered as such.
    init('routes.custom.after', ({ app }) => {
        app.use((error, _req, _res, next) => next(tooLongOf(error) ?? error));
        askRetryAfterRefusals(app);
    });
    init('routes.before', ({ app }) => {
        readQueriesAs(app);
        // Signed in now: counted to the user the server took the request for.
        app.use(countSignedIn);
        installRequestGate(app, { maxBodyBytes: bytes.parse(useEnv().MAX_PAYLOAD_SIZE ?? '1mb') });
        installSignInBounds(app, { database, getSchema, logger });
        hashCreatedPasswordsAhead(app);
        installFullReadTurns(app, {
            callerOf: (accountability) => callerOf(accountability, database),
            inReadTurn,
            database,
        });
        installWriteGates(app, {
            cap: Number(useEnv().MAX_BATCH_MUTATION ?? Infinity),
            callerOf: (accountability) => callerOf(accountability, database),
            mayWrite: async (accountability, collection, action) =>
                validateAccess({ accountability, action, collection }, { schema: await getSchema(), knex: database }),
            inTenantTurn,
        });
        installUploadBounds(app, {
            ...uploadLimits(),
            tenantOf: async (accountability) => (await callerOf(accountability, database)).tenant,
            storedOf: async (tenant) => {
                const [{ stored }] = await database('directus_files')
                    .where('subscription', tenant)
                    .sum({ stored: 'filesize' });
                return Number(stored ?? 0);
            },
        });
        // Replacing a file's bytes writes them to disk before any right is checked; the app
        // never does it, so only an administrator may (a tenant's user is refused it before).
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
