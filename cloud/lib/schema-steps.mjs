// What the server makes of its database at every start, for a new server and one set up by an
// earlier version, on SQLite and PostgreSQL alike: the indexes that keep a key or a name to one
// row of a tenant (a server that already holds repeats keeps the first and renames the others),
// a sale's triggers and its writer's stamp, the look-up indexes, the server's own bookkeeping
// tables, and the rights a server set up earlier must lose. Run once the collections exist; a
// server started only to write the schema snapshot has none yet.

import { clearSystemCache } from '@directus/api/cache';

import { businessCollections, saleTables, serverCollections } from '../schema/collections.mjs';
import { settingCollections } from '../schema/rights.mjs';
import { isPostgres, journalAhead } from './engine.mjs';
import { ensureLedger, ensureStatementCounters } from './ledger.mjs';
import { installSaleTriggers } from './sale-triggers.mjs';
import { peer } from './tenancy.mjs';
import { uniqueRules } from './unique-rules.mjs';

// Whether the database holds an index of that name (in the server's own schema).
export async function hasIndex(db, name) {
    const found = isPostgres(db)
        ? await db('pg_indexes')
              .where({ indexname: name })
              .andWhereRaw('schemaname = current_schema()')
              .first('indexname')
        : await db('sqlite_master').where({ type: 'index', name }).first('name');
    return Boolean(found);
}

// A dining table's key is unique within its tenant only, so no tenant can take another's key.
async function tenantTableKeys(database) {
    if (!(await database.schema.hasTable('DiningTables'))) return;
    await database.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS dining_tables_tenant_unique_key ' +
            'ON "DiningTables" (subscription, unique_key)',
    );
}

// A push registration per tenant, installation and user (the device-register flow): a server
// whose rows repeat one keeps the newest of them.
async function oneDevicePerUser(database, log) {
    if (!(await database.schema.hasTable('PushDevices'))) return;
    const newer = `e.subscription = d.subscription AND e."user" = d."user"
        AND e.installation_id = d.installation_id AND (e.date_created > d.date_created
        OR (e.date_created = d.date_created AND e.id > d.id))`;
    const repeated = await database('PushDevices as d')
        .whereExists((q) => q.select(database.raw('1')).from('PushDevices as e').whereRaw(newer))
        .pluck('d.id');
    for (let i = 0; i < repeated.length; i += 100)
        await database('PushDevices').whereIn('id', repeated.slice(i, i + 100)).delete();
    if (repeated.length)
        log?.warn?.(`brindo-guard: ${repeated.length} repeated push registrations removed`);
    await database.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS pushdevices_tenant_installation_user ' +
            'ON "PushDevices" (subscription, installation_id, "user")',
    );
}

// The look-ups of every write from a device (a row by the device's "local_id", the next order
// number, a sale's statements and stock rows) stay quick however long the tenant has traded.
const lookups = [
    ...businessCollections
        .filter((c) => c.fields.some((f) => f.field === 'local_id'))
        .map((c) => [c.collection, 'local_id']),
    ['Orders', 'number'],
    ['AccountStatements', 'entity_id'],
    ['Stocks', 'orders'],
];

// SQLite, which keeps no statistics here, takes a tenant's rows named by a list of ids (a page of
// a large read, the related rows of a read) through the tenant's first index, reading every row
// of the tenant for each list; an index of (tenant, id) finds them by id. PostgreSQL's planner
// weighs the primary key by its statistics.
const keyLookups = (database) =>
    isPostgres(database) ? [] : businessCollections.map((c) => [c.collection, 'id']);

async function lookupIndexes(database) {
    for (const [collection, field] of [...lookups, ...keyLookups(database)]) {
        if (!(await database.schema.hasTable(collection))) continue;
        const name = `${collection}_tenant_${field}`.toLowerCase();
        await database.raw(
            `CREATE INDEX IF NOT EXISTS ${name} ON "${collection}" (subscription, ${field})`,
        );
    }
}

