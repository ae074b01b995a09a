// The self-order service: table QR tokens, customer orders placed through them and the review
// of those orders. Only a digest of a table's token is stored; the raw token is answered once,
// when it is made. Every query is confined to the caller's tenant, or for a customer to the
// tenant and branch of the table whose token they hold.

import { createHash, randomBytes } from 'node:crypto';

import emitter from '@directus/api/emitter';
import { ErrorCode, isDirectusError } from '@directus/errors';

import { branchesOf, roleOf } from '../../lib/tenancy.mjs';
import { ensureLedger, nextOrderNumber, shopDay } from '../../lib/ledger.mjs';
import { takePlace } from './limits.js';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const TOKEN_ACTIONS = new Set(['issue', 'rotate', 'disable']);
const REVIEW_ACTIONS = new Set(['approve', 'reject']);
const MAX_LINES = 50;
const MAX_QTY = 999;
const DINE_IN = 'DineIn';
// Items that are ingredients, not menu: never offered to a customer.
const NOT_SOLD = new Set(['raw_material', 'material']);

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isLive = (row) => row && !(row.is_deleted === true || row.is_deleted === 1);

// A refusal worded for the user, answered with its status.
function fail(status, message) {
    const error = new Error(message);
    error.serviceStatus = status;
    return error;
}

const badRequest = () => fail(400, 'Permintaan tidak valid.');

export const digestOf = (token) => createHash('sha256').update(token, 'utf8').digest('hex');

// An optional text of at most `max` characters: null when blank, refused when too long.
function optionalText(body, key, max) {
    const value = body[key];
    if (value === undefined || value === null) return null;
    if (typeof value !== 'string' || value.length > max) throw badRequest();
    const trimmed = value.trim();
    return trimmed === '' ? null : trimmed;
}

async function staffOf(req, database) {
    const user = req.accountability?.user;
    if (!user) throw fail(401, 'Sesi pengguna sudah berakhir.');
    const row = await database('directus_users')
        .select('subscription', 'role')
        .where('id', user)
        .first();
    if (!row?.subscription) throw fail(403, 'Akun ini tidak terhubung ke bisnis mana pun.');
    return { id: user, tenant: String(row.subscription), role: roleOf(row.role) };
}

// Writes as the server: the rights of the roles do not let anyone write these fields.
function serverItems(context, schema, collection, knex) {
    return new context.services.ItemsService(collection, { schema, accountability: null, knex });
}

// Runs `work` in one transaction and tells the server's listeners of its writes only once it
// has committed. Told inside it, a till's realtime subscription reads the row it is told of on
// another connection (SQLite's reader) before the commit, finds nothing and tells the till
// nothing. `work` gets the transaction and the options its writes take.
async function committed(database, work) {
    const told = [];
    const writes = { bypassEmitAction: (event) => told.push(event) };
    const result = await database.transaction((trx) => work(trx, writes));
    for (const { event, meta, context } of told) emitter.emitAction(event, meta, context);
    return result;
}

function qrFields(row) {
    return {
        self_order_enabled: row.self_order_enabled === true || row.self_order_enabled === 1,
        self_order_token_hint: row.self_order_token_hint ?? null,
        self_order_token_rotated_at: row.self_order_token_rotated_at ?? null,
    };
}

function orderUrl(env, token) {
    const url = new URL('/api/public/self-order', String(env.PUBLIC_URL ?? 'http://127.0.0.1'));
    url.searchParams.set('token', token);
    return url.toString();
}

export async function tableToken(req, context) {
    const { database, env, getSchema } = context;
    const caller = await staffOf(req, database);
    if (caller.role !== 'owner' && caller.role !== 'admin')
        throw fail(403, 'Hanya pemilik atau admin yang dapat mengatur QR meja.');
    const body = req.body;
    if (!isObject(body) || typeof body.table_id !== 'string' || !TOKEN_ACTIONS.has(body.action))
        throw badRequest();
    const table = UUID.test(body.table_id)
        ? await database('DiningTables')
              .where({ id: body.table_id, subscription: caller.tenant })
              .first()
        : null;
    if (!isLive(table)) throw fail(404, 'Meja tidak ditemukan di cloud.');

    let token = null;
    let changes;
    if (body.action === 'disable') {
        changes = {
            self_order_enabled: false,
            self_order_token_digest: null,
            self_order_token_hint: null,
        };
    } else {
        token = randomBytes(32).toString('base64url');
        changes = {
            self_order_enabled: true,
            self_order_token_digest: digestOf(token),
            self_order_token_hint: token.slice(-4),
            self_order_token_rotated_at: new Date().toISOString(),
        };
    }
    const schema = req.schema ?? (await getSchema());
    await serverItems(context, schema, 'DiningTables', database).updateOne(table.id, changes);
    const stored = await database('DiningTables').where({ id: table.id }).first();
    const answer = { ok: true, ...qrFields(stored) };
    if (token) answer.url = orderUrl(env, token);
    return answer;
}

