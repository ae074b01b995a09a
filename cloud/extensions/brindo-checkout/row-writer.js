// Creates and completes the rows of one checkout as "/items" does, for far less work per row.
//
// ItemsService.createOne runs, for each row: the "items.create" filters (the guard), the caller's
// permissions (processPayload, which reads the caller's permissions and user record again for
// every row), nested writes, type processing, the insert, and an activity and a revision record,
// each of those two through a whole service of its own. ItemsService.updateOne runs the
// "items.update" filters, reads the row through the caller's permissions (validateAccess, which
// reads the permissions and the user record again), the same payload checks, the update, the
// row again for its revision, and the two records. A checkout's rows are flat, so this runs the
// same filters and the same type processing per row, checks each row against the caller's
// permissions exactly as processPayload does (the permissions read once per request), holds an
// update to the rows the caller's update permission reaches in the update's own statement,
// writes each row at once (later rows of the sale are checked against it), and writes the
// activity and revision records of the whole sale in two statements at the end. The action
// events go out once the sale is committed. A row with a nested or alias value, or an update
// whose permission names other rows, goes through ItemsService itself.

import { getCache } from '@directus/api/cache';
import getDatabase from '@directus/api/database/index';
import { translateDatabaseError } from '@directus/api/database/errors/translate';
import emitter from '@directus/api/emitter';
import { fetchPermissions } from '@directus/api/permissions/lib/fetch-permissions';
import { fetchPolicies } from '@directus/api/permissions/lib/fetch-policies';
import {
    isFieldNullable,
} from '@directus/api/permissions/modules/process-payload/lib/is-field-nullable';
import { shouldClearCache } from '@directus/api/utils/should-clear-cache';
import { validateKeys } from '@directus/api/utils/validate-keys';
import { ForbiddenError } from '@directus/errors';
import { generateJoi, injectFunctionResults } from '@directus/utils';
import {
    FailedValidationError,
    joiValidationErrorItemToErrorExtensions,
} from '@directus/validation';

import { checkFieldsNamed } from '../../lib/app-requests.mjs';
import { knowOrder, knowOwner } from '../../lib/write-facts.mjs';
import { businessCollections } from '../../schema/collections.mjs';

const CHUNK = 100; // rows per statement, far below SQLite's limit of bound values
// Rows a sale holds several of in a row, none naming another of its kind: each is checked as it
// comes, and a run of them is inserted in one statement (their triggers still judge them one by
// one, in order). The run is written before anything else is read or written.
const RUNS = new Set(['OrderItems', 'Stocks', 'ProductionMaterials']);

// validatePayload of @directus/utils with each rule's schema built once: it builds them again
// for every payload, which is most of the cost of checking a row. The same rules (a collection's
// fields and a role's permissions, with the caller's values in) come back request after
// request, so their schemas are kept across requests, a bounded number of them.
const compiled = new Map(); // JSON of a rule -> its compiled form
const MAX_COMPILED = 1000;

function compileRule(filter) {
    const [key] = Object.keys(filter);
    if (key === '_and' || key === '_or') return { key, parts: filter[key].map(compileRule) };
    return { filter, schema: generateJoi(filter) };
}

function compiledRule(filter) {
    const text = JSON.stringify(filter);
    let rule = compiled.get(text);
    if (!rule) {
        if (compiled.size >= MAX_COMPILED) compiled.clear();
        rule = compileRule(filter);
        compiled.set(text, rule);
    }
    return rule;
}

function errorsOf(rule, payload) {
    if (rule.key === '_and') return rule.parts.flatMap((part) => errorsOf(part, payload));
    if (rule.key === '_or') {
        const swallowed = [];
        for (const part of rule.parts) {
            const errors = errorsOf(part, payload);
            if (errors.length === 0) return [];
            swallowed.push(...errors);
        }
        return swallowed;
    }
    const { error } = rule.schema.validate(injectFunctionResults(payload, rule.filter), {
        abortEarly: false,
    });
    return error ? [error] : [];
}

const isFlatValue = (value) =>
    value === null || typeof value !== 'object' || value instanceof Date;