// PostgreSQL makes a "float" field a 4-byte real, good for about seven digits: an item's average
// cost would lose its fractions. SQLite's is a double; so is PostgreSQL's once widened.
async function exactFloats(database) {
    if (!isPostgres(database)) return;
    const tables = [...businessCollections, ...serverCollections].map((c) => c.collection);
    const narrow = await database('information_schema.columns')
        .where({ table_schema: database.raw('current_schema()'), data_type: 'real' })
        .whereIn('table_name', tables)
        .select('table_name', 'column_name');
    for (const { table_name: table, column_name: column } of narrow) {
        await database.raw('ALTER TABLE ?? ALTER COLUMN ?? TYPE double precision', [
            table,
            column,
        ]);
    }
}

// A device finds a row it created again by the key it gave it ("local_id"), within its tenant:
// a create sent twice (a lost answer, the outbox, the migration's bulk create) updates the row
// the first send made. So a key names one row of a tenant in every business collection: one a
// device made its own (a UUID, "stock:" and a UUID, a sale's "checkout:<order>:stock:<row>"), or
// a name that means one row of the tenant (a setting, a payment method, a default unit or
// account). A unique index on (tenant, key) per collection keeps it so whatever the path; rows
// without a key (made by the server's own actions) are left out. Orders have theirs among a
// sale's rules below.
const keyIndex = (collection) => `${collection.toLowerCase()}_tenant_local_id_once`;

// A server that already holds several rows of one key (two tills' stock rows, both "5", before
// each row got a key of its own) keeps it on the first (by id) and gives the others
// "<key>#<their id>", so the index can be made; the rows keep everything else.
async function oneRowPerKey(trx, log, collection) {
    const name = keyIndex(collection);
    if (await hasIndex(trx, name)) return;
    const repeated = await trx(`${collection} as r`)
        .whereNotNull('r.local_id')
        .whereNot('r.local_id', '')
        .whereExists((q) =>
            q
                .select(trx.raw('1'))
                .from(`${collection} as e`)
                .whereRaw('e.subscription = r.subscription AND e.local_id = r.local_id')
                .andWhereRaw('e.id < r.id'),
        )
        .pluck('r.id');
    for (let i = 0; i < repeated.length; i += 100) {
        await trx(collection)
            .whereIn('id', repeated.slice(i, i + 100))
            .update({ local_id: trx.raw("substr(local_id, 1, 200) || '#' || CAST(id AS text)") });
    }
    if (repeated.length)
        log.warn(
            `brindo-guard: ${repeated.length} ${collection} rows shared a key; ` +
                'renamed to keep one each',
        );
    await trx.raw(
        `CREATE UNIQUE INDEX IF NOT EXISTS ${name} ON "${collection}" (subscription, local_id) ` +
            "WHERE local_id IS NOT NULL AND local_id <> ''",
    );
}

export async function ensureLocalKeys(database, log) {
    for (const { collection } of businessCollections) {
        if (collection === 'Orders') continue;
        if (!(await database.schema.hasTable(collection))) continue;
        await database.transaction((trx) => oneRowPerKey(trx, log, collection));
    }
}

// The role that last wrote a row of a sale ("writer_role"), stamped by the guard on every write
// through the item services: a cashier's ("kasir"), an owner's or admin's, or the server's own
// (the administrator, and the extensions writing without a user). Its column, on a new server
// and on one set up before it existed; rows stored before count as a cashier's, and only the
// stamp of a row's next write decides how that write is judged.
async function stampColumns(trx) {
    let added = false;
    for (const table of saleTables) {
        if (await trx.schema.hasColumn(table, 'writer_role')) continue;
        await trx.schema.alterTable(table, (t) => t.string('writer_role', 16).defaultTo('kasir'));
        added = true;
    }
    // A cashier's rights on these tables list their fields; a server seeded before the stamp
    // lets it be written too.
    const listed = await trx('directus_permissions')
        .whereIn('collection', saleTables)
        .whereIn('action', ['create', 'update'])
        .select('id', 'fields');
    for (const { id, fields } of listed) {
        const names = String(fields ?? '').split(',');
        if (!fields || names.includes('*') || names.includes('writer_role')) continue;
        await trx('directus_permissions')
            .where({ id })
            .update({ fields: [...names, 'writer_role'].join(',') });
        added = true;
    }
    return added;
}

