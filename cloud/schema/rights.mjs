// What each role may do on the server, the same as the app lets it: owners and admins keep the
// tenant's books, a cashier (`kasir`) sells. Every row stays in the caller's tenant: reads,
// updates and the owner's deletes see only its rows, a create gets it stamped. The rules that
// need the stored row or other rows (references, branches, what a cashier may change later) are
// in extensions/brindo-guard.

import {
    businessCollections,
    helpCollections,
    saleTables,
    tenancyCollections,
} from './collections.mjs';

const ownTenant = { subscription: { _eq: '$CURRENT_USER.subscription' } };
const stampTenant = { subscription: '$CURRENT_USER.subscription' };

// Cost data: a cashier neither reads nor sends it.
const costFields = {
    Items: ['cost'],
    BranchItemPrice: ['cost'],
    OrderItems: ['cost', 'total_cost'],
    Productions: ['total_cost', 'unit_cost', 'previous_cost'],
    ProductionMaterials: ['unit_cost', 'total_cost'],
};

// Kept by the self-order service alone: no role writes them, and none reads the token digest.
const serviceFields = {
    DiningTables: [
        'self_order_enabled', 'self_order_token_hint', 'self_order_token_rotated_at',
        'self_order_token_digest',
    ],
};
const unreadable = { DiningTables: ['self_order_token_digest'] };

// The fields of a collection the role may not read.
export function hiddenFields(role, collection) {
    const secret = unreadable[collection] ?? [];
    return role === 'kasir' ? [...(costFields[collection] ?? []), ...secret] : secret;
}

// A field whose absence would slip past a validation rule must be sent.
const required = (field, rule) => ({
    _and: [{ [field]: { _submitted: true } }, { [field]: rule }],
});

// What a cashier may create: sales and held orders with their lines, the stock movements,
// on-sale productions and statements of sales and their voids, new customers and job records.
// No setting: a cashier's device keeps the tenant's settings as the owner and admins wrote them.
const cashierCreates = {
    Orders: required('status', { _in: ['Saved', 'Completed'] }),
    OrderItems: null,
    Stocks: {
        _and: [
            { stock_card: { _null: true } },
            {
                _or: [
                    required('note', { _starts_with: 'Penjualan ' }),
                    required('note', { _starts_with: 'Pembatalan ' }),
                ],
            },
        ],
    },
    Productions: required('orders', { _nnull: true }),
    ProductionMaterials: null,
    AccountStatements: required('entity', { _eq: 'Orders' }),
    Customers: null,
    JobStatusLogs: null,
    OrderAttachments: null,
};

// The tenant's settings: written by its owner and admins only.
export const settingCollections = businessCollections
    .map((c) => c.collection)
    .filter((collection) => collection.startsWith('Setting'));

// The collections the cloud migration refills from the device: before it queues the device's
// rows, the owner empties the tenant's records of them for good.
export const migratedCollections = [
    'Accounts', 'Units', 'Categories', 'Customers', 'Products', 'ProductUnitConversions', 'Items',
    'ProductionRecipes', 'ProductionRecipeItems', 'StockCards', 'Orders', 'Productions',
    'ProductionMaterials', 'Stocks', 'OrderItems', 'Purchase', 'PurchaseItems',
    'AccountStatements', 'SettingGeneral', 'SettingPaymentMethods',
];

const fieldsOf = (collection) => {
    const all = [...businessCollections, ...tenancyCollections];
    const c = all.find((x) => x.collection === collection);
    const stamp = saleTables.includes(collection) ? ['writer_role'] : [];
    return ['id', ...c.fields.map((f) => f.field), ...stamp];
};

function tenantRule(collection, action, { fields = ['*'], validation = null } = {}) {
    const and = (rule) => (rule ? { _and: [ownTenant, rule] } : ownTenant);
    return {
        collection,
        action,
        fields,
        permissions: action === 'create' ? null : ownTenant,
        validation: action === 'create' || action === 'update' ? and(validation) : null,
        presets: action === 'create' ? stampTenant : null,
    };
}

