// POST /brindo-checkout/complete: every write of one sale in one transaction, under the caller's
// own permissions and confined to the caller's tenant.
//
// Request: {"version": 1, "checkout_id", "operations": [{collection, op, local_pk, branch,
// payload}]}. Answer: {"data": {"order_number", "mappings": [{collection, local_pk, cloud_id}]}},
// one mapping per row written. Reference fields may hold the device's local ids: they resolve to
// rows of the same batch or to the tenant's rows by "local_id" (or by their cloud id). A create
// finds an existing row by "local_id" and updates it instead, and the same request sent again
// gets the kept answer, so a device that gave up waiting can safely send the rows again. A sale
// the cloud holds finished already is answered from what is stored when the request brings
// nothing new, and refused with 409 "SALE_ALREADY_FINISHED" when it brings rows the cloud does
// not hold (a second till's sale of the same order). A refused request writes nothing. An order
// the request completes is stored as it was (a new one held) until the rows that make it up are
// stored, then completed, which the database judges against them (lib/sale-rules.mjs);
// its payment and stock rows follow.

import { createHash } from 'node:crypto';

import {
    createError,
    ErrorCode,
    ForbiddenError,
    InvalidForeignKeyError,
    InvalidPayloadError,
    isDirectusError,
} from '@directus/errors';

import { isPostgres } from '../../lib/engine.mjs';
import { ensureLedger, keepAnswer, keptAnswer } from '../../lib/ledger.mjs';
import { checkOperationCount, checkPayload, checkSaleTotals } from '../../lib/sale-checks.mjs';
import { SaleFinishedError } from '../../lib/sale-rules.mjs';
import { inTenantTurn } from '../../lib/tenant-turns.mjs';
import { roleOf } from '../../lib/tenancy.mjs';
import { knowCaller, knowOrder, knowOwner } from '../../lib/write-facts.mjs';
import { businessCollections } from '../../schema/collections.mjs';
import { RowWriter } from './row-writer.js';
import { fillCashierCosts } from './sale-costs.js';

const OPS = new Set(['create', 'update', 'delete']);
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const SALE_REFERENCE = /^Penjualan SO-[0-9]+$/;
// Kept by the server; a payload never sets them.
const SERVER_FIELDS = ['id', 'subscription', 'date_created', 'date_updated', 'writer_role'];
// The rows that follow a completed sale: its payment and its stock movements.
const AFTER_SALE = new Set(['Stocks', 'AccountStatements']);

// Each business collection: whether its rows carry a branch, and its links to other rows.
const COLLECTIONS = new Map(
    businessCollections.map((c) => [
        c.collection,
        {
            branchScoped: c.fields.some((f) => f.field === 'branch'),
            links: c.fields
                .filter((f) => f.related && f.field !== 'subscription' && f.field !== 'branch')
                .map(({ field, related }) => ({ field, related })),
        },
    ]),
);

// A second held order on one dining table. 409 rather than the usual 400, so that the device
// can tell it from other refusals.
const TableClaimedError = createError(
    ErrorCode.RecordNotUnique,
    'This dining table is already held by another order.',
    409,
);

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isEmpty = (v) => v === undefined || v === null || v === '';
const refuse = (reason) => {
    throw new InvalidPayloadError({ reason });
};

export function readRequest(body) {
    if (!isObject(body)) refuse('The body must be a JSON object');
    if (body.version !== 1) refuse('"version" must be 1');
    const checkoutId = body.checkout_id;
    if (typeof checkoutId !== 'string' || checkoutId.trim() === '' || checkoutId.length > 255)
        refuse('"checkout_id" must be a text of 1 to 255 characters');
    if (!Array.isArray(body.operations) || body.operations.length === 0)
        refuse('"operations" must be a non-empty array');
    checkOperationCount(body.operations);
    const operations = body.operations.map((raw, index) => {
        const where = `operations[${index}]`;
        if (!isObject(raw)) refuse(`${where} must be an object`);
        const { collection, op, local_pk: localPk, branch, payload } = raw;
        if (!COLLECTIONS.has(collection))
            refuse(`${where}: "${String(collection)}" is not a business collection`);
        if (!OPS.has(op)) refuse(`${where}: "op" must be create, update or delete`);
        const keyOk = (typeof localPk === 'string' && localPk !== '') || Number.isInteger(localPk);
        if (!keyOk) refuse(`${where}: "local_pk" must be a non-empty text`);
        if (!isEmpty(branch) && typeof branch !== 'string')
            refuse(`${where}: "branch" must be a text or null`);
        if (!isEmpty(payload) && !isObject(payload))
            refuse(`${where}: "payload" must be an object`);
        if (isObject(payload)) checkPayload(where, collection, payload);
        return {
            where,
            collection,
            op,
            localPk: String(localPk),
            branch: isEmpty(branch) ? null : branch,
            payload: isObject(payload) ? payload : {},
        };
    });
    return { checkoutId, operations };
}