// A permission's filter on the rows it reaches, as conditions on the row's own columns
// (equal to, one of, empty or not), or null when it names anything else (another row's fields,
// functions, other operators): such an update goes through ItemsService.
function columnConditions(filter, fields) {
    if (filter === null || filter === undefined) return [];
    if (typeof filter !== 'object' || Array.isArray(filter)) return null;
    const conditions = [];
    for (const [key, value] of Object.entries(filter)) {
        if (key === '_and') {
            if (!Array.isArray(value)) return null;
            for (const part of value) {
                const inner = columnConditions(part, fields);
                if (inner === null) return null;
                conditions.push(...inner);
            }
            continue;
        }
        const field = fields[key];
        if (!field || field.alias || typeof value !== 'object' || value === null) return null;
        for (const [operator, operand] of Object.entries(value)) {
            if (operator === '_eq' && operand !== null && typeof operand !== 'object')
                conditions.push((q) => q.where(key, operand));
            else if (operator === '_in' && Array.isArray(operand))
                conditions.push((q) => q.whereIn(key, operand));
            else if (operator === '_null' && typeof operand === 'boolean')
                conditions.push((q) => (operand ? q.whereNull(key) : q.whereNotNull(key)));
            else if (operator === '_nnull' && typeof operand === 'boolean')
                conditions.push((q) => (operand ? q.whereNotNull(key) : q.whereNull(key)));
            else return null;
        }
    }
    return conditions;
}

export class RowWriter {
    constructor({ services, schema, accountability, trx }) {
        Object.assign(this, { services, schema, accountability, trx });
        this.records = []; // {action, collection, item, data, delta}, for the activity
        this.events = []; // action events of rows written here
        this.permissions = null; // the caller's create and update permissions, once read
        this.rules = new Map(); // action + collection -> its rules
        this.run = null; // {collection, shape, rows, keys} checked, not yet inserted
    }

    // Whether a create of the collection joins the run being held.
    holds(collection) {
        return this.run?.collection === collection;
    }

    // Inserts the run being held.
    async settle() {
        const run = this.run;
        if (!run) return;
        this.run = null;
        try {
            for (let i = 0; i < run.rows.length; i += CHUNK)
                await this.trx.insert(run.rows.slice(i, i + CHUNK)).into(run.collection);
        } catch (error) {
            throw await translateDatabaseError(error);
        }
    }

    // What processPayload checks a write against, for one action on one collection.
    async rulesFor(action, collection) {
        const key = `${action}\u0000${collection}`;
        if (!this.rules.has(key)) this.rules.set(key, this.readRules(action, collection));
        return this.rules.get(key);
    }

    async readRules(action, collection) {
        const { accountability, schema, trx } = this;
        let permissions = null;
        let allowed = null; // null: every field
        let permissionRules = [];
        if (!accountability.admin) {
            // Both actions in one read: each read looks the caller's record up again.
            this.permissions ??= fetchPolicies(accountability, { knex: trx, schema }).then(
                (policies) =>
                    fetchPermissions(
                        {
                            policies,
                            collections: businessCollections.map((c) => c.collection),
                            accountability,
                        },
                        { knex: trx, schema },
                    ),
            );
            permissions = (await this.permissions).filter(
                (p) => p.collection === collection && p.action === action,
            );
            if (permissions.length === 0) {
                throw new ForbiddenError({
                    reason: `You don't have permission to "${action}" from collection "${collection}" or it does not exist.`,
                });
            }
            const fields = [...new Set(permissions.flatMap((p) => p.fields ?? []))];
            if (!fields.includes('*')) allowed = fields;
            permissionRules = permissions.map((p) => p.validation);
        }
        const fieldRules = [];
        const fields = schema.collections[collection]?.fields ?? {};
        for (const field of Object.values(fields)) {
            if (!isFieldNullable(field)) {
                if (action === 'create' && field.defaultValue === null)
                    fieldRules.push({ [field.field]: { _submitted: true } });
                fieldRules.push({ [field.field]: { _nnull: true } });
            }
            fieldRules.push(field.validation);
        }
        const rules = [...fieldRules, ...permissionRules].filter(
            (rule) => rule !== null && Object.keys(rule).length > 0,
        );
        // The rows an update reaches: with one permission, its filter on the row's columns.
        let reach = [];
        if (action === 'update' && permissions) {
            reach =
                permissions.length === 1
                    ? columnConditions(permissions[0].permissions, fields)
                    : null;
        }
        return {
            allowed,
            presets: (permissions ?? []).map((p) => p.presets),
            validation: rules.length > 0 ? compiledRule({ _and: rules }) : null,
            reach,
        };
    }

