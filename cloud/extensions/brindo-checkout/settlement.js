// The loyalty settlement actions: "status", "complete", "receipt" and "checkout-context".
//
// "complete" writes a sale that carries a loyalty account (the same operations as
// /brindo-checkout/complete, held to the same sale checks and costs) and settles its points, in
// one transaction and once per request id: a settled id answers its kept result and writes
// nothing. A sale's points are settled once, with the sale, whatever the request id: a sale the
// cloud holds finished already (sent again under another id, or completed as a plain sale) is
// answered from what is stored and earns or redeems nothing. An online request that breaks a loyalty
// rule is refused with 409 and leaves nothing, so "status" then answers "unknown"; an offline
// request describes a sale that already happened, so a broken loyalty rule only sets the
// order's loyalty_state to "rejected" and earns nothing. Every query is confined to the caller's tenant,
// and the sale's rows, a void's and a receipt's are written and read under the caller's own
// rights, as "/items" and "/complete" would; the loyalty fields and point events are the server's.

import { randomUUID } from 'node:crypto';

import { createError, ForbiddenError } from '@directus/errors';

import { isUuid } from '../../lib/engine.mjs';
import { ensureLedger } from '../../lib/ledger.mjs';
import { checkSaleTotals } from '../../lib/sale-checks.mjs';
import { branchesOf, lockTenant } from '../../lib/tenancy.mjs';
import { applyOperations, Batch, lockSales, readRequest } from './checkout.js';
import { keepAnswer, keptRequest, RequestIdReused } from './request-answers.js';

const refusal = (code, message) => createError(code, message, 409);
const Refusals = {
    LOYALTY_PROGRAM_DISABLED: refusal('LOYALTY_PROGRAM_DISABLED', 'The loyalty programme is off.'),
    LOYALTY_RULES_CHANGED: refusal('LOYALTY_RULES_CHANGED', 'The loyalty programme changed.'),
    LOYALTY_ACCOUNT_INACTIVE: refusal('LOYALTY_ACCOUNT_INACTIVE', 'The loyalty account is not active.'),
    LOYALTY_CUSTOMER_MISMATCH: refusal('LOYALTY_CUSTOMER_MISMATCH', 'The order is not for this member.'),
    LOYALTY_INVALID_ITEMS: refusal('LOYALTY_INVALID_ITEMS', 'An item of the sale does not exist.'),
    LOYALTY_PRICE_CHANGED: refusal('LOYALTY_PRICE_CHANGED', 'A price of the sale has changed.'),
    LOYALTY_TOTAL_MISMATCH: refusal('LOYALTY_TOTAL_MISMATCH', 'The totals of the sale do not add up.'),
    REDEMPTION_NOT_ALLOWED: refusal('REDEMPTION_NOT_ALLOWED', 'These points may not be redeemed.'),
    LOYALTY_PAYMENT_MISMATCH: refusal('LOYALTY_PAYMENT_MISMATCH', 'The payment is below the total.'),
};
const InvalidLoyaltyInput = createError(
    'INVALID_LOYALTY_INPUT',
    (ext) => ext?.reason ?? 'The loyalty input is not valid.',
    400,
);
const SETTLING = ['complete', 'void', 'void-pending'];
const RECEIPT_COLLECTIONS = [
    'Customers', 'Orders', 'Productions', 'ProductionMaterials', 'Stocks', 'OrderItems',
    'AccountStatements',
];

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const invalid = (reason) => {
    throw new InvalidLoyaltyInput({ reason });
};
const num = (v) => (v === null || v === undefined || v === '' ? 0 : Number(v));
const isOn = (v) => v === true || v === 1 || v === '1';
const isLive = (q) => q.whereNull('is_deleted').orWhere('is_deleted', false);

// Rounds half away from zero, as the till does.
const roundHalf = (x) => Math.sign(x) * Math.round(Math.abs(x));
const percentOf = (base, percent) => roundHalf((percent * base) / 100);

function textOf(body, key) {
    const value = body[key];
    if (typeof value !== 'string' || value.trim() === '' || value.length > 255)
        invalid(`"${key}" must be a text of 1 to 255 characters`);
    return value;
}

