// The checkout endpoints of the local cloud server, served under /brindo-checkout.

import { saleErrorOf } from '../../lib/sale-rules.mjs';
import { completeCheckout } from './checkout.js';
import { loyaltyActions, runLoyaltyAction } from './loyalty.js';

export default {
    id: 'brindo-checkout',
    handler: (router, context) => {
        router.post('/complete', async (req, res, next) => {
            try {
                res.json({ data: await completeCheckout(req, context) });
            } catch (error) {
                // Directus's error handler turns it into {"errors": [...]} with its status; a
                // refusal of the database's sale rules answers as that rule.
                next(saleErrorOf(error));
            }
        });
        for (const action of loyaltyActions) {
            router.post(`/loyalty/${action}`, async (req, res, next) => {
                try {
                    res.json({ data: await runLoyaltyAction(action, req, context) });
                } catch (error) {
                    next(saleErrorOf(error));
                }
            });
        }
    },
};
