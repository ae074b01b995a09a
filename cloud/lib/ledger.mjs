// The server's own bookkeeping, in plain tables beside the collections: the answer kept for
// each checkout id of a tenant, each tenant's running order number per day, and its running
// statement number per prefix (extensions/brindo-guard/statement-numbers.js). No role has a
// permission on them; only the extensions read and write them.

const ANSWERS = 'brindo_checkout_answers';
const COUNTERS = 'brindo_order_counters';

// Order numbers carry the shop's local day: Western Indonesian Time (UTC+7, no daylight saving).
const SHOP_TIME_ZONE = 'Asia/Jakarta';
const dayFormat = new Intl.DateTimeFormat('en-CA', {
    timeZone: SHOP_TIME_ZONE,
    year: '2-digit',
    month: '2-digit',
    day: '2-digit',
});

let ready = null;
let countersReady = false;

function createCounters(schema) {
    return schema.createTable(COUNTERS, (table) => {
        table.increments('id');
        table.string('subscription', 36).notNullable();
        table.string('day', 6).notNullable();
        table.integer('last').notNullable();
        table.unique(['subscription', 'day']);
    });
}

// Creates the tables once the collections exist (at server start, else on the first checkout),
// so that a server started only to write the schema snapshot never holds them.
export function ensureLedger(database) {
    ready ??= (async () => {
        if (!(await database.schema.hasTable(ANSWERS))) {
            await database.schema.createTable(ANSWERS, (table) => {
                table.increments('id');
                table.string('subscription', 36).notNullable();
                table.string('checkout_id', 255).notNullable();
                table.string('request_hash', 64).notNullable();
                table.text('answer').notNullable();
                table.timestamp('date_updated').notNullable();
                table.unique(['subscription', 'checkout_id']);
            });
        }
        if (!(await database.schema.hasTable(COUNTERS))) await createCounters(database.schema);
        countersReady = true;
    })();
    // A failed attempt is tried again by the next request.
    ready.catch(() => {
        ready = null;
    });
    return ready;
}

// The counters from inside a running transaction (an order made through "/items"): SQLite's one
// connection is taken, so the table is looked for, and made when missing, on that transaction.
export async function ensureCounters(trx) {
    if (countersReady) return;
    if (await trx.schema.hasTable(COUNTERS)) countersReady = true;
    else await createCounters(trx.schema);
}

// The answer kept for the checkout id, or null; the id stays claimed by this transaction until
// it ends, so the same checkout sent again meanwhile (by another till, or a retry) waits for it
// and then finds its answer. The claim is a row without an answer until keepAnswer fills it.
// One statement: the claim, or (when the id is claimed already) a change of nothing, which
// waits for the claim's transaction and locks the row as a locking read would; either answers
// the row as it stands.
export async function keptAnswer(trx, subscription, checkoutId) {
    const key = { subscription, checkout_id: checkoutId };
    const [row] = await trx(ANSWERS)
        .insert({ ...key, request_hash: '', answer: 'null', date_updated: new Date() })
        .onConflict(['subscription', 'checkout_id'])
        .merge(['checkout_id'])
        .returning(['request_hash', 'answer']);
    return row && row.request_hash !== ''
        ? { hash: row.request_hash, answer: JSON.parse(row.answer) }
        : null;
}

export async function keepAnswer(trx, subscription, checkoutId, hash, answer) {
    const values = {
        request_hash: hash,
        answer: JSON.stringify(answer),
        date_updated: new Date(),
    };
    await trx(ANSWERS)
        .insert({ subscription, checkout_id: checkoutId, ...values })
        .onConflict(['subscription', 'checkout_id'])
        .merge(Object.keys(values));
}

// "yyMMdd" of the instant in the shop's time zone; an unreadable time counts as now.
export function shopDay(isoTime) {
    let when = isoTime ? new Date(isoTime) : new Date();
    if (Number.isNaN(when.getTime())) when = new Date();
    const part = Object.fromEntries(dayFormat.formatToParts(when).map((p) => [p.type, p.value]));
    return part.year + part.month + part.day;
}

// "SO-" + day + the tenant's next running part (at least three digits), from the tenant's counter
// of that day alone: a number stored some other way never moves it. A number the tenant already
// holds is passed over, so none is given twice. Callers run inside a transaction: the counter's
// row stays locked until it ends, so the counter and the order are written together.
export async function nextOrderNumber(trx, subscription, day) {
    const prefix = `SO-${day}`;
    let number;
    do {
        // The counter moves on in the same statement that reads it.
        const [{ last }] = await trx(COUNTERS)
            .insert({ subscription, day, last: 1 })
            .onConflict(['subscription', 'day'])
            .merge({ last: trx.raw('?? + 1', [`${COUNTERS}.last`]) })
            .returning('last');
        number = prefix + String(last).padStart(3, '0');
    } while (await trx('Orders').where({ subscription, number }).first('id'));
    return number;
}

export const STATEMENT_COUNTERS = 'brindo_statement_counters';
let statementCountersReady = false;

// Made at start; a transaction that finds it missing makes it on its own connection.
export async function ensureStatementCounters(database) {
    if (statementCountersReady) return;
    if (!(await database.schema.hasTable(STATEMENT_COUNTERS))) {
        await database.schema.createTable(STATEMENT_COUNTERS, (table) => {
            table.increments('id');
            table.string('subscription', 36).notNullable();
            table.string('prefix', 64).notNullable();
            table.integer('last').notNullable();
            table.unique(['subscription', 'prefix']);
        });
    }
    statementCountersReady = true;
}