// The caller's tenant and role.
async function callerIn(knex, user) {
    const row = await knex('directus_users')
        .select('subscription', 'role')
        .where('id', user)
        .first();
    if (isEmpty(row?.subscription))
        throw new ForbiddenError({ reason: 'The signed-in user belongs to no tenant.' });
    return { tenant: String(row.subscription), role: roleOf(row.role) };
}

// The writes of one request: what it has written so far and how it finds the tenant's rows.
export class Batch {
    constructor({ services, schema, accountability, trx, tenant, checkoutId, role = null }) {
        Object.assign(this, { services, schema, accountability, trx, tenant, checkoutId, role });
        this.rows = new RowWriter({ services, schema, accountability, trx });
        this.known = new Map(); // collection + local id -> cloud id, of rows written or found
        this.owned = new Set(); // collection + cloud id of rows outside them found in the tenant
        this.byLocalId = new Map(); // collection + local id -> cloud id or null, read ahead
        this.byCloudId = new Map(); // collection + cloud id -> the tenant's row's id, read ahead
        this.storedOrders = new Map(); // local id -> {id, number, status} of orders read ahead
        this.statuses = new Map(); // cloud id of an order -> its status, as read or written here
        this.numbers = new Map(); // cloud id of an order -> its number
        this.orderId = null; // the checkout's own order
        this.completing = []; // cloud ids of the orders this request completes
    }

    items(collection) {
        return new this.services.ItemsService(collection, {
            schema: this.schema,
            accountability: this.accountability,
            knex: this.trx,
        });
    }

