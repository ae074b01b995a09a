// A sale's rules as triggers of the database, on SQLite and on PostgreSQL alike: they judge the
// rows a write leaves, inside the write's own transaction, whatever path or payload made it and
// however many writes arrive at once. On PostgreSQL a row of a sale locks its order first, so a
// completion and a write to the same sale take turns; SQLite runs one transaction at a time.
//
// A row carries the role that last wrote it ("writer_role", stamped by the guard on every write
// through the item services); the rules that bind a cashier apply when that role is "kasir".
// Owners and admins keep the books: they, the administrator and the server itself may write a
// finished order's rows (the cloud migration writes an order before its lines). A row written
// outside the item services keeps its stamp; a new one without a stamp counts as a cashier's.
//
// Refusals carry "brindo:<code>[:<reason>]", which sale-rules.mjs turns into the answer.


const q = (text) => `'${text.replace(/'/g, "''")}'`;
const fail = (code, reason) => `brindo:${code}${reason ? `:${reason}` : ''}`;

const FINISHED = 'SALE_ALREADY_FINISHED';
const BUSY = 'SALE_BEING_WRITTEN';
// How long a write of a sale's row waits for the writes of its order before it (PostgreSQL).
const TURN_MS = 5000;
const UUID_TEXT = '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
const NOT_STOCK = fail('FORBIDDEN', 'A cashier records stock only for a sale or its void.');
const NOT_MONEY = fail('FORBIDDEN', 'A cashier records money only for a sale or its void.');
const KEPT_STOCK = fail('FORBIDDEN', 'A cashier cannot change a stock movement once stored.');
const KEPT_MONEY = fail('FORBIDDEN', 'A cashier cannot change a statement once stored.');
const AHEAD = fail(
    'INVALID_PAYLOAD',
    '"created_at" must be a time no later than five minutes ahead of the server\'s clock',
);
const sale = (reason) => fail('INVALID_SALE', reason);
const SALE = {
    whole: sale('the sale\'s amounts must be whole rupiah'),
    line: sale('a line\'s "subtotal" is not price × qty'),
    subtotal: sale('"subtotal" is not the sum of the order\'s lines'),
    noTotal: sale('the sale has no total'),
    discount: sale('the order: "discount_amount" does not follow from the subtotal'),
    extra: sale('the order: "additional_cost_amount" does not follow from the subtotal'),
    service: sale('the order: "service_charge_amount" does not follow from the subtotal'),
    tax: sale('the order: "tax_amount" does not follow from the subtotal'),
    total: sale('the order: "total" does not follow from the lines and charges'),
    stock: sale('the sale takes out more stock than its lines and materials hold'),
};

// Fields that, once an order is Completed or Void, a cashier's write may not change; a
// Completed order may still become Void.
const ORDER_FIGURES = [
    'subscription', 'branch', 'local_id', 'number', 'customer', 'subtotal', 'discount_type',
    'discount_percentage', 'discount_amount', 'additional_cost_type',
    'additional_cost_percentage', 'additional_cost_amount', 'tax_percentage', 'tax_amount',
    'service_charge_percentage', 'service_charge_amount', 'total', 'payment_amount',
    'loyalty_discount_amount', 'created_at', 'is_deleted',
];
// What places a row in a sale, or counts in it; costs are the server's and follow at completion.
const LINE_FIELDS = [
    'orders', 'product', 'item', 'price', 'qty', 'subtotal', 'is_deleted', 'subscription', 'branch',
];
const PRODUCTION_FIELDS = ['orders', 'item', 'qty', 'mode', 'is_deleted', 'subscription', 'branch'];
const MATERIAL_FIELDS = [
    'production', 'material_item', 'qty', 'is_deleted', 'subscription', 'branch',
];
const STOCK_FIELDS = [
    'orders', 'item', 'qty', 'type', 'stock', 'stock_card', 'production', 'unit', 'source_qty',
    'conversion_factor', 'created_at', 'is_deleted', 'subscription', 'branch',
];
const STATEMENT_FIELDS = [
    'number', 'type', 'account', 'amount', 'created_at', 'entity', 'entity_id', 'is_deleted',
    'subscription', 'branch',
];
// Every money, quantity and percentage field the completion adds up.
const ORDER_NUMBERS = [
    'subtotal', 'discount_percentage', 'discount_amount', 'additional_cost_percentage',
    'additional_cost_amount', 'tax_percentage', 'tax_amount', 'service_charge_percentage',
    'service_charge_amount', 'total', 'loyalty_discount_amount',
];

const AHEAD_MS = 5 * 60 * 1000;
// Rows whose time may lie at most AHEAD_MS ahead of the server's clock.
const TIMED_TABLES = ['Orders', 'Stocks', 'AccountStatements'];

