// A device finds a row it created again by the key it gave it ("local_id"), within its tenant:
// a create sent twice (a lost answer, the outbox, the migration's bulk create) updates the row
// the first send made. So a key names one row of a tenant in every business collection: one a
// device made its own (a UUID, "stock:" and a UUID, a sale's "checkout:<order>:stock:<row>"), or
// a name that means one row of the tenant (a setting, a payment method, a default unit or
// account). A unique index on (tenant, key) per collection keeps it so whatever the path; rows
// without a key (made by the server's own actions) are left out. Orders have theirs among a
// sale's rules (sale-rules.mjs). Made at every start, for a new server and an existing one.

import { businessCollections } from '../schema/collections.mjs';
import { isPostgres } from './engine.mjs';

const indexName = (collection) => `${collection.toLowerCase()}_tenant_local_id_once`;

async function hasIndex(trx, name, postgres) {
    const found = postgres
        ? await trx('pg_indexes').where({ indexname: name }).first('indexname')
        : await trx('sqlite_master').where({ type: 'index', name }).first('name');
    return Boolean(found);
}

// A server that already holds several rows of one key (two tills' stock rows, both "5", before
// each row got a key of its own) keeps it on the first (by id) and gives the others
// "<key>#<their id>", so the index can be made; the rows keep everything else.
async function oneRowPerKey(trx, log, postgres, collection) {
    const name = indexName(collection);
    if (await hasIndex(trx, name, postgres)) return;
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
    const postgres = isPostgres(database);
    for (const { collection } of businessCollections) {
        if (collection === 'Orders') continue;
        if (!(await database.schema.hasTable(collection))) continue;
        await database.transaction((trx) => oneRowPerKey(trx, log, postgres, collection));
    }
}