function wholeOf(body, key, min) {
    const value = body[key];
    if (!Number.isSafeInteger(value) || value < min) invalid(`"${key}" must be a whole number`);
    return value;
}

function readComplete(body) {
    const requestId = textOf(body, 'request_id');
    const branch = textOf(body, 'branch');
    const account = textOf(body, 'account');
    const programVersion = wholeOf(body, 'program_version', 0);
    const redeemPoints = wholeOf(body, 'redeem_points', 0);
    if (typeof body.offline !== 'boolean') invalid('"offline" must be true or false');
    let checkout;
    try {
        checkout = readRequest(body.checkout);
    } catch (error) {
        invalid(`"checkout": ${error?.extensions?.reason ?? error.message}`);
    }
    if (checkout.checkoutId !== requestId) invalid('"checkout_id" must be the request id');
    const order = checkout.operations.find((o) => o.collection === 'Orders' && o.localPk === requestId);
    if (!order || order.op !== 'create') invalid('The checkout carries no order of the request');
    return { requestId, branch, account, programVersion, redeemPoints, offline: body.offline, checkout, order };
}

// The kept answer of a settling request of the tenant, or undefined.
async function settled(db, tenant, requestId, { reuse = 'refuse' } = {}) {
    const kept = await keptRequest(db, tenant, requestId);
    if (kept && !SETTLING.includes(kept.action)) {
        if (reuse === 'refuse') throw new RequestIdReused({ action: kept.action });
        return undefined;
    }
    return kept;
}

// A cashier settles only in a branch they hold, as their writes through "/items" do.
async function checkBranch(ctx, db, branch) {
    const own =
        isUuid(branch) &&
        (await db('Branches').where({ subscription: ctx.tenant, id: branch }).first('id'));
    if (!own) throw new ForbiddenError();
    if (ctx.role === 'kasir' && !(await branchesOf(ctx, db)).has(String(branch)))
        throw new ForbiddenError({ reason: 'This account does not work in that branch.' });
}

// Rows of a collection under the caller's own rights.
function itemsOf(ctx, collection, knex) {
    return new ctx.services.ItemsService(collection, {
        schema: ctx.writer.schema,
        accountability: ctx.writer.accountability,
        knex,
    });
}

function estimate(program, subtotal, discount, redemption) {
    const earnEvery = num(program.earn_every);
    if (earnEvery < 1) return 0;
    return Math.floor(Math.max(0, subtotal - discount - redemption) / earnEvery);
}

function maximumRedeem(program, balance, subtotal, discount) {
    const value = num(program.redeem_value);
    if (value < 1) return 0;
    const base = Math.max(0, subtotal - discount);
    const candidate = Math.min(Math.floor((base * num(program.maximum_percent)) / 100 / value), balance);
    return candidate <= 0 || candidate < num(program.minimum_redeem) ? 0 : candidate;
}

// The first rule the sale breaks, as its code, or null. Reads only.
async function firstBrokenRule(trx, batch, tenant, request, program, account) {
    if (!program || !isOn(program.enabled)) return 'LOYALTY_PROGRAM_DISABLED';
    if (num(program.version) !== request.programVersion) return 'LOYALTY_RULES_CHANGED';
    if (account.status !== 'active') return 'LOYALTY_ACCOUNT_INACTIVE';
    const order = request.order.payload;
    const customer = order.customer ? await batch.resolve('Customers', String(order.customer), true) : null;
    if (customer !== account.customer) return 'LOYALTY_CUSTOMER_MISMATCH';

    const lines = request.checkout.operations.filter((o) => o.collection === 'OrderItems' && o.op === 'create');
    let subtotal = 0;
    for (const { payload } of lines) {
        const itemId = payload.item ? await batch.resolve('Items', String(payload.item), true) : null;
        const item = itemId && (await trx('Items').where({ subscription: tenant, id: itemId }).first('price', 'is_deleted'));
        if (!item || isOn(item.is_deleted)) return 'LOYALTY_INVALID_ITEMS';
        const branchPrice = await trx('BranchItemPrice')
            .where({ subscription: tenant, branch: request.branch, item: itemId })
            .first('price', 'is_deleted');
        const branchOk = branchPrice && !isOn(branchPrice.is_deleted);
        const price = num(payload.price);
        if (price !== num(item.price) && (!branchOk || price !== num(branchPrice.price)))
            return 'LOYALTY_PRICE_CHANGED';
        subtotal += price * num(payload.qty);
    }

    const discount = num(order.discount_amount);
    const redemption = request.redeemPoints * num(program.redeem_value);
    const base = Math.max(0, subtotal - discount - redemption + num(order.additional_cost_amount));
    const service = percentOf(base, num(order.service_charge_percentage));
    const tax = percentOf(base + service, num(order.tax_percentage));
    const total = base + service + tax;
    if (num(order.subtotal) !== subtotal || num(order.total) !== total) return 'LOYALTY_TOTAL_MISMATCH';
    if (request.redeemPoints > 0) {
        const most = maximumRedeem(program, num(account.balance), subtotal, discount);
        const ok = request.redeemPoints >= num(program.minimum_redeem) && request.redeemPoints <= most;
        if (!ok) return 'REDEMPTION_NOT_ALLOWED';
    }
    if (num(order.payment_amount) < total) return 'LOYALTY_PAYMENT_MISMATCH';
    return null;
}

