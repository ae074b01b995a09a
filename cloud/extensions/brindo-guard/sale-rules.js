// A sale's rules, whichever path writes it: "/items", the checkout endpoint and its row writer,
// the loyalty actions and the flows all write through the guard's filters, which call these for
// a cashier's rows.
// - A Completed or Void order is final: no line, production or material is added to it or moved
//   onto it, and its stock rows and statements are only those of the sale itself or its void.
// - An order becomes Completed only when its stored lines add up to its figures by the cart
//   arithmetic; the server then costs its lines from the items of that moment.
// - A sale's stock rows take out no more of an item than its lines and materials hold; a void's
//   bring back no more than the sale took out; a sale's payment is its total, booked once, and a
//   void's refund is that payment, once.
// A checkout writes the order before its lines. Inside a transaction opened with openSale the
// completion is judged by closeSale, once every row of the request is stored, and the rows of an
// order completed in that transaction are still its own to write.
//
// This module is shared by the guard and the checkout extension (both import it by its plain
// path), so a sale opened by one is seen by the other.

import { createError } from '@directus/errors';

import { isUuid } from '../../lib/engine.mjs';
import { checkStoredSale } from '../brindo-checkout/sale-checks.js';
import { costSaleLines } from '../brindo-checkout/sale-costs.js';
import { refused } from '../../lib/tenancy.mjs';

export const SaleFinishedError = createError(
    'SALE_ALREADY_FINISHED',
    'The sale was already completed or voided, on this or another device; nothing of this ' +
        'request was written.',
    409,
);

const isFinished = (order) => order?.status === 'Completed' || order?.status === 'Void';
const isLive = (row) => ![true, 1, '1'].includes(row.is_deleted);
const amount = (v) => (v === null || v === undefined || v === '' ? 0 : Number(v));

const sales = new WeakMap(); // transaction -> orders completed in it: [{tenant, id | localId}]

// Marks trx as the transaction of one sale request: completions wait for closeSale.
export function openSale(trx) {
    sales.set(trx, []);
}

// Judges every order completed since openSale against its stored lines, then costs the lines.
export async function closeSale(trx) {
    const completed = sales.get(trx) ?? [];
    sales.delete(trx);
    const judged = new Set();
    for (const { tenant, id, localId } of completed) {
        const order = await trx('Orders')
            .where({ subscription: tenant })
            .andWhere(id ? { id } : { local_id: localId })
            .first();
        if (!order || judged.has(String(order.id)) || order.status !== 'Completed') continue;
        judged.add(String(order.id));
        await finish(trx, tenant, order);
    }
}

function completedHere(database, order) {
    return (sales.get(database) ?? []).some(
        (c) =>
            c.tenant === String(order.subscription) &&
            (String(c.id) === String(order.id) ||
                (c.localId !== undefined && String(c.localId) === String(order.local_id))),
    );
}

// Whether rows of the order may still be added or changed by this write.
export function isFinal(database, order) {
    return isFinished(order) && !completedHere(database, order);
}

// A new order has no stored lines yet. The stored order is locked first, so that a line written
// beside this completion (which locks the order too) is either counted or refused.
async function finish(database, tenant, order) {
    if (order.id !== null) {
        await database('Orders')
            .where({ subscription: tenant, id: order.id })
            .forNoKeyUpdate()
            .first('id');
    }
    const lines =
        order.id === null
            ? []
            : await database('OrderItems')
                  .where({ subscription: tenant, orders: order.id })
                  .select('price', 'qty', 'subtotal', 'is_deleted');
    checkStoredSale(order, lines.filter(isLive));
    if (order.id !== null) await costSaleLines(database, tenant, order.id);
}

// An order of the caller's tenant (and, for a cashier, of a branch they hold), named by its
// cloud id or the device's id; null otherwise. Locked until the write ends, so that two writes
// judged against one sale never both pass.
export async function orderNamed(value, caller, database, held) {
    if (value === undefined || value === null || value === '') return null;
    const key = String(value);
    const order = await database('Orders')
        .where({ subscription: caller.tenant })
        .andWhere((q) => {
            q.where('local_id', key);
            if (isUuid(key)) q.orWhere('id', key);
        })
        .forNoKeyUpdate()
        .first();
    if (!order) return null;
    return held && !held.has(String(order.branch)) ? null : order;
}

// Locked like orderNamed: a row added to an order and the order's completion take turns.
const orderById = (database, tenant, id) =>
    isUuid(String(id ?? ''))
        ? database('Orders')
              .where({ subscription: tenant, id: String(id) })
              .forNoKeyUpdate()
              .first()
        : null;

async function orderOfProduction(database, tenant, production) {
    if (!isUuid(String(production ?? ''))) return null;
    const run = await database('Productions')
        .where({ subscription: tenant, id: String(production) })
        .first('orders');
    return run ? orderById(database, tenant, run.orders) : null;
}

// An order a cashier completes: at once against its stored lines, or inside a sale when the
// sale closes.
async function completes(database, caller, stored, payload) {
    if (sales.has(database) && (stored || payload.local_id)) {
        sales.get(database).push(
            stored
                ? { tenant: caller.tenant, id: String(stored.id) }
                : { tenant: caller.tenant, localId: String(payload.local_id) },
        );
        return;
    }
    await finish(database, caller.tenant, { ...stored, ...payload, id: stored?.id ?? null });
}