    // processPayload's check of one write: the fields sent, then the validation rules of the
    // fields and the permissions over the payload with the permissions' presets.
    async checkPayload(action, collection, payload) {
        // As "/items" answers it (brindo-guard's request gate).
        checkFieldsNamed(this.schema, collection, payload);
        const { allowed, presets, validation } = await this.rulesFor(action, collection);
        if (allowed) {
            const notAllowed = Object.keys(payload).filter((f) => !allowed.includes(f));
            if (notAllowed.length > 0) {
                const fieldStr = notAllowed.map((field) => `"${field}"`).join(', ');
                throw new ForbiddenError({
                    reason:
                        notAllowed.length === 1
                            ? `You don't have permission to access field ${fieldStr} in collection "${collection}" or it does not exist.`
                            : `You don't have permission to access fields ${fieldStr} in collection "${collection}" or they do not exist.`,
                });
            }
        }
        const withPresets = Object.assign({}, ...presets, payload);
        if (validation) {
            const errors = errorsOf(validation, withPresets).flatMap((error) =>
                error.details.map(
                    (details) =>
                        new FailedValidationError(joiValidationErrorItemToErrorExtensions(details)),
                ),
            );
            if (errors.length > 0) throw errors;
        }
        return withPresets;
    }

    // Whether the payload holds only values of the collection's own columns.
    isFlat(collection, payload) {
        const fields = this.schema.collections[collection].fields;
        return Object.entries(payload).every(
            ([name, value]) => !fields[name]?.alias && isFlatValue(value),
        );
    }

    itemsService(collection) {
        const { services, schema, accountability, trx } = this;
        return new services.ItemsService(collection, { schema, accountability, knex: trx });
    }

    payloadService(collection) {
        const { services, schema, accountability, trx } = this;
        return new services.PayloadService(collection, { accountability, knex: trx, schema });
    }

    // The checks of the guard read the tenant and branch of a row this request wrote as stored.
    rememberWritten(collection, key, row) {
        const target = this.schema.collections[collection];
        if (!('subscription' in row) || (target.fields.branch && !('branch' in row))) return;
        const owner = { tenant: String(row.subscription), branch: row.branch ?? null };
        knowOwner(this.trx, collection, String(key), owner);
        if (collection === 'Orders')
            knowOrder(this.trx, owner.tenant, String(key), { id: String(key), branch: owner.branch });
    }

    // Creates one row and answers its key and the values stored.
    async createOne(collection, data) {
        const { schema, accountability, trx } = this;
        const joins =
            this.holds(collection) &&
            Object.values(data).every((value) => !this.run.keys.has(String(value)));
        if (!joins) await this.settle();
        if (!this.isFlat(collection, data)) {
            await this.settle();
            return { key: await this.itemsService(collection).createOne(data), row: null };
        }
        const target = schema.collections[collection];
        const payload = { ...data };
        const context = { database: trx, schema, accountability };
        const afterHooks = await emitter.emitFilter(
            ['items.create', `${collection}.items.create`],
            payload,
            { collection },
            context,
        );
        const withPresets = accountability
            ? await this.checkPayload('create', collection, afterHooks)
            : afterHooks;
        const payloadService = this.payloadService(collection);
        const columns = {};
        for (const [name, value] of Object.entries(withPresets)) {
            if (target.fields[name] && !target.fields[name].alias) columns[name] = value;
        }
        const row = await payloadService.processValues('create', columns);
        let key = row[target.primary];
        const shape = Object.keys(row).sort().join(',');
        if (RUNS.has(collection) && key !== undefined && key !== null) {
            // Rows of one shape only: a column missing from a row of a longer insert would be
            // written as null rather than take its default.
            if (this.run && (this.run.collection !== collection || this.run.shape !== shape))
                await this.settle();
            this.run ??= { collection, shape, rows: [], keys: new Set() };
            this.run.rows.push(row);
            this.run.keys.add(String(key));
        } else {
            await this.settle();
            try {
                const [inserted] = await trx.insert(row).into(collection).returning(target.primary);
                const returned = typeof inserted === 'object' ? inserted[target.primary] : inserted;
                key = key ?? returned;
            } catch (error) {
                throw await translateDatabaseError(error);
            }
        }
        this.rememberWritten(collection, key, row);
        if (accountability && target.accountability !== null) {
            const delta =
                target.accountability === 'all'
                    ? await payloadService.prepareDelta(afterHooks)
                    : undefined;
            this.records.push({ action: 'create', collection, item: key, data: delta, delta });
        }
        this.events.push({ action: 'create', collection, payload, key });
        return { key, row };
    }