    // The tenant's rows the operations name by the device's key or by their cloud id, and the
    // branches they name, read in one statement instead of one look-up each. What is read is handed to the guard's
    // checks too (the owner of each row, the orders a statement may name), which would read it
    // again row by row.
    async readAhead(operations) {
        const keys = new Map(); // collection -> keys
        const ids = new Map(); // collection -> keys that may be cloud ids
        const add = (collection, key) => {
            if (isEmpty(key)) return;
            if (!keys.has(collection)) keys.set(collection, new Set());
            keys.get(collection).add(String(key));
            if (COLLECTIONS.has(collection) && UUID.test(String(key))) {
                if (!ids.has(collection)) ids.set(collection, new Set());
                ids.get(collection).add(String(key));
            }
        };
        for (const { collection, localPk, branch, payload } of operations) {
            add(collection, localPk);
            add(collection, payload.local_id);
            for (const { field, related } of COLLECTIONS.get(collection).links)
                if (COLLECTIONS.has(related)) add(related, payload[field]);
            if (collection === 'AccountStatements' && payload.entity === 'Orders')
                add('Orders', payload.entity_id);
            if (COLLECTIONS.get(collection).branchScoped) {
                for (const named of [branch, payload.branch])
                    if (typeof named === 'string' && UUID.test(named)) add('Branches', named);
            }
        }
        const postgres = isPostgres(this.trx);
        const asText = (column) => (postgres ? `CAST(${column} AS text)` : column);
        // The tenant's own record, which every row names.
        const parts = [{
            sql: `SELECT 'Subscriptions' AS c, ${asText('id')} AS id, NULL AS local_id, ` +
                'NULL AS branch, NULL AS status, NULL AS number, NULL AS by_id FROM "Subscriptions" WHERE id = ?',
            bindings: [this.tenant],
        }];
        for (const [collection, wanted] of keys) {
            const list = [...wanted];
            const business = COLLECTIONS.get(collection);
            for (let i = 0; i < list.length; i += 500) {
                const chunk = list.slice(i, i + 500);
                const marks = chunk.map(() => '?').join(', ');
                const sql = business
                    ? `SELECT '${collection}', ${asText('id')}, local_id, ` +
                      `${business.branchScoped ? asText('branch') : 'NULL'}, ` +
                      `${collection === 'Orders' ? 'status, number' : 'NULL, NULL'}, NULL ` +
                      `FROM "${collection}" WHERE subscription = ? AND local_id IN (${marks})`
                    : `SELECT 'Branches', ${asText('id')}, NULL, NULL, NULL, NULL, NULL ` +
                      `FROM "Branches" WHERE subscription = ? AND id IN (${marks})`;
                parts.push({ sql, bindings: [this.tenant, ...chunk] });
            }
            // The same keys as cloud ids (a reference to a row another device made).
            const byId = [...(ids.get(collection) ?? [])];
            for (let i = 0; i < byId.length; i += 500) {
                const chunk = byId.slice(i, i + 500);
                parts.push({
                    sql: `SELECT '${collection}', ${asText('id')}, NULL, ` +
                        `${business.branchScoped ? asText('branch') : 'NULL'}, NULL, NULL, 'id' ` +
                        `FROM "${collection}" WHERE subscription = ? AND id IN (${chunk.map(() => '?').join(', ')})`,
                    bindings: [this.tenant, ...chunk],
                });
            }
            if (business) {
                for (const key of list) this.byLocalId.set(`${collection}\u0000${key}`, null);
            }
        }
        // A request names a few hundred keys at most (its own cap): one statement, or a few.
        const statements = [];
        for (const part of parts) {
            const last = statements.at(-1);
            if (last && last.bindings.length + part.bindings.length <= 2000) {
                last.sql.push(part.sql);
                last.bindings.push(...part.bindings);
            } else {
                statements.push({ sql: [part.sql], bindings: [...part.bindings] });
            }
        }
        const rows = [];
        for (const { sql, bindings } of statements) {
            const answer = await this.trx.raw(sql.join(' UNION ALL '), bindings);
            rows.push(...(postgres ? answer.rows : answer));
        }
        for (const row of rows) {
            const collection = row.c;
            const id = String(row.id);
            const branch = row.branch ?? null;
            if (collection === 'Subscriptions') {
                knowOwner(this.trx, collection, id, { tenant: id, branch: null });
                continue;
            }
            knowOwner(this.trx, collection, id, { tenant: String(this.tenant), branch });
            if (collection === 'Branches') {
                this.owned.add(`${collection}\u0000${id}`);
                continue;
            }
            if (row.by_id !== null && row.by_id !== undefined) {
                this.byCloudId.set(`${collection}\u0000${id}`, id);
                continue;
            }
            // Of two rows with one local id, the first, as a single look-up finds.
            const key = `${collection}\u0000${row.local_id}`;
            if (this.byLocalId.get(key) !== null) continue;
            this.byLocalId.set(key, id);
            if (collection === 'Orders') {
                this.storedOrders.set(String(row.local_id), {
                    id, number: row.number, status: row.status,
                });
                this.statuses.set(id, row.status);
                this.numbers.set(id, row.number ?? null);
                knowOrder(this.trx, String(this.tenant), id, { id, branch });
            }
        }
    }

    // A write that sets "local_id" may make what was read ahead stale.
    forgetReadAhead(collection) {
        for (const key of this.byLocalId.keys()) {
            if (key.startsWith(`${collection}\u0000`)) this.byLocalId.delete(key);
        }
    }

    // Row look-ups read ids only and are confined to the tenant here; every write below goes
    // through the caller's permissions. (Reading through them too cost most of a checkout's time.)
    async findOne(collection, field, value) {
        if (field === 'local_id' && this.byLocalId.has(`${collection}\u0000${value}`))
            return this.byLocalId.get(`${collection}\u0000${value}`);
        // A row is the tenant's for the whole transaction: its id and tenant never change.
        if (field === 'id' && this.byCloudId.has(`${collection}\u0000${value}`))
            return this.byCloudId.get(`${collection}\u0000${value}`);
        const row = await this.trx(collection)
            .where({ subscription: this.tenant, [field]: value })
            .first('id');
        return row ? String(row.id) : null;
    }