async function checkOrder(database, caller, payload, rows) {
    if (payload.status !== 'Completed') return;
    // The number and loyalty fields sent are dropped after this check; the stored ones count.
    const sent = Object.fromEntries(
        Object.entries(payload).filter(([f]) => f !== 'number' && !f.startsWith('loyalty_')),
    );
    if (!rows) return completes(database, caller, null, sent);
    for (const row of rows) {
        if (row.status !== 'Completed') await completes(database, caller, row, sent);
    }
}

// A row added to an order, or moved onto one: never onto a final one.
async function checkPartOfOrder(database, caller, collection, payload, rows) {
    const field = collection === 'ProductionMaterials' ? 'production' : 'orders';
    if (!(field in payload)) return;
    const sent = String(payload[field] ?? '');
    const moved = !rows || rows.some((row) => String(row[field] ?? '') !== sent);
    if (!moved) return;
    const order =
        field === 'production'
            ? await orderOfProduction(database, caller.tenant, payload.production)
            : await orderById(database, caller.tenant, payload.orders);
    if (order && isFinal(database, order)) throw new SaleFinishedError();
}

// What a sale still may take out of each item: its live lines and the materials of its
// productions, less what its live stock rows took out already.
async function leftToTakeOut(database, order, item) {
    const where = { subscription: order.subscription };
    const lines = await database('OrderItems')
        .where({ ...where, orders: order.id, item })
        .select('qty', 'is_deleted');
    const materials = await database('ProductionMaterials as m')
        .join('Productions as p', 'p.id', 'm.production')
        .where({ 'p.subscription': order.subscription, 'p.orders': order.id })
        .andWhere('m.material_item', item)
        .select('m.qty', 'm.is_deleted', 'p.is_deleted as run_deleted');
    const taken = await stockOfOrder(order, item, database);
    const sold =
        lines.filter(isLive).reduce((sum, l) => sum + amount(l.qty), 0) +
        materials
            .filter((m) => isLive(m) && isLive({ is_deleted: m.run_deleted }))
            .reduce((sum, m) => sum + amount(m.qty), 0);
    return sold - taken.out;
}

// The order's stock taken out per item, and what voids brought back, from its live movements.
async function stockOfOrder(order, item, database) {
    const rows = await database('Stocks')
        .where({ subscription: order.subscription, item })
        .andWhere((q) =>
            q
                .where('orders', order.id)
                .orWhere((r) =>
                    r.whereNull('orders').andWhere('note', `Penjualan ${order.number}`),
                ),
        )
        .select('qty', 'note', 'is_deleted');
    let out = 0;
    let back = 0;
    for (const row of rows.filter(isLive)) {
        const qty = amount(row.qty);
        if (String(row.note ?? '').startsWith('Pembatalan ')) back += qty;
        else if (qty < 0) out -= qty;
    }
    return { out, back };
}

// A cashier's stock movement: a sale's goods going out, no more than it sold, or a void's coming
// back, never more than the sale took.
async function checkStock(database, caller, payload, held) {
    const sold = 'A cashier records stock only for a sale or its void.';
    const order = payload.orders ? await orderNamed(payload.orders, caller, database, held) : null;
    if (!order || !payload.item) throw refused(sold);
    const qty = amount(payload.qty);
    const note = String(payload.note ?? '');
    if (note.startsWith('Penjualan ')) {
        if (qty > 0 || (order.status !== 'Completed' && order.status !== 'Saved'))
            throw refused(sold);
        if (-qty > (await leftToTakeOut(database, order, payload.item))) throw refused(sold);
        return;
    }
    const { out, back } = await stockOfOrder(order, payload.item, database);
    if (order.status !== 'Void' || qty < 0 || back + qty > out) throw refused(sold);
}

// A cashier's statement: a sale's payment of its total, or the void's refund of that payment,
// each once.
async function checkStatement(database, caller, payload, held) {
    const sold = 'A cashier records money only for a sale or its void.';
    const order = await orderNamed(payload.entity_id, caller, database, held);
    if (!order) throw refused(sold);
    const booked = (
        await database('AccountStatements')
            .where({ subscription: caller.tenant, entity: 'Orders' })
            .whereIn('entity_id', [order.id, order.local_id].filter((v) => v))
            .select('type', 'amount', 'is_deleted')
    ).filter(isLive);
    const paid = booked.filter((r) => r.type === 'Debit');
    const value = amount(payload.amount);
    if (payload.type === 'Debit') {
        if (order.status !== 'Completed' || paid.length || value !== amount(order.total))
            throw refused(sold);
        return;
    }
    const refunded = booked.some((r) => r.type === 'Credit');
    const due = -paid.reduce((sum, r) => sum + amount(r.amount), 0);
    const refund = payload.type === 'Credit' && order.status === 'Void';
    if (!refund || refunded || !paid.length || value !== due) throw refused(sold);
}

// A cashier's write of a sale's rows. `rows` are the stored rows of an update, null for a create;
// `held` the branches the cashier holds.
export async function checkSaleWrite({ collection, payload, rows, caller, database, held }) {
    switch (collection) {
        case 'Orders':
            return checkOrder(database, caller, payload, rows);
        case 'OrderItems':
        case 'Productions':
        case 'ProductionMaterials':
            return checkPartOfOrder(database, caller, collection, payload, rows);
        case 'Stocks':
            return rows ? undefined : checkStock(database, caller, payload, held);
        case 'AccountStatements':
            return rows ? undefined : checkStatement(database, caller, payload, held);
        default:
    }
}