function businessRules(role) {
    return businessCollections.flatMap(({ collection }) => {
        const without = (hidden) =>
            hidden.length ? fieldsOf(collection).filter((f) => !hidden.includes(f)) : ['*'];
        const serverOnly = serviceFields[collection] ?? [];
        const secret = unreadable[collection] ?? [];
        if (role !== 'kasir') {
            const rules = [
                tenantRule(collection, 'read', { fields: without(secret) }),
                tenantRule(collection, 'create', { fields: without(serverOnly) }),
                tenantRule(collection, 'update', { fields: without(serverOnly) }),
            ];
            if (role === 'owner' && migratedCollections.includes(collection))
                rules.push(tenantRule(collection, 'delete'));
            return rules;
        }
        const hidden = costFields[collection] ?? [];
        const fields = without([...hidden, ...secret]);
        const writable = without([...hidden, ...serverOnly]);
        const rules = [tenantRule(collection, 'read', { fields })];
        if (collection in cashierCreates) {
            const validation = cashierCreates[collection];
            rules.push(tenantRule(collection, 'create', { fields: writable, validation }));
            // An update of a stored row: the guard limits what may change.
            rules.push(tenantRule(collection, 'update', { fields: writable }));
        }
        return rules;
    });
}

function tenancyRules(role) {
    const ownAccess = { user: { _eq: '$CURRENT_USER' } };
    const rules = [
        tenantRule('Branches', 'read'),
        {
            collection: 'Subscriptions',
            action: 'read',
            fields: ['*'],
            permissions: { id: { _eq: '$CURRENT_USER.subscription' } },
        },
    ];
    if (role === 'owner') {
        rules.push(tenantRule('Branches', 'create'));
        for (const action of ['read', 'create', 'delete'])
            rules.push(tenantRule('branch_access', action));
    } else {
        // Staff see which branches they hold, not who else holds what.
        rules.push({
            collection: 'branch_access',
            action: 'read',
            fields: ['*'],
            permissions: { _and: [ownTenant, ownAccess] },
        });
    }
    return rules;
}

function accountRules() {
    const self = { id: { _eq: '$CURRENT_USER' } };
    return [
        {
            collection: 'directus_users',
            action: 'read',
            fields: ['id', 'email', 'first_name', 'last_name', 'subscription', 'role', 'status'],
            permissions: self,
        },
        {
            collection: 'directus_users',
            action: 'update',
            fields: ['email', 'first_name', 'last_name', 'password'],
            permissions: self,
        },
    ];
}

// Backups are the owner's and admin's: the backup list offers files by these names, so a
// cashier may not upload one (their device never makes a backup).
const notBackupNamed = {
    _and: [
        { filename_download: { _nistarts_with: 'brindo-backup-' } },
        { filename_download: { _niends_with: '.zip' } },
    ],
};

// Files stay in the tenant. Where a file lies on disk is the server's choice: the field lists
// leave out "id" and "filename_disk", and "storage" must be the default location. These rules
// also hold for multipart uploads, where Directus runs no filter hook.
function fileRules(role, storage) {
    const rules = [
        tenantRule('directus_files', 'read'),
        tenantRule('directus_files', 'create', {
            fields: [
                'title', 'description', 'filename_download', 'type', 'storage', 'subscription',
            ],
            validation:
                role === 'kasir'
                    ? { _and: [{ storage: { _eq: storage } }, notBackupNamed] }
                    : { storage: { _eq: storage } },
        }),
    ];
    if (role === 'owner') {
        // Backups are listed and pruned by the owner.
        rules.push(
            tenantRule('directus_files', 'update', {
                fields: ['title', 'description', 'filename_download'],
            }),
            tenantRule('directus_files', 'delete'),
        );
    }
    return rules;
}

// The help center's content is shared by every tenant and only read, once it is published.
function helpRules() {
    return helpCollections.map(({ collection }) => ({
        collection,
        action: 'read',
        fields: ['*'],
        permissions: { status: { _eq: 'published' } },
    }));
}

// The collections of which the role reads every row of its tenant. A reference names a row of
// the caller's own tenant, so a filter or a sort may follow one into these and into no other: a
// collection whose rows the role reads fewer of (its own account, its own branch access,
// published help) would answer, through the filter, about rows the role may not read.
export function tenantWideReads(role) {
    const reads = permissionsFor(role, { storage: null }).filter((p) => p.action === 'read');
    return new Set([
        'Subscriptions',
        ...reads.filter((p) => p.permissions === ownTenant).map((p) => p.collection),
    ]);
}

export function permissionsFor(role, { storage }) {
    return [
        ...helpRules(),
        ...businessRules(role),
        ...tenancyRules(role),
        ...accountRules(),
        ...fileRules(role, storage),
    ];
}