    // A row given by the device's key: this batch's, then the tenant's by "local_id", then (when
    // allowed) the tenant's by cloud id.
    async resolve(collection, key, acceptCloudId) {
        const known = this.known.get(`${collection}\u0000${key}`);
        if (known) return known;
        const byLocalId = await this.findOne(collection, 'local_id', key);
        if (byLocalId) {
            this.remember(collection, [key], byLocalId);
            return byLocalId;
        }
        return acceptCloudId && UUID.test(key) ? this.findOne(collection, 'id', key) : null;
    }

    remember(collection, keys, cloudId) {
        for (const key of keys) this.known.set(`${collection}\u0000${key}`, cloudId);
    }

    // Rows outside the business collections (branches, files) are named by cloud id only.
    async ownedByTenant(collection, id) {
        const key = `${collection}\u0000${id}`;
        if (this.owned.has(key)) return true;
        const owned = UUID.test(id) && (await this.findOne(collection, 'id', id)) !== null;
        if (owned) this.owned.add(key);
        return owned;
    }

    async link(collection, field, related, value) {
        const key = String(value);
        const id = COLLECTIONS.has(related)
            ? await this.resolve(related, key, true)
            : (await this.ownedByTenant(related, key)) && key;
        if (!id) throw new InvalidForeignKeyError({ collection, field });
        return id;
    }

    async prepare({ collection, branch, payload }) {
        const { branchScoped, links } = COLLECTIONS.get(collection);
        const data = { ...payload };
        for (const field of SERVER_FIELDS) delete data[field];
        data.subscription = this.tenant;
        if (branchScoped && !('branch' in data) && branch) data.branch = branch;
        if (branchScoped && !isEmpty(data.branch))
            data.branch = await this.link(collection, 'branch', 'Branches', data.branch);
        for (const { field, related } of links) {
            if (!isEmpty(data[field]))
                data[field] = await this.link(collection, field, related, data[field]);
        }
        const namesOrder = collection === 'AccountStatements' && data.entity === 'Orders';
        if (namesOrder && !isEmpty(data.entity_id))
            data.entity_id = await this.link(collection, 'entity_id', 'Orders', data.entity_id);
        if (collection === 'Orders') {
            // The claim key keeps one held order per table; only the server derives it.
            delete data.dining_table_claim_key;
            if ('status' in data) {
                const held = data.status === 'Saved' && !isEmpty(data.dining_table);
                data.dining_table_claim_key = held ? data.dining_table : null;
            }
        }
        await this.renameSaleReference(collection, data);
        return data;
    }

    // Side rows of a sale name it as "Penjualan " + its number; the device wrote its own number,
    // the order now carries the server's.
    async renameSaleReference(collection, data) {
        let orderId;
        let textField;
        if (collection === 'Stocks' || collection === 'Productions') {
            [orderId, textField] = [data.orders, 'note'];
        } else if (collection === 'AccountStatements' && data.entity === 'Orders') {
            [orderId, textField] = [data.entity_id, 'description'];
        } else {
            return;
        }
        if (isEmpty(orderId) || !SALE_REFERENCE.test(String(data[textField] ?? ''))) return;
        let number = this.numbers.get(orderId);
        if (number === undefined) {
            const row = await this.trx('Orders').where({ id: orderId }).first('number');
            number = row?.number ?? null;
        }
        if (!isEmpty(number)) data[textField] = `Penjualan ${number}`;
    }