async function postEvent(trx, tenant, account, kind, points, balanceAfter, requestId, orderId, reason = null) {
    const last = await trx('LoyaltyEvents').where({ subscription: tenant }).max({ s: 'sequence' }).first();
    await trx('LoyaltyEvents').insert({
        id: randomUUID(),
        subscription: tenant,
        account: account.id,
        sequence: num(last?.s) + 1,
        kind,
        points,
        balance_after: balanceAfter,
        reason,
        request_id: requestId,
        orders: orderId,
        created_at: new Date().toISOString(),
    });
}

async function accountFor(trx, tenant, id) {
    const account =
        isUuid(id) && (await trx('LoyaltyAccounts').where({ subscription: tenant, id }).first());
    // Another tenant's account and an unknown one answer alike.
    if (!account) throw new Refusals.LOYALTY_ACCOUNT_INACTIVE();
    return account;
}

// The sale's amounts as the till figured them: the points it redeemed are its loyalty discount.
function checkLoyaltySale(request, program) {
    const discount = request.redeemPoints * num(program?.redeem_value);
    const operations = request.checkout.operations.map((o) =>
        o === request.order
            ? { ...o, payload: { ...o.payload, loyalty_discount_amount: discount } }
            : o,
    );
    checkSaleTotals(operations);
    return discount;
}

// A sale settled before (under another request id), or finished without points: its points stand
// as they were.
async function settledBefore(trx, order, account) {
    const holder = await trx('LoyaltyAccounts')
        .where({ subscription: order.subscription, id: order.loyalty_account ?? account.id })
        .first('balance');
    return {
        state: order.loyalty_state,
        earned: num(order.loyalty_earned),
        redeemed: num(order.loyalty_redeemed),
        balance: num(holder?.balance),
    };
}

// Posts the points of a sale settled for the first time and records them on its order.
async function settlePoints(trx, tenant, request, { program, account, broken, claimed, orderId }) {
    const order = request.order.payload;
    let balance = num(account.balance);
    let earned = 0;
    let redeemed = 0;
    if (!broken) {
        redeemed = request.redeemPoints;
        earned = estimate(program, num(order.subtotal), num(order.discount_amount), claimed);
        if (redeemed > 0) {
            balance -= redeemed;
            await postEvent(trx, tenant, account, 'redeem', -redeemed, balance, request.requestId, orderId);
        }
        if (earned > 0) {
            balance += earned;
            await postEvent(trx, tenant, account, 'earn', earned, balance, request.requestId, orderId);
        }
        await trx('LoyaltyAccounts').where({ id: account.id }).update({ balance, updated_at: new Date().toISOString() });
    }
    const state = broken ? 'rejected' : 'settled';
    await trx('Orders').where({ subscription: tenant, id: orderId }).update({
        loyalty_account: account.id,
        loyalty_program: program?.id ?? null,
        loyalty_program_version: request.programVersion,
        loyalty_earned: earned,
        loyalty_redeemed: redeemed,
        // What the sale took off for points as its total was figured, even when the points
        // themselves were refused.
        loyalty_discount_amount: claimed,
        loyalty_state: state,
        loyalty_reason: broken,
    });
    return { state, earned, redeemed, balance };
}

