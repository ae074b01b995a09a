// A tenant user's read of every row of a collection (or of more rows than a page of the
// application's holds) waits for the tenant's read turn (lib/tenant-turns.mjs), holding nothing
// but its connection, and keeps the turn until its answer is made or the request ends.

import { LARGEST_PAGE } from '../../lib/app-requests.mjs';
import { onRequestEnd } from './user-bounds.js';

// Whether the request reads many rows of a collection: GET "/items/<collection>" without an
// aggregate, its limit -1 or above a page.
function isFullRead(req) {
    if (req.method !== 'GET') return false;
    const segments = req.path.split('/').filter(Boolean);
    if (segments.length !== 1) return false;
    const query = req.sanitizedQuery ?? {};
    if (query.aggregate || query.group) return false;
    const limit = query.limit;
    return limit === -1 || (typeof limit === 'number' && limit > LARGEST_PAGE);
}

// callerOf(accountability) -> {tenant}; inReadTurn(tenant, work) runs work in the tenant's turn.
export function installFullReadTurns(app, { callerOf, inReadTurn }) {
    app.use('/items', async (req, res, next) => {
        let caller;
        try {
            const accountability = req.accountability;
            if (!accountability?.user || accountability.admin === true || !isFullRead(req)) return next();
            caller = await callerOf(accountability);
        } catch (error) {
            return next(error);
        }
        return inReadTurn(caller.tenant, () => new Promise((done) => {
            // The turn passes on once the answer is made: a till that takes its time to download
            // it holds up no other read of its shop (its own place it keeps until then).
            res.once('prefinish', done);
            onRequestEnd(req, res, done);
            if (req.socket.destroyed) return;
            next();
        })).catch(next);
    });
}