    // Applies one operation; answers the cloud id of the row written, or null when none was.
    async apply(operation) {
        const { collection, op, localPk, where } = operation;
        // Only another create of the rows being held may leave them unwritten (RowWriter).
        if (op !== 'create' || !this.rows.holds(collection)) await this.rows.settle();
        const data = await this.prepare(operation);
        const service = this.items(collection);
        let id;
        let number; // of an order created here: the one its row was stored with
        // Completed once the rows that make it up are stored (completeOrders).
        const completes = collection === 'Orders' && data.status === 'Completed';
        if (completes) delete data.status;
        if (op === 'create') {
            data.local_id = isEmpty(data.local_id) ? localPk : String(data.local_id);
            id =
                this.known.get(`${collection}\u0000${localPk}`) ??
                (await this.findOne(collection, 'local_id', data.local_id));
            // The number is the server's: the guard gives a new order the tenant's next one.
            if (collection === 'Orders') delete data.number;
            if (id) {
                this.forgetReadAhead(collection);
                this.statuses.delete(String(id));
                await this.rows.settle();
                await service.updateOne(id, data);
            } else {
                if (completes) data.status = 'Saved';
                const created = await this.rows.createOne(collection, data);
                id = created.key;
                if (created.row) {
                    number = created.row.number ?? null;
                    if (collection === 'Orders')
                        this.statuses.set(String(id), created.row.status ?? null);
                }
                this.byLocalId.set(`${collection}\u0000${data.local_id}`, String(id));
            }
            this.remember(collection, [localPk, data.local_id], String(id));
        } else {
            id = await this.resolve(collection, localPk, true);
            // A delete of a row the cloud never had leaves nothing to do.
            if (!id && op === 'delete') return null;
            if (!id) refuse(`${where}: ${collection} "${localPk}" is not in the cloud`);
            if (op === 'delete') data.is_deleted = true;
            if ('local_id' in data) this.forgetReadAhead(collection);
            this.statuses.delete(String(id));
            await service.updateOne(id, data);
        }
        id = String(id);
        if (completes) this.completing.push(id);
        if (collection === 'Orders') {
            if (number === undefined)
                number = (await this.trx('Orders').where({ id }).first('number'))?.number ?? null;
            this.numbers.set(id, number);
            const isCheckoutOrder = localPk === this.checkoutId;
            if (isCheckoutOrder || (op === 'create' && !this.orderId)) this.orderId = id;
        }
        return id;
    }

    // Completes the orders this request completes, now that their rows are stored: the database
    // judges each against its stored lines and costs them. An order of a known status (read
    // ahead, or made here) is not read again.
    async completeOrders() {
        for (const id of new Set(this.completing.splice(0))) {
            const status = this.statuses.has(id)
                ? this.statuses.get(id)
                : (await this.trx('Orders').where({ id }).first('status'))?.status;
            // As "status <> 'Completed'" finds them: an order without a status stays as it is.
            if (isEmpty(status) || status === 'Completed') continue;
            await this.rows.updateOne('Orders', id, { status: 'Completed' });
            this.statuses.set(id, 'Completed');
        }
    }

    // The checkout's own order when the cloud holds it finished already, with a mapping of every
    // row the request names; null when the request does not complete a stored sale. A row the
    // request adds (a create the cloud does not hold, a delete of a live row) would change a
    // final sale: refused.
    async finishedSale(operations) {
        const sale = operations.find(
            (o) =>
                o.collection === 'Orders' &&
                o.op === 'create' &&
                o.localPk === this.checkoutId &&
                o.payload.status === 'Completed',
        );
        if (!sale) return null;
        const localIdOf = (o) => (isEmpty(o.payload.local_id) ? o.localPk : String(o.payload.local_id));
        const localId = localIdOf(sale);
        const stored = this.byLocalId.has(`Orders\u0000${localId}`)
            ? this.storedOrders.get(localId)
            : await this.trx('Orders')
                  .where({ subscription: this.tenant, local_id: localId })
                  .first('id', 'number', 'status');
        if (stored?.status !== 'Completed' && stored?.status !== 'Void') return null;
        const mappings = [];
        for (const operation of operations) {
            const { collection, op, localPk } = operation;
            let id;
            if (operation === sale) {
                id = String(stored.id);
            } else if (op === 'create') {
                id = await this.resolve(collection, localIdOf(operation), false);
                if (!id) throw new SaleFinishedError();
            } else {
                id = await this.resolve(collection, localPk, true);
                const row =
                    id && op === 'delete'
                        ? await this.trx(collection).where({ id }).first('is_deleted')
                        : null;
                if (row && ![true, 1, '1'].includes(row.is_deleted)) throw new SaleFinishedError();
            }
            if (id) mappings.push({ collection, local_pk: localPk, cloud_id: String(id) });
        }
        return { id: String(stored.id), number: stored.number ?? '', mappings };
    }