// Writes the sale of a "complete" request and settles its points, inside trx.
async function settleSale(ctx, trx, request) {
    const { tenant } = ctx;
    const account = await accountFor(trx, tenant, request.account);
    const program = await trx('LoyaltyPrograms').where({ subscription: tenant }).first();
    const batch = new Batch({ ...ctx.writer, trx, tenant, checkoutId: request.requestId, role: ctx.role });
    const broken = await firstBrokenRule(trx, batch, tenant, request, program, account);
    if (broken && !request.offline) throw new Refusals[broken]();
    const claimed = checkLoyaltySale(request, program);

    const finished = await batch.finishedSale(request.checkout.operations);
    const storedOrder = (id) => trx('Orders').where({ subscription: tenant, id }).first();
    let mappings;
    let orderId;
    let loyalty;
    if (finished) {
        ({ mappings, id: orderId } = finished);
        loyalty = await settledBefore(trx, await storedOrder(orderId), account);
    } else {
        // The points are the sale's: settled before it completes, so its total is judged with the
        // points it redeemed.
        mappings = await applyOperations(batch, request.checkout.operations, {
            beforeCompletion: async () => {
                orderId = batch.orderId;
                const stored = await storedOrder(orderId);
                loyalty = stored.loyalty_state
                    ? await settledBefore(trx, stored, account)
                    : await settlePoints(trx, tenant, request, {
                          program, account, broken, claimed, orderId,
                      });
            },
        });
    }
    const answer = { order: orderId, mappings, loyalty };
    await keepAnswer(trx, tenant, request.requestId, 'complete', answer);
    return answer;
}

async function complete(ctx, body) {
    const request = readComplete(body);
    await ensureLedger(ctx.database);
    return ctx.database.transaction(async (trx) => {
        await lockTenant(trx, ctx.tenant);
        await lockSales(trx, ctx.tenant, request.checkout.operations);
        const kept = await settled(trx, ctx.tenant, request.requestId);
        if (kept) return kept.answer;
        await checkBranch(ctx, trx, request.branch);
        return settleSale(ctx, trx, request);
    });
}

function readVoid(body, withPending) {
    const request = {
        requestId: textOf(body, 'request_id'),
        branch: textOf(body, 'branch'),
        order: textOf(body, 'order'),
    };
    for (const key of ['refund_payment', 'restore_stock']) {
        if (typeof body[key] !== 'boolean') invalid(`"${key}" must be true or false`);
    }
    request.refund = body.refund_payment;
    request.restock = body.restore_stock;
    if (withPending) {
        if (!isObject(body.pending)) invalid('"pending" must be the sale\'s request');
        request.pending = readComplete({ ...body.pending, offline: true });
    }
    return request;
}

const pad = (n, width) => String(n).padStart(width, '0');

// Points of a sale as its ledger recorded them: the account, what it earned and what it redeemed.
async function pointsOfSale(trx, tenant, orderId) {
    const events = await trx('LoyaltyEvents')
        .where({ subscription: tenant, orders: orderId })
        .select('account', 'kind', 'points');
    let earned = 0;
    let redeemed = 0;
    for (const e of events) {
        if (e.kind === 'earn') earned += num(e.points);
        else if (e.kind === 'redeem') redeemed -= num(e.points);
    }
    // A sale reversed before has nothing left to give back.
    if (events.some((e) => e.kind.startsWith('reverse_'))) earned = redeemed = 0;
    return { account: events[0]?.account ?? null, earned, redeemed };
}

