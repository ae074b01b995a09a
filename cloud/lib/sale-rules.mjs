// A sale's rules hold where its rows are stored: triggers of the database (sale-triggers.mjs)
// judge every write of a sale's rows inside the write's own transaction, whatever path made it
// ("/items" in any payload shape, GraphQL, imports, the checkout and loyalty actions, the flows)
// and however many writes arrive at once:
// - a Completed or Void order gets no new, changed or moved line, production or material from a
//   cashier, and keeps its figures; a Completed one may still be voided;
// - an order a cashier completes adds up from its live lines by the till's arithmetic, its stock
//   rows take out no more than its lines and materials hold, and its lines are costed from the
//   goods of that moment for their final quantities;
// - a cashier's stock rows and statements are those of one of their sales or its void;
// - an order's, a stock row's and a statement's time lies no more than five minutes ahead of the
//   server's clock;
// - one order per tenant and device id ("local_id"); a sale's points are earned, redeemed and
//   reversed once.
// This module sets them up (for a new server and an existing one, at every start) and turns a
// trigger's refusal into the answer a client gets. It is shared by the guard and the checkout
// extension (both import it by its plain path).

import { clearSystemCache } from '@directus/api/cache';
import {
    createError,
    ForbiddenError,
    InvalidPayloadError,
    isDirectusError,
} from '@directus/errors';

import { saleTables } from '../schema/collections.mjs';
import { isPostgres, isUuid } from './engine.mjs';
import { SaleRejectedError } from './sale-checks.mjs';
import { installSaleTriggers } from './sale-triggers.mjs';
import { orderOfTenant } from './write-facts.mjs';

export const SaleFinishedError = createError(
    'SALE_ALREADY_FINISHED',
    'The sale was already completed or voided, on this or another device; nothing of this ' +
        'request was written.',
    409,
);

// A write of a sale's row that met its order being written by another request past its turn
// (PostgreSQL): nothing of it was written, and sent again it finds the order as that request
// left it. Not a judgement of the sale.
export const SaleBusyError = createError(
    'SALE_BEING_WRITTEN',
    'The order is being written by another request; nothing of this request was written. ' +
        'Send it again.',
    409,
);

// PostgreSQL's answers to a write that waited too long for a lock, or that two writes waiting
// for each other broke off.
const BUSY_CODES = new Set(['55P03', '40P01']);

// A trigger's refusal: SQLite's RAISE(ABORT) is a constraint error, PostgreSQL's RAISE
// EXCEPTION code P0001; the message ends with "brindo:<code>[:<reason>]".
export function saleErrorOf(error) {
    if (!error || isDirectusError(error)) return error;
    if (BUSY_CODES.has(error.code)) return new SaleBusyError();
    const raised = error.code === 'SQLITE_CONSTRAINT' || error.code === 'P0001';
    const message = String(error.message ?? '');
    const at = message.lastIndexOf('brindo:');
    if (!raised || at < 0) return error;
    const [code, ...rest] = message.slice(at + 'brindo:'.length).split(':');
    const reason = rest.join(':').trim() || undefined;
    switch (code) {
        case 'SALE_ALREADY_FINISHED':
            return new SaleFinishedError();
        case 'SALE_BEING_WRITTEN':
            return new SaleBusyError();
        case 'INVALID_SALE':
            return new SaleRejectedError({ reason });
        case 'FORBIDDEN':
            return new ForbiddenError({ reason });
        case 'INVALID_PAYLOAD':
            return new InvalidPayloadError({ reason });
        default:
            return error;
    }
}

// An order of the caller's tenant (and, for a cashier, of a branch they hold), named by its
// cloud id, in any letter case as PostgreSQL compares uuids, or by the device's id; null
// otherwise.
export async function orderNamed(value, caller, database, held) {
    if (value === undefined || value === null || value === '') return null;
    const key = String(value);
    const order = await orderOfTenant(caller.tenant, key, database, async () => {
        const row = await database('Orders')
            .where({ subscription: caller.tenant })
            .andWhere((q) => {
                q.where('local_id', key);
                if (isUuid(key)) q.orWhere('id', key.toLowerCase());
            })
            .first('id', 'branch');
        return row ?? null;
    });
    if (!order) return null;
    return held && !held.has(String(order.branch)) ? null : order;
}