function readLines(lines) {
    if (!Array.isArray(lines) || lines.length === 0 || lines.length > MAX_LINES)
        throw badRequest();
    return lines.map((line) => {
        if (!isObject(line) || typeof line.item !== 'string' || !UUID.test(line.item))
            throw badRequest();
        const qty = Number(line.qty);
        if (!Number.isInteger(qty) || qty < 1 || qty > MAX_QTY) throw badRequest();
        return { item: line.item, qty, note: optionalText(line, 'note', 500) };
    });
}

// The branch's price of an item (the last live row), else the item's own price.
async function priceOf(trx, table, item) {
    const rows = await trx('BranchItemPrice')
        .select('price')
        .where({ subscription: table.subscription, branch: table.branch, item: item.id })
        .andWhere((q) => q.whereNull('is_deleted').orWhere('is_deleted', false))
        .orderBy('date_created', 'asc')
        .orderBy('id', 'asc');
    const branchPrice = rows.length ? rows[rows.length - 1].price : null;
    return Math.round(Number(branchPrice ?? item.price ?? 0)) || 0;
}

export async function submitOrder(req, context) {
    const { database } = context;
    const body = req.body;
    if (!isObject(body) || typeof body.token !== 'string') throw badRequest();
    if (body.token.length < 16 || body.token.length > 128) throw badRequest();
    const customer = {
        self_order_customer_name: optionalText(body, 'customer_name', 100),
        self_order_customer_phone: optionalText(body, 'customer_phone', 50),
        self_order_customer_email: optionalText(body, 'customer_email', 100),
    };
    const note = optionalText(body, 'note', 500);
    const lines = readLines(body.lines);

    const digest = digestOf(body.token);
    const table = await database('DiningTables').where({ self_order_token_digest: digest }).first();
    const enabled = table && (table.self_order_enabled === true || table.self_order_enabled === 1);
    if (!isLive(table) || !enabled) throw fail(403, 'QR meja ini tidak berlaku lagi.');

    const release = await takePlace(digest, String(req.ip ?? req.socket?.remoteAddress ?? ''));
    const tooMany = 'Terlalu banyak pesanan dalam waktu singkat. Coba lagi beberapa menit lagi.';
    if (!release) throw fail(429, tooMany);
    try {
        return await placeOrder(context, req, table, { customer, note, lines });
    } catch (error) {
        // A refused order does not count against the table or the address.
        release();
        throw error;
    }
}

// A menu item the customer may order: live, of a live product, and not an ingredient.
async function sellableItem(trx, table, id) {
    const item = await trx('Items').where({ id, subscription: table.subscription }).first();
    if (!isLive(item) || NOT_SOLD.has(String(item.item_role ?? '').toLowerCase())) return null;
    if (item.product) {
        const product = await trx('Products')
            .where({ id: item.product, subscription: table.subscription })
            .first('is_deleted');
        if (!isLive(product)) return null;
    }
    return item;
}