// One order per tenant and device id. A server that already holds several orders of one local
// id keeps it on the first (by id) and gives the others "<local id>#<their id>", so the index
// can be made; the log says how many.
async function oneOrderPerLocalId(trx, log) {
    if (await hasIndex(trx, 'orders_tenant_local_id_once')) return;
    const repeated = await trx('Orders as o')
        .whereNotNull('o.local_id')
        .whereExists((q) =>
            q
                .select(trx.raw('1'))
                .from('Orders as e')
                .whereRaw('e.subscription = o.subscription AND e.local_id = o.local_id')
                .andWhereRaw('e.id < o.id'),
        )
        .pluck('o.id');
    for (let i = 0; i < repeated.length; i += 100) {
        await trx('Orders')
            .whereIn('id', repeated.slice(i, i + 100))
            .update({ local_id: trx.raw("substr(local_id, 1, 200) || '#' || CAST(id AS text)") });
    }
    if (repeated.length)
        log.warn(`brindo-guard: ${repeated.length} orders shared a local id; renamed to keep one each`);
    await trx.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS orders_tenant_local_id_once ' +
            'ON "Orders" (subscription, local_id)',
    );
}

// A sale's points move once per kind: earned, redeemed, and each reversed at most once.
const POINT_KINDS = "('earn', 'redeem', 'reverse_earn', 'reverse_redeem')";

async function pointsOncePerSale(trx, log) {
    if (!(await trx.schema.hasTable('LoyaltyEvents'))) return;
    if (await hasIndex(trx, 'loyalty_events_once_per_sale')) return;
    const twice = await trx('LoyaltyEvents')
        .whereRaw(`kind IN ${POINT_KINDS}`)
        .whereNotNull('orders')
        .groupBy('subscription', 'orders', 'kind')
        .havingRaw('count(*) > 1')
        .first('orders');
    if (twice) {
        // The ledger is the members' history: it is not rewritten to make the index.
        log.warn('brindo-guard: a sale moved points twice before; points are kept once per sale ' +
            'by the settlement alone on this server');
        return;
    }
    await trx.raw(
        'CREATE UNIQUE INDEX IF NOT EXISTS loyalty_events_once_per_sale ' +
            `ON "LoyaltyEvents" (subscription, orders, kind) WHERE kind IN ${POINT_KINDS}`,
    );
}

// A statement stored before its order's id was read in one form may name the order in other
// letters (PostgreSQL found it so); it gets the id's own form, so it counts in the sale's
// payments and refunds. Written as the server's own change.
async function statementOrderIds(trx) {
    await trx.raw(`UPDATE "AccountStatements" AS s SET entity_id = lower(s.entity_id),
            writer_role = 'server'
        WHERE s.entity = 'Orders' AND s.entity_id <> lower(s.entity_id)
            AND s.entity_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
            AND EXISTS (SELECT 1 FROM "Orders" o WHERE o.subscription = s.subscription
                AND o.id = CASE WHEN s.entity_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    THEN s.entity_id::uuid END)`);
}

// A sale's rules (lib/sale-rules.mjs), in one transaction: its stamp, its indexes, its
// triggers. Answers whether rights changed.
async function saleRules(database, log) {
    const postgres = isPostgres(database);
    return database.transaction(async (trx) => {
        const stamped = await stampColumns(trx);
        await oneOrderPerLocalId(trx, log);
        await pointsOncePerSale(trx, log);
        if (postgres) await statementOrderIds(trx);
        await installSaleTriggers(trx, postgres);
        return stamped;
    });
}