const changed = (fields, differ) => fields.map((f) => `NEW.${f} ${differ} OLD.${f}`).join(' OR ');

// round(value × percent / 100), halves away from zero, as the till rounds; whole numbers only.
const percent = (value, pct) =>
    `(CASE WHEN (${value}) * (${pct}) >= 0 THEN ((${value}) * (${pct}) + 50) / 100 ` +
    `ELSE -((50 - (${value}) * (${pct})) / 100) END)`;

// ---------------------------------------------------------------------------------------------
// SQLite: triggers of plain statements, a refusal a SELECT RAISE that finds a row.

const live = (alias) => `COALESCE(${alias}.is_deleted, 0) <> 1`;
const statusOf = (order) => `(SELECT status FROM "Orders" WHERE id = ${order})`;

// What the sale may take out of an item: its live lines and the materials of its productions.
const soldSqlite = (tenant, order, item) => `(
    COALESCE((SELECT SUM(l.qty) FROM "OrderItems" l WHERE l.subscription = ${tenant}
        AND l.orders = ${order} AND l.item = ${item} AND ${live('l')}), 0)
    + COALESCE((SELECT SUM(m.qty) FROM "ProductionMaterials" m JOIN "Productions" p
        ON p.id = m.production WHERE p.subscription = ${tenant} AND p.orders = ${order}
        AND m.material_item = ${item} AND ${live('m')} AND ${live('p')}), 0))`;

// A sale's live stock rows of an item: those naming it, and older ones naming it by its number.
const stockRowsSqlite = (tenant, order, item) => `FROM "Stocks" s WHERE s.subscription = ${tenant}
    AND s.item = ${item} AND ${live('s')} AND (s.orders = ${order} OR (s.orders IS NULL
    AND s.note = (SELECT 'Penjualan ' || number FROM "Orders" WHERE id = ${order})))`;
const isVoidNote = (note) => `substr(COALESCE(${note}, ''), 1, 11) = 'Pembatalan '`;
const isSaleNote = (note) => `substr(COALESCE(${note}, ''), 1, 10) = 'Penjualan '`;
const takenSqlite = (tenant, order, item) => `COALESCE((SELECT SUM(-s.qty)
    ${stockRowsSqlite(tenant, order, item)} AND s.qty < 0 AND NOT ${isVoidNote('s.note')}), 0)`;
const backSqlite = (tenant, order, item) => `COALESCE((SELECT SUM(s.qty)
    ${stockRowsSqlite(tenant, order, item)} AND ${isVoidNote('s.note')}), 0)`;

const msSqlite = (value) => `(CASE typeof(${value}) WHEN 'integer' THEN ${value}
    WHEN 'real' THEN ${value}
    WHEN 'text' THEN (julianday(${value}) - 2440587.5) * 86400000.0 END)`;
const nowMsSqlite = `((julianday('now') - 2440587.5) * 86400000.0)`;

