// POST /brindo-checkout/loyalty/<action>: the tenant's points programme and its members.
//
// The programme, accounts, point events and request records live in collections no role can
// reach through /items; only these actions read and write them, every query confined to the
// caller's tenant (read from the caller's user record). Every write runs in one transaction that
// holds the tenant's row, so a tenant's writes run one at a time. "configure" and "enroll" keep
// their first answer per request id: the same id again gets that answer and changes nothing.
// Errors answer {"errors": [{"message", "extensions": {"code"}}]}.

import { randomUUID } from 'node:crypto';

import { createError, ForbiddenError } from '@directus/errors';

import { isUuid } from '../../lib/engine.mjs';
import { inTenantTurn } from '../../lib/tenant-turns.mjs';
import { callerOf, lockTenant } from '../../lib/tenancy.mjs';
import { keepAnswer, keptRequest, RequestIdReused } from './request-answers.js';
import { settlementActions } from './settlement.js';

const InvalidLoyaltyInput = createError(
    'INVALID_LOYALTY_INPUT',
    (ext) => ext?.reason ?? 'The loyalty input is not valid.',
    400,
);
const RulesChanged = createError(
    'LOYALTY_RULES_CHANGED',
    'The loyalty programme was changed by someone else; reload it first.',
    409,
);
const Unavailable = createError(
    'LOYALTY_UNAVAILABLE',
    'Loyalty is available to Pro businesses only.',
    403,
);

const PROGRAMS = 'LoyaltyPrograms';
const ACCOUNTS = 'LoyaltyAccounts';
const EVENTS = 'LoyaltyEvents';

// The actions that write, in the tenant's turn.
const WRITES = new Set(['configure', 'enroll', 'complete', 'void', 'void-pending']);

const LEDGER_LIMIT = 100;
const MEMBERS_LIMIT = 50;

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const invalid = (reason) => {
    throw new InvalidLoyaltyInput({ reason });
};
// An unknown row and a row of another tenant answer alike.
const notFound = () => {
    throw new ForbiddenError();
};

function textOf(body, key, { optional = false } = {}) {
    const value = body[key];
    if (optional && (value === undefined || value === null)) return null;
    if (typeof value !== 'string' || value.trim() === '' || value.length > 255)
        invalid(`"${key}" must be a text of 1 to 255 characters`);
    return value;
}

function wholeOf(body, key, min, max, fallback) {
    const value = body[key] ?? fallback;
    if (!Number.isSafeInteger(value) || value < min || value > max)
        invalid(`"${key}" must be a whole number from ${min} to ${max}`);
    return value;
}

// "limit" and "offset" of a list; a limit above the cap reads as the cap.
function pageOf(body, defaultLimit, cap) {
    const limit = wholeOf(body, 'limit', 1, Number.MAX_SAFE_INTEGER, defaultLimit);
    const offset = wholeOf(body, 'offset', 0, Number.MAX_SAFE_INTEGER, 0);
    return { limit: Math.min(limit, cap), offset };
}

const asBoolean = (v) => v === true || v === 1 || v === '1';
const asNumber = (v) => (v === null || v === undefined ? null : Number(v));

function programRecord(row) {
    return {
        id: row.id,
        subscription: row.subscription,
        version: asNumber(row.version),
        enabled: asBoolean(row.enabled),
        earn_every: asNumber(row.earn_every),
        redeem_value: asNumber(row.redeem_value),
        minimum_redeem: asNumber(row.minimum_redeem),
        maximum_percent: asNumber(row.maximum_percent),
    };
}

function accountRecord(row) {
    return {
        id: row.id,
        subscription: row.subscription,
        customer: row.customer,
        status: row.status,
        balance: asNumber(row.balance),
    };
}

// Runs write once per request id of the tenant, in one transaction.
function once(ctx, action, requestId, write) {
    return ctx.database.transaction(async (trx) => {
        await lockTenant(trx, ctx.tenant);
        const kept = await keptRequest(trx, ctx.tenant, requestId);
        // The same id under another action cannot be the same request.
        if (kept && kept.action !== action) throw new RequestIdReused({ action: kept.action });
        if (kept) return kept.answer;
        const answer = await write(trx);
        await keepAnswer(trx, ctx.tenant, requestId, action, answer);
        return answer;
    });
}

async function accountOf(db, tenant, id) {
    if (!isUuid(id)) return null;
    return db(ACCOUNTS).where({ subscription: tenant, id }).first();
}