// Voids a loyalty sale as the till's own void does, under the caller's rights, and reverses the
// points its ledger recorded. Points already spent are taken back only as far as the balance
// goes; the event's reason records what could not be.
async function voidSale(ctx, trx, request, orderId) {
    const { tenant } = ctx;
    const order = await trx('Orders').where({ subscription: tenant, id: orderId }).first();
    if (!order || !order.loyalty_account) invalid('Unknown loyalty order');
    if (order.status !== 'Completed' && order.status !== 'Saved') invalid('The order is not open');
    await checkBranch(ctx, trx, request.branch);
    await itemsOf(ctx, 'Orders', trx).updateOne(orderId, { status: 'Void' });
    const now = new Date();
    const nowIso = now.toISOString();
    const note = `Pembatalan ${order.number}`;
    if (order.status === 'Completed') {
        if (request.restock) {
            const out = await trx('Stocks')
                .where({ subscription: tenant, orders: orderId, type: 'Out' })
                .andWhere(isLive)
                .select('item', 'qty', 'branch');
            const back = new Map();
            for (const row of out) back.set(row.item, (back.get(row.item) ?? 0) - num(row.qty));
            const stocks = itemsOf(ctx, 'Stocks', trx);
            for (const [item, qty] of back) {
                if (qty === 0) continue;
                const balance = await trx('Stocks')
                    .where({ subscription: tenant, item, branch: order.branch })
                    .andWhere(isLive)
                    .sum({ s: 'qty' })
                    .first();
                await stocks.createOne({
                    branch: order.branch, item, type: 'In', qty,
                    stock: num(balance?.s) + qty, orders: orderId, note, created_at: nowIso,
                    local_id: `${request.requestId}:stock:${item}`, is_deleted: false,
                });
            }
        }
        const made = await trx('Productions')
            .where({ subscription: tenant, orders: orderId, status: 'Completed' })
            .pluck('id');
        if (made.length) await itemsOf(ctx, 'Productions', trx).updateMany(made, { status: 'Void' });
        if (request.refund) {
            const paid = await trx('AccountStatements')
                .where({ subscription: tenant, entity: 'Orders', entity_id: orderId })
                .andWhere(isLive)
                .orderBy('created_at')
                .first();
            if (paid && num(paid.amount) !== 0) {
                const day = `${pad(now.getUTCFullYear() % 100, 2)}${pad(now.getUTCMonth() + 1, 2)}${pad(now.getUTCDate(), 2)}`;
                const today = await trx('AccountStatements')
                    .where({ subscription: tenant })
                    .andWhere('number', 'like', `VOID/${day}/%`)
                    .count({ n: '*' })
                    .first();
                await itemsOf(ctx, 'AccountStatements', trx).createOne({
                    branch: order.branch,
                    number: `VOID/${day}/${pad(num(today?.n) + 1, 3)}`, type: 'Credit', account: paid.account,
                    amount: -num(paid.amount), created_at: nowIso, entity: 'Orders', entity_id: orderId,
                    description: note, local_id: `${request.requestId}:refund`, is_deleted: false,
                });
            }
        }
    }
    const points = await pointsOfSale(trx, tenant, orderId);
    // A sale that moved no points still answers its member's balance.
    const holder = points.account ?? order.loyalty_account;
    const account = await trx('LoyaltyAccounts').where({ subscription: tenant, id: holder }).first();
    let balance = num(account?.balance);
    if (account && (points.earned > 0 || points.redeemed > 0)) {
        if (points.redeemed > 0) {
            balance += points.redeemed;
            await postEvent(trx, tenant, account, 'reverse_redeem', points.redeemed, balance, request.requestId, orderId);
        }
        if (points.earned > 0) {
            const taken = Math.min(points.earned, Math.max(0, balance));
            const short = points.earned - taken;
            balance -= taken;
            const reason = short > 0 ? `Kekurangan ${short} poin: sudah ditukar sebelum pembatalan` : null;
            await postEvent(trx, tenant, account, 'reverse_earn', -taken, balance, request.requestId, orderId, reason);
        }
        await trx('LoyaltyAccounts').where({ id: account.id }).update({ balance, updated_at: nowIso });
    }
    // The order's loyalty state is the server's; a voided held order no longer holds its table.
    await trx('Orders').where({ id: orderId }).update({ loyalty_state: 'reversed', dining_table_claim_key: null });
    return {
        order: orderId,
        loyalty: { state: 'reversed', earned: points.earned, redeemed: points.redeemed, balance },
    };
}

