// A sale's rules hold where its rows are stored: triggers of the database (sale-triggers.mjs)
// judge every write of a sale's rows inside the write's own transaction, whatever path made it
// ("/items" in any payload shape, the checkout and loyalty actions, the flows, the server
// administrator's tools) and however many writes arrive at once:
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
// They are set up at every start, for a new server and an existing one (schema-steps.mjs); this
// module turns a trigger's refusal into the answer a client gets. It is shared by the guard and
// the checkout extension (both import it by its plain path).

import {
    createError,
    ForbiddenError,
    InvalidPayloadError,
    isDirectusError,
} from '@directus/errors';

import { isUuid } from './engine.mjs';
import { SaleRejectedError } from './sale-checks.mjs';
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