const actions = {
    async program(ctx) {
        const row = await ctx.database(PROGRAMS).where({ subscription: ctx.tenant }).first();
        return row ? programRecord(row) : null;
    },

    async configure(ctx, body) {
        if (ctx.role !== 'owner' && ctx.role !== 'admin')
            throw new ForbiddenError({ reason: 'Only the owner or an admin sets the programme.' });
        const requestId = textOf(body, 'request_id');
        const expected = wholeOf(body, 'expected_version', 0, Number.MAX_SAFE_INTEGER);
        if (typeof body.enabled !== 'boolean') invalid('"enabled" must be true or false');
        const rules = {
            enabled: body.enabled,
            earn_every: wholeOf(body, 'earn_every', 1, Number.MAX_SAFE_INTEGER),
            redeem_value: wholeOf(body, 'redeem_value', 1, Number.MAX_SAFE_INTEGER),
            minimum_redeem: wholeOf(body, 'minimum_redeem', 1, Number.MAX_SAFE_INTEGER),
            maximum_percent: wholeOf(body, 'maximum_percent', 1, 100),
        };
        return once(ctx, 'configure', requestId, async (trx) => {
            const current = await trx(PROGRAMS).where({ subscription: ctx.tenant }).first();
            const version = current ? Number(current.version) : 0;
            if (expected !== version) throw new RulesChanged();
            const now = new Date().toISOString();
            const values = { ...rules, version: version + 1, updated_at: now };
            if (current) {
                await trx(PROGRAMS).where({ id: current.id }).update(values);
            } else {
                const created = { id: randomUUID(), subscription: ctx.tenant, created_at: now };
                await trx(PROGRAMS).insert({ ...created, ...values });
            }
            return programRecord(await trx(PROGRAMS).where({ subscription: ctx.tenant }).first());
        });
    },

    async customer(ctx, body) {
        const customer = textOf(body, 'customer');
        const row =
            isUuid(customer) &&
            (await ctx.database(ACCOUNTS).where({ subscription: ctx.tenant, customer }).first());
        return row ? accountRecord(row) : null;
    },

    async account(ctx, body) {
        const row = await accountOf(ctx.database, ctx.tenant, textOf(body, 'account'));
        if (!row) notFound();
        return accountRecord(row);
    },

    async ledger(ctx, body) {
        const account = await accountOf(ctx.database, ctx.tenant, textOf(body, 'account'));
        if (!account) notFound();
        const { limit } = pageOf(body, LEDGER_LIMIT, LEDGER_LIMIT);
        const rows = await ctx
            .database(EVENTS)
            .where({ subscription: ctx.tenant, account: account.id })
            .orderBy('sequence', 'desc')
            .limit(limit)
            .select('kind', 'points', 'created_at', 'reason', 'balance_after');
        return rows.map((r) => ({
            kind: r.kind,
            points: asNumber(r.points),
            created_at: r.created_at,
            reason: r.reason ?? null,
            balance_after: asNumber(r.balance_after),
        }));
    },

    async members(ctx, body) {
        const search = body.search ?? '';
        if (typeof search !== 'string' || search.length > 255)
            invalid('"search" must be a text of at most 255 characters');
        const { limit, offset } = pageOf(body, MEMBERS_LIMIT, LEDGER_LIMIT);
        const query = ctx
            .database(`${ACCOUNTS} as a`)
            .join('Customers as c', 'c.id', 'a.customer')
            .where('a.subscription', ctx.tenant)
            .andWhere('c.subscription', ctx.tenant);
        const needle = search.trim().toLowerCase();
        if (needle !== '') {
            // The text is matched literally: LIKE's wildcards in it are escaped.
            const pattern = `%${needle.replace(/[\\%_]/g, (m) => `\\${m}`)}%`;
            query.andWhere((q) =>
                q
                    .whereRaw("lower(coalesce(c.name, '')) like ? escape '\\'", [pattern])
                    .orWhereRaw("lower(coalesce(c.phone, '')) like ? escape '\\'", [pattern]),
            );
        }
        const rows = await query
            .orderBy([{ column: 'c.name' }, { column: 'a.id' }])
            .limit(limit)
            .offset(offset)
            .select('a.customer', 'c.name', 'c.phone', 'a.status', 'a.balance');
        return rows.map((r) => ({
            customer: r.customer,
            name: r.name ?? null,
            phone: r.phone ?? null,
            status: r.status,
            balance: asNumber(r.balance),
        }));
    },

    async enroll(ctx, body) {
        const requestId = textOf(body, 'request_id');
        const customerId = textOf(body, 'customer');
        const branch = textOf(body, 'branch', { optional: true });
        return once(ctx, 'enroll', requestId, async (trx) => {
            const customer =
                isUuid(customerId) &&
                (await trx('Customers')
                    .where({ subscription: ctx.tenant, id: customerId })
                    .first('id', 'phone', 'is_deleted'));
            if (!customer || asBoolean(customer.is_deleted)) invalid('Unknown customer');
            const phone = String(customer.phone ?? '').trim();
            if (phone === '') invalid('The customer has no phone number');
            const enrolled = await trx(ACCOUNTS)
                .where({ subscription: ctx.tenant, customer: customerId })
                .first('id');
            if (enrolled) invalid('The customer is already a member');
            const phoneTaken = await trx(`${ACCOUNTS} as a`)
                .join('Customers as c', 'c.id', 'a.customer')
                .where('a.subscription', ctx.tenant)
                .andWhereRaw("trim(coalesce(c.phone, '')) = ?", [phone])
                .first('a.id');
            if (phoneTaken) invalid('Another member has this phone number');
            if (branch !== null) {
                const own =
                    isUuid(branch) &&
                    (await trx('Branches')
                        .where({ subscription: ctx.tenant, id: branch })
                        .first('id'));
                if (!own) invalid('Unknown branch');
            }
            const now = new Date().toISOString();
            const row = {
                id: randomUUID(),
                subscription: ctx.tenant,
                customer: customerId,
                branch,
                status: 'active',
                balance: 0,
                created_at: now,
                updated_at: now,
            };
            await trx(ACCOUNTS).insert(row);
            return accountRecord(row);
        });
    },
};

Object.assign(actions, settlementActions);

export const loyaltyActions = Object.keys(actions);

export async function runLoyaltyAction(action, req, { database, services, getSchema }) {
    const caller = await callerOf(req.accountability, database);
    const tenant = await database('Subscriptions').where({ id: caller.tenant }).first('package');
    if (tenant?.package !== 'Pro') throw new Unavailable();
    const body = req.body ?? {};
    if (!isObject(body)) invalid('The body must be a JSON object');
    // The settlement actions write a sale under the caller's own permissions.
    const writer = { services, schema: req.schema ?? (await getSchema()), accountability: req.accountability };
    const run = () => actions[action]({ ...caller, database, services, writer }, body);
    return WRITES.has(action) ? inTenantTurn(caller.tenant, run) : run();
}