    // Changes one stored row.
    async updateOne(collection, key, data) {
        const { schema, accountability, trx } = this;
        await this.settle();
        const target = schema.collections[collection];
        const reach = accountability ? (await this.rulesFor('update', collection)).reach : [];
        if (!this.isFlat(collection, data) || reach === null) {
            await this.itemsService(collection).updateOne(key, data);
            return;
        }
        validateKeys(schema, collection, target.primary, key);
        const payload = { ...data };
        const context = { database: trx, schema, accountability };
        const afterHooks = await emitter.emitFilter(
            ['items.update', `${collection}.items.update`],
            payload,
            { keys: [key], collection },
            context,
        );
        const withPresets = accountability
            ? await this.checkPayload('update', collection, afterHooks)
            : afterHooks;
        const payloadService = this.payloadService(collection);
        const columns = {};
        for (const [name, value] of Object.entries(withPresets)) {
            const field = target.fields[name];
            if (field && !field.alias && name !== target.primary) columns[name] = value;
        }
        const row = await payloadService.processValues('update', columns);
        let stored;
        try {
            const query = trx(collection).update(row).where(target.primary, key);
            for (const condition of reach) condition(query);
            [stored] = await query.returning('*');
        } catch (error) {
            throw await translateDatabaseError(error);
        }
        // validateAccess's answer to a row the caller's update permission does not reach.
        if (!stored) {
            const fields = Object.keys(afterHooks).map((field) => `"${field}"`).join(', ');
            throw new ForbiddenError({
                reason: `You don't have permissions to perform "update" for the field(s) ${fields} in collection "${collection}" or it does not exist.`,
            });
        }
        this.rememberWritten(collection, key, stored);
        if (accountability && target.accountability !== null) {
            const record = { action: 'update', collection, item: key };
            if (target.accountability === 'all') {
                const snapshot = await this.payloadService(collection).processValues('read', stored);
                record.data = JSON.stringify(snapshot);
                record.delta = await payloadService.prepareDelta(row);
            }
            this.records.push(record);
        }
        this.events.push({ action: 'update', collection, payload: withPresets, key });
    }

    // Writes the activity and revision records of the rows written so far, and announces the
    // rows once the transaction commits (nothing when it rolls back).
    async finish() {
        await this.settle();
        await this.flush();
        const events = this.events.splice(0);
        if (events.length === 0) return;
        this.trx.executionPromise?.then(
            // Failures here no longer concern the committed sale, as with ItemsService's events.
            () => this.announce(events).catch(() => {}),
            () => {},
        );
    }

    // The activity and revision records of the rows written, as ItemsService writes them.
    async flush() {
        const { services, schema, accountability, trx } = this;
        const records = this.records.splice(0);
        if (records.length === 0) return;
        const activityValues = new services.PayloadService('directus_activity', {
            knex: trx,
            schema,
        });
        const activities = [];
        for (const { action, collection, item } of records) {
            activities.push(
                await activityValues.processValues('create', {
                    action,
                    user: accountability.user,
                    collection,
                    ip: accountability.ip,
                    user_agent: accountability.userAgent,
                    origin: accountability.origin,
                    item: String(item),
                }),
            );
        }
        const recordKey = (action, collection, item) =>
            `${action}\u0000${collection}\u0000${String(item)}`;
        const activityOf = new Map();
        for (let i = 0; i < activities.length; i += CHUNK) {
            const written = await trx('directus_activity')
                .insert(activities.slice(i, i + CHUNK))
                .returning(['id', 'action', 'collection', 'item']);
            for (const a of written) activityOf.set(recordKey(a.action, a.collection, a.item), a.id);
        }
        // An update whose delta is empty leaves no revision, as with ItemsService.
        const revisions = records
            .filter((r) => (r.action === 'create' ? r.delta !== undefined : Boolean(r.delta)))
            .map(({ action, collection, item, data, delta }) => ({
                activity: activityOf.get(recordKey(action, collection, item)),
                collection,
                item: String(item),
                data,
                delta,
            }));
        for (let i = 0; i < revisions.length; i += CHUNK)
            await trx('directus_revisions').insert(revisions.slice(i, i + CHUNK));
    }

    // After the commit: the action events and the cache purge of ItemsService.
    async announce(events) {
        const { schema, accountability } = this;
        const context = { database: getDatabase(), schema, accountability };
        for (const { action, collection, payload, key } of events) {
            const meta =
                action === 'create'
                    ? { payload, key, collection }
                    : { payload, keys: [key], collection };
            emitter.emitAction([`items.${action}`, `${collection}.items.${action}`], meta, context);
        }
        const { cache } = getCache();
        const collections = new Set(events.map((e) => e.collection));
        if ([...collections].some((c) => shouldClearCache(cache, undefined, c)))
            await cache.clear();
    }
}
