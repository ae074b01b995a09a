// The self-order service of the local cloud server, served under /api:
// - POST /api/internal/table-token: issue, rotate or disable a table's QR token (owner, admin);
// - POST /api/internal/order-review: approve or reject a waiting self-order (staff of the tenant);
// - POST /api/public/self-order: a customer's order from a table's QR link, without sign-in.
// Answers are {"data": {...}} with "ok"; a refused call answers an error status with
// {"error": {"message"}} in Indonesian, which the app shows as it is.

import { reviewOrder, submitOrder, tableToken } from './self-order.js';

// Failures the service words itself carry a status; anything else is the server's own fault.
function answerError(res, error) {
    const status = Number.isInteger(error?.serviceStatus) ? error.serviceStatus : 500;
    const message =
        status === 500 ? 'Terjadi kesalahan pada layanan pesanan.' : String(error.message);
    if (status === 500) console.error('self-order service:', error);
    res.status(status).json({ error: { message } });
}

export default {
    id: 'api',
    handler: (router, context) => {
        const routes = [
            ['/internal/table-token', tableToken],
            ['/internal/order-review', reviewOrder],
            ['/public/self-order', submitOrder],
        ];
        for (const [path, action] of routes) {
            router.post(path, async (req, res) => {
                try {
                    res.json({ data: await action(req, context) });
                } catch (error) {
                    answerError(res, error);
                }
            });
        }
    },
};