async function voidAction(ctx, body) {
    const request = readVoid(body, false);
    return ctx.database.transaction(async (trx) => {
        await lockTenant(trx, ctx.tenant);
        const kept = await settled(trx, ctx.tenant, request.requestId);
        if (kept) return kept.answer;
        const found = await trx('Orders')
            .where({ subscription: ctx.tenant })
            .andWhere((q) => {
                q.where('local_id', request.order);
                if (isUuid(request.order)) q.orWhere('id', request.order);
            })
            .first('id');
        if (!found) invalid('Unknown loyalty order');
        const answer = await voidSale(ctx, trx, request, found.id);
        await keepAnswer(trx, ctx.tenant, request.requestId, 'void', answer);
        return answer;
    });
}

// Voids an offline sale the server may not have seen: the sale is settled first (as offline,
// so it is never refused for its rules), then voided.
async function voidPending(ctx, body) {
    const request = readVoid(body, true);
    await ensureLedger(ctx.database);
    return ctx.database.transaction(async (trx) => {
        await lockTenant(trx, ctx.tenant);
        const kept = await settled(trx, ctx.tenant, request.requestId);
        if (kept) return kept.answer;
        const sale = request.pending;
        await lockSales(trx, ctx.tenant, sale.checkout.operations);
        let checkout = (await settled(trx, ctx.tenant, sale.requestId))?.answer;
        if (!checkout) {
            await checkBranch(ctx, trx, sale.branch);
            checkout = await settleSale(ctx, trx, sale);
        }
        const answer = {
            ...(await voidSale(ctx, trx, request, checkout.order)),
            settled_request: sale.requestId,
            checkout_result: checkout,
        };
        await keepAnswer(trx, ctx.tenant, request.requestId, 'void-pending', answer);
        return answer;
    });
}

async function status(ctx, body) {
    const kept = await settled(ctx.database, ctx.tenant, textOf(body, 'request_id'), { reuse: 'unknown' });
    return kept ? { state: 'confirmed', result: kept.answer } : { state: 'unknown' };
}

// Rows as the caller's own item reads give them (a cashier's without costs), the tenant's only.
async function readRows(ctx, collection, filter = null) {
    const service = itemsOf(ctx, collection, ctx.database);
    const own = { subscription: { _eq: ctx.tenant } };
    return service.readByQuery({ filter: filter ? { _and: [own, filter] } : own, limit: -1 });
}

async function receipt(ctx, body) {
    const kept = await settled(ctx.database, ctx.tenant, textOf(body, 'request_id'), { reuse: 'unknown' });
    if (!kept || typeof kept.answer.order !== 'string') throw new ForbiddenError();
    const orderId = kept.answer.order;
    const orders = await readRows(ctx, 'Orders', { id: { _eq: orderId } });
    const productions = await readRows(ctx, 'Productions', { orders: { _eq: orderId } });
    const productionIds = productions.map((p) => p.id);
    const customerIds = orders.map((o) => o.customer).filter((c) => c);
    const rows = {
        Orders: orders,
        OrderItems: await readRows(ctx, 'OrderItems', { orders: { _eq: orderId } }),
        Stocks: await readRows(ctx, 'Stocks', { orders: { _eq: orderId } }),
        Productions: productions,
        ProductionMaterials: productionIds.length
            ? await readRows(ctx, 'ProductionMaterials', { production: { _in: productionIds } })
            : [],
        AccountStatements: await readRows(ctx, 'AccountStatements', {
            _and: [{ entity: { _eq: 'Orders' } }, { entity_id: { _eq: orderId } }],
        }),
        Customers: customerIds.length ? await readRows(ctx, 'Customers', { id: { _in: customerIds } }) : [],
    };
    return Object.fromEntries(RECEIPT_COLLECTIONS.map((c) => [c, rows[c]]));
}

async function checkoutContext(ctx, body) {
    await checkBranch(ctx, ctx.database, textOf(body, 'branch'));
    return {
        Products: await readRows(ctx, 'Products'),
        Items: await readRows(ctx, 'Items'),
    };
}

export const settlementActions = {
    status,
    complete,
    void: voidAction,
    'void-pending': voidPending,
    receipt,
    'checkout-context': checkoutContext,
};