function sqliteTriggers() {
    const triggers = [];
    const add = (name, head, body) =>
        triggers.push({ name, sql: `CREATE TRIGGER ${name} ${head} BEGIN\n${body}\nEND` });
    const raise = (message, where) => `SELECT RAISE(ABORT, ${q(message)}) WHERE ${where};`;
    const kasir = `NEW.writer_role = 'kasir'`;
    const finished = (order) => `${statusOf(order)} IN ('Completed', 'Void')`;

    for (const table of TIMED_TABLES) {
        // A time it cannot read counts as ahead.
        const bad = (value) => `NOT COALESCE(${msSqlite(value)} <= ${nowMsSqlite} + ${AHEAD_MS}, 0)`;
        const lower = table.toLowerCase();
        add(`brindo_${lower}_time_insert`,
            `BEFORE INSERT ON "${table}" FOR EACH ROW WHEN NEW.created_at IS NOT NULL`,
            raise(AHEAD, bad('NEW.created_at')));
        add(`brindo_${lower}_time_update`,
            `BEFORE UPDATE OF created_at ON "${table}" FOR EACH ROW
            WHEN NEW.created_at IS NOT NULL AND NEW.created_at IS NOT OLD.created_at`,
            raise(AHEAD, bad('NEW.created_at')));
    }

    add('brindo_orders_final', `BEFORE UPDATE ON "Orders" FOR EACH ROW
        WHEN ${kasir} AND OLD.status IN ('Completed', 'Void') AND (
            (NEW.status IS NOT OLD.status AND NOT (OLD.status = 'Completed' AND NEW.status = 'Void'))
            OR ${changed(ORDER_FIGURES, 'IS NOT')})`,
    raise(fail(FINISHED), '1'));

    // Completion: the order's figures follow from its live lines, its stock rows from its lines
    // and materials; then its lines cost what their goods cost now.
    const lines = `FROM "OrderItems" l WHERE l.subscription = NEW.subscription
        AND l.orders = NEW.id AND ${live('l')}`;
    const n = (field) => `COALESCE(NEW.${field}, 0)`;
    const notWhole = (value) => `typeof(${value}) NOT IN ('integer', 'null')`;
    const base = `max(0, ${n('subtotal')} - ${n('discount_amount')} - ${n('loyalty_discount_amount')}
        + ${n('additional_cost_amount')})`;
    const adjustment = (type, pct, amount) => `CASE NEW.${type}
        WHEN 'percentage' THEN ${percent(n('subtotal'), n(pct))}
        WHEN 'amount' THEN ${n(amount)} ELSE 0 END`;
    const unitCost = (line) => `COALESCE(
        (SELECT p.unit_cost FROM "Productions" p WHERE p.subscription = NEW.subscription
            AND p.orders = NEW.id AND p.item = ${line}.item AND p.unit_cost IS NOT NULL
            AND ${live('p')} ORDER BY p.created_at DESC, p.id DESC LIMIT 1),
        (SELECT CAST(round(b.cost) AS INTEGER) FROM "BranchItemPrice" b
            WHERE b.subscription = NEW.subscription AND b.branch = ${line}.branch
            AND b.item = ${line}.item AND b.cost IS NOT NULL AND ${live('b')}
            ORDER BY b.date_created DESC, b.id DESC LIMIT 1),
        (SELECT CAST(round(COALESCE(i.cost, 0)) AS INTEGER) FROM "Items" i
            WHERE i.subscription = NEW.subscription AND i.id = ${line}.item),
        0)`;
    const ownLines = `subscription = NEW.subscription AND orders = NEW.id
        AND COALESCE(is_deleted, 0) <> 1 AND item IS NOT NULL`;
    const completion = [
        raise(SALE.whole, `${ORDER_NUMBERS.map((f) => notWhole(`NEW.${f}`)).join(' OR ')}
            OR EXISTS (SELECT 1 ${lines} AND (${notWhole('l.price')} OR ${notWhole('l.qty')}
            OR ${notWhole('l.subtotal')}))`),
        raise(SALE.line, `EXISTS (SELECT 1 ${lines} AND l.subtotal IS NOT NULL
            AND l.subtotal <> COALESCE(l.price, 0) * COALESCE(l.qty, 0))`),
        raise(SALE.subtotal, `${n('subtotal')} <> (SELECT COALESCE(SUM(COALESCE(l.price, 0)
            * COALESCE(l.qty, 0)), 0) ${lines})`),
        raise(SALE.noTotal, 'NEW.total IS NULL'),
        raise(SALE.discount, `${n('discount_amount')} <>
            ${adjustment('discount_type', 'discount_percentage', 'discount_amount')}`),
        raise(SALE.extra, `${n('additional_cost_amount')} <> ${adjustment('additional_cost_type',
            'additional_cost_percentage', 'additional_cost_amount')}`),
        raise(SALE.service, `${n('service_charge_amount')} <>
            ${percent(base, n('service_charge_percentage'))}`),
        raise(SALE.tax, `${n('tax_amount')} <>
            ${percent(`${base} + ${n('service_charge_amount')}`, n('tax_percentage'))}`),
        raise(SALE.total, `NEW.total <> ${base} + ${n('service_charge_amount')} + ${n('tax_amount')}`),
        raise(SALE.stock, `EXISTS (SELECT 1 FROM "Stocks" s WHERE s.subscription = NEW.subscription
            AND ${live('s')} AND s.item IS NOT NULL AND s.qty < 0 AND NOT ${isVoidNote('s.note')}
            AND (s.orders = NEW.id OR (s.orders IS NULL AND s.note = 'Penjualan ' || NEW.number))
            GROUP BY s.item HAVING SUM(-s.qty) > ${soldSqlite('NEW.subscription', 'NEW.id', 's.item')})`),
        `UPDATE "OrderItems" SET cost = ${unitCost('"OrderItems"')} WHERE ${ownLines};`,
        `UPDATE "OrderItems" SET total_cost = cost * COALESCE(qty, 0) WHERE ${ownLines};`,
    ].join('\n');
    add('brindo_orders_complete_insert',
        `AFTER INSERT ON "Orders" FOR EACH ROW WHEN ${kasir} AND NEW.status = 'Completed'`,
        completion);
    add('brindo_orders_complete_update', `AFTER UPDATE OF status ON "Orders" FOR EACH ROW
        WHEN ${kasir} AND NEW.status = 'Completed' AND OLD.status IS NOT 'Completed'`,
    completion);

    // A finished order gets no new, changed or moved line, production or material.
    const parts = [
        ['order_items', 'OrderItems', LINE_FIELDS, (row) => `${row}.orders`],
        ['productions', 'Productions', PRODUCTION_FIELDS, (row) => `${row}.orders`],
        ['production_materials', 'ProductionMaterials', MATERIAL_FIELDS,
            (row) => `(SELECT orders FROM "Productions" WHERE id = ${row}.production)`],
    ];
    for (const [name, table, fields, orderOf] of parts) {
        add(`brindo_${name}_open_insert`,
            `BEFORE INSERT ON "${table}" FOR EACH ROW WHEN ${kasir}`,
            raise(fail(FINISHED), finished(orderOf('NEW'))));
        add(`brindo_${name}_open_update`, `BEFORE UPDATE ON "${table}" FOR EACH ROW
            WHEN ${kasir} AND (${changed(fields, 'IS NOT')})`,
        raise(fail(FINISHED), `${finished(orderOf('OLD'))} OR ${finished(orderOf('NEW'))}`));
    }

    // A cashier's stock row: a sale's goods going out, no more than it sold, or its void's
    // coming back, no more than it took.
    const qty = 'COALESCE(NEW.qty, 0)';
    const args = ['NEW.subscription', 'NEW.orders', 'NEW.item'];
    add('brindo_stocks_of_sale', `BEFORE INSERT ON "Stocks" FOR EACH ROW WHEN ${kasir}`, [
        raise(NOT_STOCK, `NEW.item IS NULL OR NOT EXISTS (SELECT 1 FROM "Orders" o
            WHERE o.id = NEW.orders AND o.subscription = NEW.subscription)`),
        raise(NOT_STOCK, `${isSaleNote('NEW.note')} AND (${qty} > 0
            OR ${statusOf('NEW.orders')} IS NOT 'Completed'
            OR -${qty} > ${soldSqlite(...args)} - ${takenSqlite(...args)})`),
        raise(NOT_STOCK, `NOT ${isSaleNote('NEW.note')} AND (${statusOf('NEW.orders')} IS NOT 'Void'
            OR ${qty} < 0 OR ${backSqlite(...args)} + ${qty} > ${takenSqlite(...args)})`),
    ].join('\n'));
    add('brindo_stocks_kept', `BEFORE UPDATE ON "Stocks" FOR EACH ROW
        WHEN ${kasir} AND (${changed(STOCK_FIELDS, 'IS NOT')})`, raise(KEPT_STOCK, '1'));

    // A cashier's statement: the sale's payment of its total, or its void's refund of that
    // payment, each once.
    const order = `(SELECT o.id FROM "Orders" o WHERE o.subscription = NEW.subscription
        AND (o.id = NEW.entity_id OR o.local_id = NEW.entity_id) LIMIT 1)`;
    const booked = (type) => `FROM "AccountStatements" b WHERE b.subscription = NEW.subscription
        AND b.entity = 'Orders' AND ${live('b')} AND b.type = '${type}'
        AND b.entity_id IN (${order}, (SELECT local_id FROM "Orders" WHERE id = ${order}))`;
    add('brindo_statements_of_sale', `BEFORE INSERT ON "AccountStatements" FOR EACH ROW
        WHEN ${kasir}`, [
        raise(NOT_MONEY, `NEW.entity IS NOT 'Orders' OR ${order} IS NULL`),
        raise(NOT_MONEY, `NEW.type = 'Debit' AND (${statusOf(order)} IS NOT 'Completed'
            OR EXISTS (SELECT 1 ${booked('Debit')})
            OR COALESCE(NEW.amount, 0) <> (SELECT COALESCE(total, 0) FROM "Orders" WHERE id = ${order}))`),
        raise(NOT_MONEY, `NEW.type IS NOT 'Debit' AND (NEW.type IS NOT 'Credit'
            OR ${statusOf(order)} IS NOT 'Void' OR EXISTS (SELECT 1 ${booked('Credit')})
            OR NOT EXISTS (SELECT 1 ${booked('Debit')})
            OR COALESCE(NEW.amount, 0) <> -(SELECT SUM(COALESCE(b.amount, 0)) ${booked('Debit')}))`),
    ].join('\n'));
    add('brindo_statements_kept', `BEFORE UPDATE ON "AccountStatements" FOR EACH ROW
        WHEN ${kasir} AND (${changed(STATEMENT_FIELDS, 'IS NOT')})`, raise(KEPT_MONEY, '1'));
    return triggers;
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL: trigger functions; a row of a sale locks its order before it looks at it.

const PG_LIVE = 'is_deleted IS NOT TRUE';

const pgFunctions = () => [
    `CREATE OR REPLACE FUNCTION brindo_fail(code text, reason text DEFAULT NULL) RETURNS void
    LANGUAGE plpgsql AS $$
    BEGIN
        RAISE EXCEPTION USING MESSAGE = 'brindo:' || code || COALESCE(':' || reason, '');
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_percent(value numeric, pct numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
        SELECT CASE WHEN value * pct >= 0 THEN trunc((value * pct + 50) / 100)
            ELSE -trunc((50 - value * pct) / 100) END
    $$`,

    // What a sale may take out of an item: its live lines and its productions' materials.
    `CREATE OR REPLACE FUNCTION brindo_sold(tenant uuid, sale uuid, goods uuid) RETURNS numeric
    LANGUAGE sql STABLE AS $$
        SELECT COALESCE((SELECT sum(l.qty) FROM "OrderItems" l WHERE l.subscription = tenant
                AND l.orders = sale AND l.item = goods AND l.${PG_LIVE}), 0)
            + COALESCE((SELECT sum(m.qty) FROM "ProductionMaterials" m
                JOIN "Productions" p ON p.id = m.production WHERE p.subscription = tenant
                AND p.orders = sale AND m.material_item = goods AND m.${PG_LIVE}
                AND p.${PG_LIVE}), 0)
    $$`,

    // What a sale's live stock rows of an item took out, and what its void's brought back.
    `CREATE OR REPLACE FUNCTION brindo_stock_moved(tenant uuid, sale uuid, sale_number text,
        goods uuid, OUT taken numeric, OUT back numeric)
    LANGUAGE sql STABLE AS $$
        SELECT COALESCE(sum(CASE WHEN substr(COALESCE(note, ''), 1, 11) <> 'Pembatalan '
                    AND qty < 0 THEN -qty ELSE 0 END), 0),
            COALESCE(sum(CASE WHEN substr(COALESCE(note, ''), 1, 11) = 'Pembatalan '
                    THEN qty ELSE 0 END), 0)
        FROM "Stocks" WHERE subscription = tenant AND item = goods AND ${PG_LIVE}
            AND (orders = sale OR (orders IS NULL AND note = 'Penjualan ' || sale_number))
    $$`,

    `CREATE OR REPLACE FUNCTION brindo_check_time() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF NEW.created_at > clock_timestamp() + interval '${AHEAD_MS} milliseconds' THEN
            PERFORM brindo_fail('INVALID_PAYLOAD', ${q(AHEAD.split(':').slice(2).join(':'))});
        END IF;
        RETURN NEW;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_refuse() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        PERFORM brindo_fail(TG_ARGV[0], TG_ARGV[1]);
        RETURN NEW;
    END $$`,

    // An order's status once the writes of it before this one are done: a write of a sale's
    // row waits its turn on the order, for at most TURN_MS, and is refused as busy after that.
    `CREATE OR REPLACE FUNCTION brindo_order_turn(sale uuid) RETURNS text
    LANGUAGE plpgsql SET lock_timeout = '${TURN_MS}ms' AS $$
    DECLARE
        state text;
    BEGIN
        SELECT status INTO state FROM "Orders" WHERE id = sale FOR SHARE;
        RETURN state;
    EXCEPTION WHEN lock_not_available THEN
        PERFORM brindo_fail('${BUSY}');
    END $$`,

    // Refuses a write to an order that is Completed or Void. A new row, or a row moved onto the
    // order, waits its turn on the order first. A stored row of the order, being changed, holds
    // its own lock already and reads the order's status as it stands: the order is finished
    // only once its rows are locked (brindo_order_close), so a change of one of them either
    // lands before the order is finished, and counts in it, or waits and sees it finished.
    // Waiting on the order here instead could wait on a completion that waits for the row.
    `CREATE OR REPLACE FUNCTION brindo_order_open(sale uuid, waits boolean) RETURNS void
    LANGUAGE plpgsql AS $$
    DECLARE
        state text;
    BEGIN
        IF sale IS NULL THEN
            RETURN;
        END IF;
        IF waits THEN
            state := brindo_order_turn(sale);
        ELSE
            SELECT status INTO state FROM "Orders" WHERE id = sale;
        END IF;
        IF state IN ('Completed', 'Void') THEN
            PERFORM brindo_fail('${FINISHED}');
        END IF;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_part_open() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF TG_OP = 'UPDATE' THEN
            PERFORM brindo_order_open(OLD.orders, false);
            PERFORM brindo_order_open(NEW.orders, NEW.orders IS DISTINCT FROM OLD.orders);
        ELSE
            PERFORM brindo_order_open(NEW.orders, true);
        END IF;
        RETURN NEW;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_material_open() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        before_order uuid;
        after_order uuid;
    BEGIN
        after_order := (SELECT orders FROM "Productions" WHERE id = NEW.production);
        IF TG_OP = 'UPDATE' THEN
            before_order := (SELECT orders FROM "Productions" WHERE id = OLD.production);
            PERFORM brindo_order_open(before_order, false);
            PERFORM brindo_order_open(after_order, after_order IS DISTINCT FROM before_order);
        ELSE
            PERFORM brindo_order_open(after_order, true);
        END IF;
        RETURN NEW;
    END $$`,

    // An order becoming Completed or Void locks its rows first, before anything judges them:
    // a change of one of them already under way lands first; a later one waits and finds the
    // order finished.
    `CREATE OR REPLACE FUNCTION brindo_order_close() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        PERFORM 1 FROM "OrderItems" WHERE orders = NEW.id FOR NO KEY UPDATE;
        PERFORM 1 FROM "Productions" WHERE orders = NEW.id FOR NO KEY UPDATE;
        PERFORM 1 FROM "ProductionMaterials" m
            WHERE m.production IN (SELECT p.id FROM "Productions" p WHERE p.orders = NEW.id)
            FOR NO KEY UPDATE OF m;
        RETURN NULL;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_order_complete() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        lines numeric;
        odd bigint;
        discount numeric;
        extra numeric;
        base numeric;
        service numeric;
        tax numeric;
    BEGIN
        SELECT COALESCE(sum(COALESCE(price, 0)::numeric * COALESCE(qty, 0)), 0),
            count(*) FILTER (WHERE subtotal IS NOT NULL
                AND subtotal <> COALESCE(price, 0)::numeric * COALESCE(qty, 0))
        INTO lines, odd
        FROM "OrderItems" WHERE subscription = NEW.subscription AND orders = NEW.id AND ${PG_LIVE};
        IF odd > 0 THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.line)};
        END IF;
        IF COALESCE(NEW.subtotal, 0) <> lines THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.subtotal)};
        END IF;
        IF NEW.total IS NULL THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.noTotal)};
        END IF;
        discount := CASE NEW.discount_type
            WHEN 'percentage' THEN brindo_percent(lines, COALESCE(NEW.discount_percentage, 0))
            WHEN 'amount' THEN COALESCE(NEW.discount_amount, 0) ELSE 0 END;
        IF COALESCE(NEW.discount_amount, 0) <> discount THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.discount)};
        END IF;
        extra := CASE NEW.additional_cost_type
            WHEN 'percentage' THEN
                brindo_percent(lines, COALESCE(NEW.additional_cost_percentage, 0))
            WHEN 'amount' THEN COALESCE(NEW.additional_cost_amount, 0) ELSE 0 END;
        IF COALESCE(NEW.additional_cost_amount, 0) <> extra THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.extra)};
        END IF;
        base := greatest(0, lines - discount - COALESCE(NEW.loyalty_discount_amount, 0) + extra);
        service := brindo_percent(base, COALESCE(NEW.service_charge_percentage, 0));
        tax := brindo_percent(base + service, COALESCE(NEW.tax_percentage, 0));
        IF COALESCE(NEW.service_charge_amount, 0) <> service THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.service)};
        END IF;
        IF COALESCE(NEW.tax_amount, 0) <> tax THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.tax)};
        END IF;
        IF NEW.total <> base + service + tax THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.total)};
        END IF;
        IF EXISTS (SELECT 1 FROM "Stocks" s WHERE s.subscription = NEW.subscription
                AND s.${PG_LIVE} AND s.item IS NOT NULL AND s.qty < 0
                AND substr(COALESCE(s.note, ''), 1, 11) <> 'Pembatalan '
                AND (s.orders = NEW.id OR (s.orders IS NULL AND s.note = 'Penjualan ' || NEW.number))
                GROUP BY s.item
                HAVING sum(-s.qty) > brindo_sold(NEW.subscription, NEW.id, s.item)) THEN
            RAISE EXCEPTION USING MESSAGE = ${q(SALE.stock)};
        END IF;
        UPDATE "OrderItems" AS l SET cost = c.unit, total_cost = c.unit * COALESCE(l.qty, 0)
        FROM (SELECT x.id, COALESCE(
                (SELECT p.unit_cost FROM "Productions" p WHERE p.subscription = NEW.subscription
                    AND p.orders = NEW.id AND p.item = x.item AND p.unit_cost IS NOT NULL
                    AND p.${PG_LIVE} ORDER BY p.created_at DESC NULLS LAST, p.id DESC LIMIT 1),
                (SELECT round(b.cost::numeric) FROM "BranchItemPrice" b
                    WHERE b.subscription = NEW.subscription AND b.branch = x.branch
                    AND b.item = x.item AND b.cost IS NOT NULL AND b.${PG_LIVE}
                    ORDER BY b.date_created DESC NULLS LAST, b.id DESC LIMIT 1),
                (SELECT round(COALESCE(i.cost, 0)::numeric) FROM "Items" i
                    WHERE i.subscription = NEW.subscription AND i.id = x.item),
                0)::bigint AS unit
            FROM "OrderItems" x WHERE x.subscription = NEW.subscription AND x.orders = NEW.id
                AND x.${PG_LIVE} AND x.item IS NOT NULL) c
        WHERE l.id = c.id;
        RETURN NULL;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_stock_of_sale() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        sale uuid;
        state text;
        sale_number text;
        qty numeric := COALESCE(NEW.qty, 0);
        moved record;
    BEGIN
        IF NEW.orders IS NOT NULL THEN
            SELECT id, status, number INTO sale, state, sale_number FROM "Orders"
            WHERE id = NEW.orders AND subscription = NEW.subscription FOR NO KEY UPDATE;
        END IF;
        IF sale IS NULL OR NEW.item IS NULL THEN
            RAISE EXCEPTION USING MESSAGE = ${q(NOT_STOCK)};
        END IF;
        moved := brindo_stock_moved(NEW.subscription, sale, sale_number, NEW.item);
        IF substr(COALESCE(NEW.note, ''), 1, 10) = 'Penjualan ' THEN
            IF qty > 0 OR state IS DISTINCT FROM 'Completed'
                OR -qty > brindo_sold(NEW.subscription, sale, NEW.item) - moved.taken THEN
                RAISE EXCEPTION USING MESSAGE = ${q(NOT_STOCK)};
            END IF;
        ELSIF state IS DISTINCT FROM 'Void' OR qty < 0 OR moved.back + qty > moved.taken THEN
            RAISE EXCEPTION USING MESSAGE = ${q(NOT_STOCK)};
        END IF;
        RETURN NEW;
    END $$`,

    // A statement names its order by the order's id in one form: PostgreSQL finds a uuid in any
    // letter case, and the rules that count a sale's statements compare the text.
    `CREATE OR REPLACE FUNCTION brindo_statement_order_id() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF NEW.entity_id ~* '${UUID_TEXT}' THEN
            IF EXISTS (SELECT 1 FROM "Orders"
                    WHERE id = NEW.entity_id::uuid AND subscription = NEW.subscription) THEN
                NEW.entity_id := lower(NEW.entity_id);
            END IF;
        END IF;
        RETURN NEW;
    END $$`,

    `CREATE OR REPLACE FUNCTION brindo_statement_of_sale() RETURNS trigger LANGUAGE plpgsql AS $$
    DECLARE
        sale uuid;
        sale_local text;
        state text;
        sale_total numeric;
        paid numeric;
        payments bigint;
        refunds bigint;
    BEGIN
        IF NEW.entity IS DISTINCT FROM 'Orders' OR NEW.entity_id IS NULL THEN
            RAISE EXCEPTION USING MESSAGE = ${q(NOT_MONEY)};
        END IF;
        IF NEW.entity_id ~* '${UUID_TEXT}' THEN
            SELECT id, local_id, status, COALESCE(total, 0)
            INTO sale, sale_local, state, sale_total FROM "Orders"
            WHERE id = NEW.entity_id::uuid AND subscription = NEW.subscription
            FOR NO KEY UPDATE;
        END IF;
        IF sale IS NULL THEN
            SELECT id, local_id, status, COALESCE(total, 0)
            INTO sale, sale_local, state, sale_total FROM "Orders"
            WHERE local_id = NEW.entity_id AND subscription = NEW.subscription
            LIMIT 1 FOR NO KEY UPDATE;
        END IF;
        IF sale IS NULL THEN
            RAISE EXCEPTION USING MESSAGE = ${q(NOT_MONEY)};
        END IF;
        SELECT count(*) FILTER (WHERE type = 'Debit'), count(*) FILTER (WHERE type = 'Credit'),
            COALESCE(sum(COALESCE(amount, 0)) FILTER (WHERE type = 'Debit'), 0)
        INTO payments, refunds, paid
        FROM "AccountStatements" WHERE subscription = NEW.subscription AND entity = 'Orders'
            AND entity_id IN (sale::text, sale_local) AND ${PG_LIVE};
        IF NEW.type = 'Debit' THEN
            IF state IS DISTINCT FROM 'Completed' OR payments > 0
                OR COALESCE(NEW.amount, 0) <> sale_total THEN
                RAISE EXCEPTION USING MESSAGE = ${q(NOT_MONEY)};
            END IF;
        ELSIF NEW.type IS DISTINCT FROM 'Credit' OR state IS DISTINCT FROM 'Void' OR refunds > 0
            OR payments = 0 OR COALESCE(NEW.amount, 0) <> -paid THEN
            RAISE EXCEPTION USING MESSAGE = ${q(NOT_MONEY)};
        END IF;
        RETURN NEW;
    END $$`,
];

function pgTriggers() {
    const triggers = [];
    const add = (name, table, head, fn) =>
        triggers.push({
            name,
            table,
            sql: `CREATE TRIGGER ${name} ${head} ON "${table}" FOR EACH ROW ${fn}`,
        });
    const kasir = `NEW.writer_role = 'kasir'`;
    for (const table of TIMED_TABLES) {
        const lower = table.toLowerCase();
        add(`brindo_${lower}_time_insert`, table, 'BEFORE INSERT',
            'WHEN (NEW.created_at IS NOT NULL) EXECUTE FUNCTION brindo_check_time()');
        add(`brindo_${lower}_time_update`, table, 'BEFORE UPDATE OF created_at',
            `WHEN (NEW.created_at IS NOT NULL AND NEW.created_at IS DISTINCT FROM OLD.created_at)
            EXECUTE FUNCTION brindo_check_time()`);
    }
    add('brindo_orders_final', 'Orders', 'BEFORE UPDATE', `WHEN (${kasir}
        AND OLD.status IN ('Completed', 'Void') AND (
            (NEW.status IS DISTINCT FROM OLD.status
                AND NOT (OLD.status = 'Completed' AND NEW.status = 'Void'))
            OR ${changed(ORDER_FIGURES, 'IS DISTINCT FROM')}))
        EXECUTE FUNCTION brindo_refuse('${FINISHED}')`);
    // Before the completion's check ("close" sorts before "complete": PostgreSQL runs the
    // triggers of one event by name).
    add('brindo_orders_close', 'Orders', 'AFTER UPDATE OF status',
        `WHEN (NEW.status IN ('Completed', 'Void') AND NEW.status IS DISTINCT FROM OLD.status)
        EXECUTE FUNCTION brindo_order_close()`);
    add('brindo_orders_complete_insert', 'Orders', 'AFTER INSERT',
        `WHEN (${kasir} AND NEW.status = 'Completed') EXECUTE FUNCTION brindo_order_complete()`);
    add('brindo_orders_complete_update', 'Orders', 'AFTER UPDATE OF status',
        `WHEN (${kasir} AND NEW.status = 'Completed' AND OLD.status IS DISTINCT FROM 'Completed')
        EXECUTE FUNCTION brindo_order_complete()`);
    const parts = [
        ['order_items', 'OrderItems', LINE_FIELDS, 'brindo_part_open'],
        ['productions', 'Productions', PRODUCTION_FIELDS, 'brindo_part_open'],
        ['production_materials', 'ProductionMaterials', MATERIAL_FIELDS, 'brindo_material_open'],
    ];
    for (const [name, table, fields, fn] of parts) {
        add(`brindo_${name}_open_insert`, table, 'BEFORE INSERT',
            `WHEN (${kasir}) EXECUTE FUNCTION ${fn}()`);
        add(`brindo_${name}_open_update`, table, 'BEFORE UPDATE',
            `WHEN (${kasir} AND (${changed(fields, 'IS DISTINCT FROM')})) EXECUTE FUNCTION ${fn}()`);
    }
    const refuse = (message) => {
        const [, code, ...reason] = message.split(':');
        return `EXECUTE FUNCTION brindo_refuse('${code}', ${q(reason.join(':'))})`;
    };
    add('brindo_stocks_of_sale', 'Stocks', 'BEFORE INSERT',
        `WHEN (${kasir}) EXECUTE FUNCTION brindo_stock_of_sale()`);
    add('brindo_stocks_kept', 'Stocks', 'BEFORE UPDATE',
        `WHEN (${kasir} AND (${changed(STOCK_FIELDS, 'IS DISTINCT FROM')})) ${refuse(KEPT_STOCK)}`);
    // Every role's ("order_id" sorts before "of_sale").
    add('brindo_statements_order_id', 'AccountStatements', 'BEFORE INSERT OR UPDATE OF entity_id',
        `WHEN (NEW.entity = 'Orders' AND NEW.entity_id IS NOT NULL)
        EXECUTE FUNCTION brindo_statement_order_id()`);
    add('brindo_statements_of_sale', 'AccountStatements', 'BEFORE INSERT',
        `WHEN (${kasir}) EXECUTE FUNCTION brindo_statement_of_sale()`);
    add('brindo_statements_kept', 'AccountStatements', 'BEFORE UPDATE',
        `WHEN (${kasir} AND (${changed(STATEMENT_FIELDS, 'IS DISTINCT FROM')}))
        ${refuse(KEPT_MONEY)}`);
    return triggers;
}

// Installs the triggers, replacing those of an earlier start, in one transaction.
export async function installSaleTriggers(trx, postgres) {
    if (postgres) {
        for (const sql of pgFunctions()) await trx.raw(sql);
        for (const { name, table, sql } of pgTriggers()) {
            await trx.raw(`DROP TRIGGER IF EXISTS ${name} ON "${table}"`);
            await trx.raw(sql);
        }
        return;
    }
    for (const { name, sql } of sqliteTriggers()) {
        await trx.raw(`DROP TRIGGER IF EXISTS ${name}`);
        await trx.raw(sql);
    }
}