// The role that last wrote a row of a sale ("writer_role"), stamped by the guard on every write
// through the item services: a cashier's ("kasir"), an owner's or admin's, or the server's own
// (the administrator, and the extensions writing without a user). Its column, on a new server
// and on one set up before it existed; rows stored before count as a cashier's, and only the
// stamp of a row's next write decides how that write is judged.
async function stampColumns(trx) {
    let added = false;
    for (const table of saleTables) {
        if (await trx.schema.hasColumn(table, 'writer_role')) continue;
        await trx.schema.alterTable(table, (t) => t.string('writer_role', 16).defaultTo('kasir'));
        added = true;
    }
    // A cashier's rights on these tables list their fields; a server seeded before the stamp
    // lets it be written too.
    const listed = await trx('directus_permissions')
        .whereIn('collection', saleTables)
        .whereIn('action', ['create', 'update'])
        .select('id', 'fields');
    for (const { id, fields } of listed) {
        const names = String(fields ?? '').split(',');
        if (!fields || names.includes('*') || names.includes('writer_role')) continue;
        await trx('directus_permissions')
            .where({ id })
            .update({ fields: [...names, 'writer_role'].join(',') });
        added = true;
    }
    return added;
}

async function hasIndex(trx, name, postgres) {
    const found = postgres
        ? await trx('pg_indexes').where({ indexname: name }).first('indexname')
        : await trx('sqlite_master').where({ type: 'index', name }).first('name');
    return Boolean(found);
}

// One order per tenant and device id. A server that already holds several orders of one local
// id keeps it on the first (by id) and gives the others "<local id>#<their id>", so the index
// can be made; the log says how many.
async function oneOrderPerLocalId(trx, log, postgres) {
    if (await hasIndex(trx, 'orders_tenant_local_id_once', postgres)) return;
    const repeated = await trx('Orders as o')
        .whereNotNull('o.local_id')
        .whereExists((q) =>
            q
                .select(trx.raw('1'))
                .from('Orders as e')
                .whereRaw('e.subscription = o.subscription AND e.local_id = o.local_id')
                .andWhereRaw('e.id < o.id'),
        )
        .pluck('o.id');
    for (let i = 0; i < repeated.length; i += 100) {
        await trx('Orders')
            .whereIn('id', repeated.slice(i, i + 100))
            .update({ local_id: trx.raw("substr(local_id, 1, 200) || '#' || CAST(id AS text)") });
    }
    if (repeated.length)
        log.warn(`brindo-guard: ${repeated.length} orders shared a local id; renamed to keep one each`);
    await trx.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS orders_tenant_local_id_once ' +
            'ON "Orders" (subscription, local_id)',
    );
}

// A sale's points move once per kind: earned, redeemed, and each reversed at most once.
const POINT_KINDS = "('earn', 'redeem', 'reverse_earn', 'reverse_redeem')";

async function pointsOncePerSale(trx, log, postgres) {
    if (!(await trx.schema.hasTable('LoyaltyEvents'))) return;
    if (await hasIndex(trx, 'loyalty_events_once_per_sale', postgres)) return;
    const twice = await trx('LoyaltyEvents')
        .whereRaw(`kind IN ${POINT_KINDS}`)
        .whereNotNull('orders')
        .groupBy('subscription', 'orders', 'kind')
        .havingRaw('count(*) > 1')
        .first('orders');
    if (twice) {
        // The ledger is the members' history: it is not rewritten to make the index.
        log.warn('brindo-guard: a sale moved points twice before; points are kept once per sale ' +
            'by the settlement alone on this server');
        return;
    }
    await trx.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS loyalty_events_once_per_sale ' +
            `ON "LoyaltyEvents" (subscription, orders, kind) WHERE kind IN ${POINT_KINDS}`,
    );
}

// A statement stored before its order's id was read in one form may name the order in other
// letters (PostgreSQL found it so); it gets the id's own form, so it counts in the sale's
// payments and refunds. Written as the server's own change.
async function statementOrderIds(trx) {
    await trx.raw(`UPDATE "AccountStatements" AS s SET entity_id = lower(s.entity_id),
            writer_role = 'server'
        WHERE s.entity = 'Orders' AND s.entity_id <> lower(s.entity_id)
            AND s.entity_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
            AND EXISTS (SELECT 1 FROM "Orders" o WHERE o.subscription = s.subscription
                AND o.id = CASE WHEN s.entity_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    THEN s.entity_id::uuid END)`);
}

// Sets the rules up once the collections exist; a server started only to write the schema
// snapshot has none yet.
export async function ensureSaleRules(database, log) {
    if (!(await database.schema.hasTable('Orders'))) return;
    const postgres = isPostgres(database);
    const added = await database.transaction(async (trx) => {
        const stamped = await stampColumns(trx);
        await oneOrderPerLocalId(trx, log, postgres);
        await pointsOncePerSale(trx, log, postgres);
        if (postgres) await statementOrderIds(trx);
        await installSaleTriggers(trx, postgres);
        return stamped;
    });
    // Fields and rights read before the new column would leave the stamp out of every write.
    if (added) await clearSystemCache({ forced: true });
}
