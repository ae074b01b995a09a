// Creates every collection of collections.mjs on a freshly bootstrapped server, so that
// `schema snapshot` can write schema/snapshot.yaml.
// Usage: ADMIN_EMAIL=.. ADMIN_PASSWORD=.. node define-schema.mjs URL

import {
    businessCollections,
    helpCollections,
    serverCollections,
    systemFields,
    tenancyCollections,
} from '../schema/collections.mjs';
import { signIn } from './rest.mjs';

// The password comes through the environment: a command line is visible to every user.
const [baseUrl] = process.argv.slice(2);
const api = await signIn(baseUrl, process.env.ADMIN_EMAIL, process.env.ADMIN_PASSWORD);

const primaryKey = {
    field: 'id',
    type: 'uuid',
    meta: { special: ['uuid'], hidden: true, readonly: true },
    schema: { is_primary_key: true, has_auto_increment: false },
};

function fieldOf(f) {
    const special = [...(f.special ?? [])];
    if (f.type === 'boolean') special.push('cast-boolean');
    if (f.type === 'json') special.push('cast-json');
    const schema = { is_nullable: true, is_unique: Boolean(f.unique) };
    if (f.type === 'string') schema.max_length = 255;
    if (f.byDefault !== undefined && f.byDefault !== null) schema.default_value = f.byDefault;
    // Every field gets a meta object: without one SQLite timestamp fields fail validation.
    return { field: f.field, type: f.type, meta: special.length ? { special } : {}, schema };
}

const collections = [
    ...tenancyCollections, ...businessCollections, ...serverCollections, ...helpCollections,
];
for (const c of collections) {
    await api.post('/collections', {
        collection: c.collection,
        meta: { accountability: 'all' },
        schema: {},
        fields: [primaryKey, ...c.fields.map(fieldOf)],
    });
}
for (const f of systemFields) await api.post(`/fields/${f.collection}`, fieldOf(f));

// Relations carry no database constraint: they exist for relational filters and field paths.
const links = [
    ...collections.flatMap((c) => c.fields.map((f) => ({ ...f, collection: c.collection }))),
    ...systemFields,
].filter((f) => f.related);
for (const f of links) {
    await api.post('/relations', {
        collection: f.collection,
        field: f.field,
        related_collection: f.related,
        schema: null,
        meta: { one_deselect_action: 'nullify' },
    });
}
console.log(`defined ${collections.length} collections and ${links.length} relations`);
