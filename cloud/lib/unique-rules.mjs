// What names one live row of a tenant besides its key ("local_id"): a unit's name (in any ASCII
// letter case, as a till compares names), one conversion per product and unit, one price per
// branch and item, one recipe per item, one component per recipe and material. A till keeps each
// of these rules on its own rows, so two tills working offline would otherwise make two cloud
// rows that no till can hold together. Here a unique index per rule, on live rows, refuses the
// second row whatever the path (RECORD_NOT_UNIQUE), and the till pairs its own row with the one
// the cloud holds. Made at every start, for a new server and an existing one, on both engines.
// (A dining table's name has its own key, "unique_key", made by the guard.)

import { isPostgres } from './engine.mjs';

export const uniqueRules = [
    { collection: 'Units', fields: ['name'], folded: 'name' },
    { collection: 'ProductUnitConversions', fields: ['product', 'unit'] },
    { collection: 'BranchItemPrice', fields: ['branch', 'item'] },
    { collection: 'ProductionRecipes', fields: ['item'] },
    { collection: 'ProductionRecipeItems', fields: ['recipe', 'material_item'] },
];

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

async function hasIndex(trx, name, postgres) {
    const found = postgres
        ? await trx('pg_indexes')
              .where({ indexname: name })
              .andWhereRaw('schemaname = current_schema()')
              .first('indexname')
        : await trx('sqlite_master').where({ type: 'index', name }).first('name');
    return Boolean(found);
}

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
    if (await hasIndex(trx, name, postgres)) return;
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