// A statement's number is one number of its tenant: a unique index refuses a repeat from any
// path, unless the stored statements already repeat one (written before this rule; the counters
// alone keep new ones apart).
async function oneStatementPerNumber(database, log) {
    if (!(await database.schema.hasTable('AccountStatements'))) return;
    await ensureStatementCounters(database);
    try {
        await database.raw(
            'CREATE UNIQUE INDEX IF NOT EXISTS accountstatements_tenant_number ' +
                'ON "AccountStatements" (subscription, number)',
        );
    } catch (error) {
        log?.warn?.(`statement numbers repeat within a tenant; no unique index: ${error.message}`);
    }
}

// What names one live row besides its key (unique-rules.mjs): a unique index per rule.
const indexName = ({ collection, fields }) =>
    `${collection.toLowerCase()}_tenant_${fields.join('_')}_live`;

const live = 'is_deleted IS NOT TRUE';

// A field as the index compares it: a folded name in ASCII letter case only, as SQLite's NOCASE
// does on a till (PostgreSQL's lower() under the "C" collation folds ASCII only too). On SQLite
// the index keeps to columns, so that a refusal names them and reaches the caller as
// RECORD_NOT_UNIQUE.
function term(rule, field, postgres) {
    const column = `"${field}"`;
    if (field !== rule.folded) return column;
    return postgres ? `lower(${column} COLLATE "C")` : `${column} COLLATE NOCASE`;
}

// The text a folded term is compared with.
const foldedValue = (postgres) => (postgres ? 'lower(CAST(? AS text) COLLATE "C")' : '?');

// The oldest row first (by creation, then id): the one the index would have let in.
function byAge(a, b) {
    const at = (row) => (row.date_created == null ? Infinity : new Date(row.date_created).getTime());
    return at(a) - at(b) || String(a.id).localeCompare(String(b.id));
}

// "<name> (2)", "(3)"... the first that no live unit of the tenant holds.
async function freeName(trx, rule, postgres, subscription, name) {
    for (let n = 2; ; n += 1) {
        const candidate = `${String(name).slice(0, 240)} (${n})`;
        const held = await trx(rule.collection)
            .where({ subscription })
            .whereRaw(live)
            .whereRaw(`${term(rule, rule.folded, postgres)} = ${foldedValue(postgres)}`, [candidate])
            .first('id');
        if (!held) return candidate;
    }
}

// A server that already holds several live rows of one rule in a tenant keeps the oldest as it
// is; a later unit keeps everything but takes a free name ("Gelas (2)"), any other later row is
// marked deleted (a soft delete, as the application's own: the row and its values stay). Their
// change time moves, so that every till's next mirror brings them.
async function oneLiveRowPerRule(trx, log, postgres, rule) {
    const name = indexName(rule);
    if (await hasIndex(trx, name)) return;
    const terms = rule.fields.map((f) => term(rule, f, postgres));
    const groups = await trx(rule.collection)
        .whereRaw(live)
        .whereNotNull('subscription')
        .where((q) => {
            for (const field of rule.fields) q.whereNotNull(field);
        })
        .groupByRaw(['subscription', ...terms].join(', '))
        .havingRaw('count(*) > 1')
        .select(trx.raw(['subscription', ...terms.map((t, i) => `${t} AS k${i}`)].join(', ')));
    let changed = 0;
    for (const group of groups) {
        let query = trx(rule.collection).where({ subscription: group.subscription }).whereRaw(live);
        terms.forEach((t, i) => {
            query = query.whereRaw(`${t} = ?`, [group[`k${i}`]]);
        });
        const rows = (await query.select('id', 'date_created', ...rule.fields)).sort(byAge);
        for (const row of rows.slice(1)) {
            const data = { date_updated: new Date() };
            if (rule.folded)
                data[rule.folded] = await freeName(trx, rule, postgres, group.subscription, row[rule.folded]);
            else data.is_deleted = true;
            await trx(rule.collection).where({ id: row.id }).update(data);
            changed += 1;
        }
    }
    if (changed)
        log?.warn?.(
            `brindo-guard: ${changed} ${rule.collection} rows repeated what names one row; ` +
                (rule.folded ? 'renamed' : 'marked deleted') + ' to keep the oldest of each',
        );
    await trx.raw(
        `CREATE UNIQUE INDEX IF NOT EXISTS ${name} ON "${rule.collection}" ` +
            `(subscription, ${terms.join(', ')}) WHERE ${live}`,
    );
}

