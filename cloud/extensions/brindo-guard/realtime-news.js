// News of a change goes to the subscriptions of the shop whose rows changed, and is not looked
// for in the others. For every change the server reads the changed rows once for each
// subscription to the collection, with the subscriber's rights, and sends what it finds: a till
// of another shop finds nothing and is sent nothing, but its read is made all the same, so a
// sale of one shop cost a read for every till of every shop subscribed to orders. Here the
// changed rows' shops are read once per change, and a subscription of a user of another shop is
// passed over before its read. What a subscriber is sent is unchanged: the server's own read,
// for the subscriptions it still makes. The server's administrator, a socket whose user's shop
// is not known yet, a removal (answered from the removed ids alone, see request-gate.js) and a
// collection that belongs to no shop are served as before.

// The shop of a user, kept for a while and dropped when a user is written through any process
// (told to every process, index.js; one that misses the news reads it anew within that while); a
// user of no shop is served as before.
const KEPT_MS = 30_000;
const shopOfUser = new Map(); // user id -> { shop: shop id or null for none, at }
const readingShop = new Map(); // user id -> the read on its way

export function usersChanged() {
    shopOfUser.clear();
    readingShop.clear();
}

// SubscribeHandler: the server's realtime handler class; database: its knex; getSchema: the
// server's schema.
export function newsForOwnShops(SubscribeHandler, { database, getSchema, logger }) {
    const dispatch = SubscribeHandler?.prototype?.dispatch;
    if (typeof dispatch !== 'function')
        throw new Error('brindo-guard: the realtime subscriptions are not the ones this knows; not starting');

    const learnShop = (user) => {
        if (readingShop.has(user)) return;
        const reading = database('directus_users').select('subscription').where('id', user).first().then(
            (row) => {
                if (readingShop.get(user) !== reading) return;
                shopOfUser.set(user, { shop: row?.subscription == null ? null : String(row.subscription), at: Date.now() });
            },
            () => {},
        ).finally(() => {
            if (readingShop.get(user) === reading) readingShop.delete(user);
        });
        readingShop.set(user, reading);
    };

    // The shops of the rows a change names; null when the collection belongs to no shop, or when
    // a row is not to be seen yet (a change told before its transaction ends), which the
    // server's own reads may find once it has.
    const shopsOfRows = async (collection, keys) => {
        const schema = await getSchema();
        const target = schema.collections[collection];
        if (!target) return null;
        const field = collection === 'Subscriptions' ? target.primary : 'subscription';
        if (!target.fields[field]) return null;
        if (collection === 'Subscriptions') return new Set(keys.map(String));
        const rows = await database(collection).select(target.primary, field).whereIn(target.primary, keys);
        const found = new Set(rows.map((row) => String(row[target.primary]).toLowerCase()));
        if (new Set(keys.map((key) => String(key).toLowerCase())).size > found.size) return null;
        return new Set(rows.map((row) => String(row[field])));
    };

    SubscribeHandler.prototype.dispatch = async function dispatchToOwnShops(event) {
        const held = this.subscriptions?.[event?.collection];
        const keys = event?.action === 'create' ? [event.key] : event?.action === 'update' ? event.keys : null;
        if (!held || held.size === 0 || !Array.isArray(keys) || keys.length === 0) return dispatch.call(this, event);
        let shops;
        try {
            // The users of the subscriptions whose shop is not known (or no longer) are read meanwhile.
            const now = Date.now();
            for (const { client } of held) {
                const user = client?.accountability?.user;
                if (!user || client.accountability.admin === true) continue;
                const known = shopOfUser.get(String(user));
                if (!known || now - known.at > KEPT_MS) learnShop(String(user));
            }
            shops = await shopsOfRows(event.collection, keys.filter((key) => key !== undefined && key !== null));
            await Promise.all(readingShop.values());
        } catch (error) {
            logger?.warn?.(error);
            shops = null;
        }
        if (shops === null) return dispatch.call(this, event);
        const hears = ({ client }) => {
            const accountability = client?.accountability;
            if (!accountability?.user || accountability.admin === true) return true;
            const shop = shopOfUser.get(String(accountability.user))?.shop;
            return shop === undefined || shop === null || shops.has(shop);
        };
        // The server's own dispatch, over the subscriptions as they stand while it runs (one that
        // ends meanwhile is left out, as it would be), less those of other shops.
        const view = {
            get size() {
                return held.size;
            },
            *[Symbol.iterator]() {
                for (const subscription of held) if (hears(subscription)) yield subscription;
            },
        };
        const subscriptions = this.subscriptions;
        const collection = event.collection;
        // It takes the collection's subscriptions before its first pause.
        subscriptions[collection] = view;
        try {
            return dispatch.call(this, event);
        } finally {
            subscriptions[collection] = held;
        }
    };
}
