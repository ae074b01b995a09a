// Creates the rows of one checkout as "/items" creates them, for far less work per row.
//
// ItemsService.createOne runs, for each row: the "items.create" filters (the guard), the caller's
// permissions (processPayload, which reads the caller's permissions and user record again for
// every row), nested writes, type processing, the insert, and an activity and a revision record,
// each of those two through a whole service of its own. A checkout's rows are flat, so this runs
// the same filters and the same type processing per row, checks each row against the caller's
// create permissions exactly as processPayload does (the permissions read once per request),
// inserts the row at once (later rows of the sale are checked against it), and writes the
// activity and revision records of the whole sale in two statements at the end. The action
// events go out once the sale is committed. A row with a nested or alias value goes through
// ItemsService itself.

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
import { ForbiddenError } from '@directus/errors';
import { generateJoi, injectFunctionResults } from '@directus/utils';
import {
    FailedValidationError,
    joiValidationErrorItemToErrorExtensions,
} from '@directus/validation';

import { businessCollections } from '../../schema/collections.mjs';

const CHUNK = 100; // rows per statement, far below SQLite's limit of bound values

// validatePayload of @directus/utils with each rule's schema built once: it builds them again
// for every payload, which is most of the cost of checking a row.
function compileRule(filter) {
    const [key] = Object.keys(filter);
    if (key === '_and' || key === '_or') return { key, parts: filter[key].map(compileRule) };
    return { filter, schema: generateJoi(filter) };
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

export class RowWriter {
    constructor({ services, schema, accountability, trx }) {
        Object.assign(this, { services, schema, accountability, trx });
        this.records = []; // {collection, item, delta} of rows created here, for the activity
        this.events = []; // action events of rows created here
        this.permissions = null; // the caller's create permissions, once read
        this.rules = new Map(); // collection -> its create rules
    }

    // What processPayload checks a create against, for one collection.
    async createRules(collection) {
        if (!this.rules.has(collection)) this.rules.set(collection, this.readRules(collection));
        return this.rules.get(collection);
    }

    async readRules(collection) {
        const { accountability, schema, trx } = this;
        let permissions = null;
        let allowed = null; // null: every field
        let permissionRules = [];
        if (!accountability.admin) {
            this.permissions ??= fetchPolicies(accountability, { knex: trx, schema }).then(
                (policies) =>
                    fetchPermissions(
                        {
                            action: 'create',
                            policies,
                            collections: businessCollections.map((c) => c.collection),
                            accountability,
                        },
                        { knex: trx, schema },
                    ),
            );
            permissions = (await this.permissions).filter((p) => p.collection === collection);
            if (permissions.length === 0) {
                throw new ForbiddenError({
                    reason: `You don't have permission to "create" from collection "${collection}" or it does not exist.`,
                });
            }
            const fields = [...new Set(permissions.flatMap((p) => p.fields ?? []))];
            if (!fields.includes('*')) allowed = fields;
            permissionRules = permissions.map((p) => p.validation);
        }
        const fieldRules = [];
        for (const field of Object.values(schema.collections[collection]?.fields ?? {})) {
            if (!isFieldNullable(field)) {
                if (field.defaultValue === null)
                    fieldRules.push({ [field.field]: { _submitted: true } });
                fieldRules.push({ [field.field]: { _nnull: true } });
            }
            fieldRules.push(field.validation);
        }
        const rules = [...fieldRules, ...permissionRules].filter(
            (rule) => rule !== null && Object.keys(rule).length > 0,
        );
        return {
            allowed,
            presets: (permissions ?? []).map((p) => p.presets),
            validation: rules.length > 0 ? compileRule({ _and: rules }) : null,
        };
    }

    // processPayload's check of one create: the fields sent, then the validation rules of the
    // fields and the permissions over the payload with the permissions' presets.
    async checkCreate(collection, payload) {
        const { allowed, presets, validation } = await this.createRules(collection);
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

    // Creates one row and answers its key and the values stored.
    async createOne(collection, data) {
        const { services, schema, accountability, trx } = this;
        if (!this.isFlat(collection, data)) {
            const service = new services.ItemsService(collection, {
                schema,
                accountability,
                knex: trx,
            });
            return { key: await service.createOne(data), row: null };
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
            ? await this.checkCreate(collection, afterHooks)
            : afterHooks;
        const payloadService = new services.PayloadService(collection, {
            accountability,
            knex: trx,
            schema,
        });
        const columns = {};
        for (const [name, value] of Object.entries(withPresets)) {
            if (target.fields[name] && !target.fields[name].alias) columns[name] = value;
        }
        const row = await payloadService.processValues('create', columns);
        let key;
        try {
            const [inserted] = await trx.insert(row).into(collection).returning(target.primary);
            const returned = typeof inserted === 'object' ? inserted[target.primary] : inserted;
            key = row[target.primary] ?? returned;
        } catch (error) {
            throw await translateDatabaseError(error);
        }
        if (accountability && target.accountability !== null) {
            const delta =
                target.accountability === 'all'
                    ? await payloadService.prepareDelta(afterHooks)
                    : undefined;
            this.records.push({ collection, item: key, delta });
        }
        this.events.push({ collection, payload, key });
        return { key, row };
    }

    // Writes the activity and revision records of the rows created so far, and announces the
    // rows once the transaction commits (nothing when it rolls back).
    async finish() {
        await this.flush();
        const events = this.events.splice(0);
        if (events.length === 0) return;
        this.trx.executionPromise?.then(
            // Failures here no longer concern the committed sale, as with ItemsService's events.
            () => this.announce(events).catch(() => {}),
            () => {},
        );
    }

    // The activity and revision records of the rows created, as ItemsService writes them.
    async flush() {
        const { services, schema, accountability, trx } = this;
        const records = this.records.splice(0);
        if (records.length === 0) return;
        const activityValues = new services.PayloadService('directus_activity', {
            knex: trx,
            schema,
        });
        const activities = [];
        for (const { collection, item } of records) {
            activities.push(
                await activityValues.processValues('create', {
                    action: 'create',
                    user: accountability.user,
                    collection,
                    ip: accountability.ip,
                    user_agent: accountability.userAgent,
                    origin: accountability.origin,
                    item: String(item),
                }),
            );
        }
        const activityOf = new Map();
        for (let i = 0; i < activities.length; i += CHUNK) {
            const written = await trx('directus_activity')
                .insert(activities.slice(i, i + CHUNK))
                .returning(['id', 'collection', 'item']);
            for (const a of written) activityOf.set(`${a.collection}\u0000${a.item}`, a.id);
        }
        const revisions = records
            .filter((r) => r.delta !== undefined)
            .map(({ collection, item, delta }) => ({
                activity: activityOf.get(`${collection}\u0000${String(item)}`),
                collection,
                item: String(item),
                data: delta,
                delta,
            }));
        for (let i = 0; i < revisions.length; i += CHUNK)
            await trx('directus_revisions').insert(revisions.slice(i, i + CHUNK));
    }

    // After the commit: the action events and the cache purge of ItemsService.
    async announce(events) {
        const { schema, accountability } = this;
        const context = { database: getDatabase(), schema, accountability };
        for (const { collection, payload, key } of events) {
            emitter.emitAction(
                ['items.create', `${collection}.items.create`],
                { payload, key, collection },
                context,
            );
        }
        const { cache } = getCache();
        const collections = new Set(events.map((e) => e.collection));
        if ([...collections].some((c) => shouldClearCache(cache, undefined, c)))
            await cache.clear();
    }
}