export async function ensureUniqueRules(database, log) {
    const postgres = isPostgres(database);
    for (const rule of uniqueRules) {
        if (!(await database.schema.hasTable(rule.collection))) continue;
        await database.transaction((trx) => oneLiveRowPerRule(trx, log, postgres, rule));
    }
}

// A cashier writes no setting (schema/rights.mjs): a server seeded when she could write the
// business name loses that right. Answers whether rights changed.
export async function cashierWritesNoSetting(database) {
    const policies = database('directus_access').where({ role: peer.roles.kasir }).select('policy');
    const removed = await database('directus_permissions')
        .whereIn('policy', policies)
        .whereIn('collection', settingCollections)
        .whereIn('action', ['create', 'update', 'delete'])
        .delete();
    return removed > 0;
}

// A guest's order approved by an earlier version was held without keys: a till paying it would
// store its sale beside it. Approved orders and their lines take their own id as key, as the
// approval gives them now; a key some other row already holds is left alone.
export async function keyApprovedSelfOrders(database) {
    if (!(await database.schema.hasTable('OrderItems'))) return 0;
    const unkeyed = (q) => q.whereNull('local_id').orWhere('local_id', '');
    const ownId = database.raw('CAST(id AS text)');
    const approved = () =>
        database('Orders').select('id').where({ source: 'SelfOrder', status: 'Saved' });
    let keyed = 0;
    await database.transaction(async (trx) => {
        for (const table of ['Orders', 'OrderItems']) {
            const rows = trx(table)
                .where(unkeyed)
                .whereNotExists((q) =>
                    q
                        .select(trx.raw('1'))
                        .from(`${table} as k`)
                        .whereRaw(`k.subscription = "${table}".subscription`)
                        .andWhereRaw(`k.local_id = CAST("${table}".id AS text)`),
                );
            keyed += await (table === 'Orders'
                ? rows.whereIn('id', approved())
                : rows.whereIn('orders', approved())
            ).update({ local_id: ownId });
        }
    });
    return keyed;
}

// The server's processes start side by side on one PostgreSQL database (on one machine or
// several): their steps at start would race on the same indexes and triggers ("if not exists"
// does not hold against a creation under way). So they take turns, by a lock of the database's
// own, held by a transaction of its own while the steps run on other connections; one whose turn
// comes finds the work done.
const PREPARING_SCHEMA = 0x6272696e; // the lock's key, any number the server uses for nothing else

export async function prepareSchema(database, log) {
    if (!isPostgres(database)) return prepareSchemaSteps(database, log);
    return database.transaction(async (turn) => {
        await turn.raw('SELECT pg_advisory_xact_lock(?)', [PREPARING_SCHEMA]);
        return prepareSchemaSteps(database, log);
    });
}

async function prepareSchemaSteps(database, log) {
    await journalAhead(database);
    if (!(await database.schema.hasTable('Orders'))) return;
    await exactFloats(database);
    await tenantTableKeys(database);
    await oneDevicePerUser(database, log);
    await lookupIndexes(database);
    await ensureLocalKeys(database, log);
    await ensureUniqueRules(database, log);
    // The order counters exist before two first orders could make them at once.
    await ensureLedger(database);
    const stamped = await saleRules(database, log);
    await oneStatementPerNumber(database, log);
    const keyed = await keyApprovedSelfOrders(database);
    if (keyed) log?.info?.(`brindo-guard: ${keyed} rows of approved self-orders keyed`);
    const narrowed = await cashierWritesNoSetting(database);
    // Fields and rights read before these steps would leave the stamp out of every write, or
    // keep a right the role has lost.
    if (stamped || narrowed) await clearSystemCache({ forced: true });
}
