// The first answer of each request id of a tenant, kept in LoyaltyRequests ("request_key" =
// tenant + ":" + id), so that a repeated request changes nothing and gets the same answer. The
// loyalty actions and the settlement actions share one store: an id names one request, whatever
// action it went to.

import { randomUUID } from 'node:crypto';

import { createError } from '@directus/errors';

// A request id kept for another kind of request: it cannot be the same request.
export const RequestIdReused = createError(
    'INVALID_LOYALTY_INPUT',
    (ext) => `"request_id" was already used by "${ext?.action}"`,
    409,
);

const REQUESTS = 'LoyaltyRequests';
const requestKey = (tenant, requestId) => `${tenant}:${requestId}`;

// The kept request of the tenant as { action, answer }, or undefined.
export async function keptRequest(db, tenant, requestId) {
    const row = await db(REQUESTS)
        .where({ request_key: requestKey(tenant, requestId) })
        .first('action', 'answer');
    return row ? { action: row.action, answer: JSON.parse(row.answer) } : undefined;
}

export async function keepAnswer(trx, tenant, requestId, action, answer) {
    await trx(REQUESTS).insert({
        id: randomUUID(),
        subscription: tenant,
        request_key: requestKey(tenant, requestId),
        request_id: requestId,
        action,
        answer: JSON.stringify(answer),
        created_at: new Date().toISOString(),
    });
}