// The order waits for review without a sale number: it takes one only when approved, so a
// rejected or refused order never uses one up.
async function placeOrder(context, req, table, { customer, note, lines }) {
    const { database, getSchema } = context;
    const schema = req.schema ?? (await getSchema());
    return committed(database, async (trx, writes) => {
        const priced = [];
        for (const line of lines) {
            const item = await sellableItem(trx, table, line.item);
            if (!item) throw fail(400, 'Menu yang dipesan sudah tidak tersedia.');
            const price = await priceOf(trx, table, item);
            priced.push({ ...line, product: item.product ?? null, price });
        }
        const total = priced.reduce((sum, line) => sum + line.price * line.qty, 0);
        const now = new Date().toISOString();
        const orderId = await serverItems(context, schema, 'Orders', trx).createOne({
            subscription: table.subscription,
            branch: table.branch,
            dining_table: table.id,
            // A table's guests eat in; the till's lists read the type from the order.
            order_type: DINE_IN,
            source: 'SelfOrder',
            status: 'Incoming',
            incoming_at: now,
            created_at: now,
            subtotal: total,
            total,
            note,
            ...customer,
            self_order_payment_status: 'Unpaid',
            is_deleted: false,
        }, writes);
        await serverItems(context, schema, 'OrderItems', trx).createMany(
            priced.map((line) => ({
                subscription: table.subscription,
                branch: table.branch,
                orders: orderId,
                product: line.product,
                item: line.item,
                price: line.price,
                qty: line.qty,
                subtotal: line.price * line.qty,
                note: line.note,
                is_deleted: false,
            })),
            writes,
        );
        return { ok: true, order_id: String(orderId), total };
    });
}

// A till finds a row it holds in the cloud again by the row's key ("local_id"), as it finds the
// rows it made itself: keyed when approved, the held order and its lines are what a till's sale
// completes and replaces, not rows beside them. The row's own id is its key.
function keyOf(row) {
    return row.local_id === null || row.local_id === undefined || row.local_id === ''
        ? { local_id: String(row.id) }
        : {};
}

async function keyLines(context, schema, trx, writes, order) {
    const lines = await trx('OrderItems')
        .select('id', 'local_id')
        .where({ orders: order.id, subscription: order.subscription });
    const items = serverItems(context, schema, 'OrderItems', trx);
    for (const line of lines) {
        const key = keyOf(line);
        if (key.local_id) await items.updateOne(line.id, key, writes);
    }
}

export async function reviewOrder(req, context) {
    const { database, getSchema } = context;
    const caller = await staffOf(req, database);
    const body = req.body;
    if (!isObject(body) || typeof body.order_id !== 'string' || !REVIEW_ACTIONS.has(body.action))
        throw badRequest();
    const reason = optionalText(body, 'reason', 500);
    if (body.action === 'reject' && !reason) throw fail(400, 'Alasan penolakan wajib diisi.');
    const schema = req.schema ?? (await getSchema());
    await ensureLedger(database);

    // Two decisions on one order never interleave: the first holds the order's row.
    return committed(database, async (trx, writes) => {
        const order = UUID.test(body.order_id)
            ? await trx('Orders')
                  .where({ id: body.order_id, subscription: caller.tenant })
                  .forNoKeyUpdate()
                  .first()
            : null;
        if (!isLive(order) || order.source !== 'SelfOrder')
            throw fail(404, 'Pesanan tidak ditemukan.');
        if (caller.role === 'kasir' && !(await branchesOf(caller, trx)).has(String(order.branch)))
            throw fail(404, 'Pesanan tidak ditemukan.');
        if (order.status !== 'Incoming') {
            return {
                ok: true,
                applied: false,
                status: order.status,
                message: 'Pesanan ini sudah diputuskan sebelumnya.',
            };
        }
        const orders = serverItems(context, schema, 'Orders', trx);
        const changes =
            body.action === 'approve'
                ? {
                      status: 'Saved',
                      dining_table_claim_key: order.dining_table ?? null,
                      // An order placed before the type was set takes it now.
                      ...(order.order_type ? {} : { order_type: DINE_IN }),
                      ...keyOf(order),
                  }
                : { status: 'Void', self_order_rejection_reason: reason };
        try {
            await orders.updateOne(order.id, changes, writes);
        } catch (error) {
            if (isDirectusError(error, ErrorCode.RecordNotUnique)) {
                return {
                    ok: false,
                    applied: false,
                    message: 'Meja ini masih dipakai pesanan lain. Selesaikan pesanan itu dulu.',
                };
            }
            throw error;
        }
        if (body.action === 'approve') {
            // An approved order becomes a sale of the day it was approved, with its number.
            if (!order.number) {
                const number = await nextOrderNumber(trx, caller.tenant, shopDay(null));
                await orders.updateOne(order.id, { number }, writes);
            }
            await keyLines(context, schema, trx, writes, order);
        }
        return { ok: true, applied: true, status: changes.status };
    });
}