    async orderNumberOfCheckout() {
        const id = this.orderId ?? (await this.findOne('Orders', 'local_id', this.checkoutId));
        if (!id) return '';
        if (this.numbers.has(id)) return this.numbers.get(id) ?? '';
        const row = await this.trx('Orders').where({ id }).first('number');
        return row?.number ?? '';
    }
}

// Applies the operations, one mapping per row written, in the request's order. The rows that
// make up a sale go first; then the orders the request completes are completed (once the
// cashier's costs are filled and `beforeCompletion` has run), and their payment and stock rows
// follow, whatever their place in the request.
export async function applyOperations(batch, operations, { beforeCompletion } = {}) {
    const written = []; // [index of the operation, mapping]
    const applyAll = async (part) => {
        for (const [index, operation] of part) {
            let cloudId;
            try {
                cloudId = await batch.apply(operation);
            } catch (error) {
                const field = error?.extensions?.field;
                const clash = isDirectusError(error, ErrorCode.RecordNotUnique);
                if (clash && field === 'dining_table_claim_key')
                    throw new TableClaimedError({ collection: 'Orders', field });
                throw error;
            }
            if (cloudId) {
                const { collection, localPk } = operation;
                written.push([index, { collection, local_pk: localPk, cloud_id: cloudId }]);
            }
        }
    };
    const numbered = operations.map((operation, index) => [index, operation]);
    await applyAll(numbered.filter(([, o]) => !AFTER_SALE.has(o.collection)));
    await batch.rows.settle();
    await fillCashierCosts(batch, written.map(([, mapping]) => mapping));
    await beforeCompletion?.();
    await batch.completeOrders();
    await applyAll(numbered.filter(([, o]) => AFTER_SALE.has(o.collection)));
    await batch.rows.finish();
    return written.sort(([a], [b]) => a - b).map(([, mapping]) => mapping);
}

// The orders a request writes, by their device ids: two requests writing one of them (another
// till, a retry under a new id) take turns, so the second finds what the first stored.
// PostgreSQL runs them side by side otherwise; SQLite one at a time anyway.
export async function lockSales(trx, tenant, operations) {
    if (!isPostgres(trx)) return;
    const keys = new Set();
    for (const { collection, localPk, payload } of operations) {
        if (collection === 'Orders')
            keys.add(`${tenant}:${isEmpty(payload.local_id) ? localPk : payload.local_id}`);
    }
    // In one order, so that two requests never wait for each other.
    for (const key of [...keys].sort())
        await trx.raw('SELECT pg_advisory_xact_lock(hashtextextended(?, 0))', [key]);
}

export async function completeCheckout(req, { services, database, getSchema }) {
    const accountability = req.accountability;
    if (!accountability?.user) throw new ForbiddenError();
    const { checkoutId, operations } = readRequest(req.body);
    checkSaleTotals(operations);
    // Same checkout id and same operations: the same request again.
    const hash = createHash('sha256').update(JSON.stringify(req.body.operations)).digest('hex');
    const schema = req.schema ?? (await getSchema());
    await ensureLedger(database);
    const { tenant, role } = await callerIn(database, accountability.user);

    // Sends of one checkout never interleave: the first claims its id (keptAnswer) and the
    // others wait for its answer.
    return inTenantTurn(tenant, () => database.transaction(async (trx) => {
        // The guard's checks take the caller as read for this request.
        knowCaller(trx, accountability, { id: accountability.user, tenant, role });
        await lockSales(trx, tenant, operations);
        const kept = await keptAnswer(trx, tenant, checkoutId);
        if (kept?.hash === hash) return kept.answer;

        const batch = new Batch({
            services, schema, accountability, trx, tenant, checkoutId, role,
        });
        await batch.readAhead(operations);
        const finished = await batch.finishedSale(operations);
        if (finished) return { order_number: finished.number, mappings: finished.mappings };
        const mappings = await applyOperations(batch, operations);
        const answer = { order_number: await batch.orderNumberOfCheckout(), mappings };
        await keepAnswer(trx, tenant, checkoutId, hash, answer);
        return answer;
    }));
}
