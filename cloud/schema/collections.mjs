// The cloud collections the application reads and writes, with their fields and relations.
// snapshot.yaml is generated from this file (scripts/cloud-peer snapshot); tools/seed.mjs
// takes the tenant-scoped collection names from it.

const str = (field, extra = {}) => ({ field, type: 'string', ...extra });
const text = (field) => ({ field, type: 'text' });
const int = (field) => ({ field, type: 'integer' });
const money = (field) => ({ field, type: 'bigInteger' });
const real = (field) => ({ field, type: 'float' });
const bool = (field, byDefault = null) => ({ field, type: 'boolean', byDefault });
const time = (field) => ({ field, type: 'timestamp' });
// A many-to-one link: a uuid field whose relation lets filters and field paths go through it.
const ref = (field, related) => ({ field, type: 'uuid', related });

// Every business row: tenant, the creating device's id, soft delete and server-kept times.
const businessFields = (branchScoped) => [
    ref('subscription', 'Subscriptions'),
    str('local_id'),
    ...(branchScoped ? [ref('branch', 'Branches')] : []),
    bool('is_deleted', false),
    { field: 'date_created', type: 'timestamp', special: ['date-created'] },
    { field: 'date_updated', type: 'timestamp', special: ['date-updated'] },
];

const business = (collection, branchScoped, fields) => ({
    collection,
    fields: [...businessFields(branchScoped), ...fields],
});

export const businessCollections = [
    business('Accounts', true, [str('type'), str('subtype'), str('name'), text('description')]),
    business('Units', false, [str('name'), str('symbol'), int('sort'), bool('is_default', false)]),
    business('Categories', false, [str('name'), ref('parent', 'Categories')]),
    business('Customers', false, [str('name'), str('phone')]),
    business('Suppliers', false, [
        str('name'), str('phone'), str('email'), text('address'), str('website'),
    ]),
    business('DiningTables', true, [
        str('name'), str('area'), int('capacity'), int('sort'),
        // Branch and folded name of a live table ("deleted:" + local id once removed); unique
        // within the tenant (an index the guard extension makes, see brindo-guard).
        str('unique_key'),
        // The table's QR: only the self-order service writes these, and no role reads the
        // digest of the active token.
        bool('self_order_enabled', false), str('self_order_token_hint'),
        time('self_order_token_rotated_at'), str('self_order_token_digest', { unique: true }),
    ]),
    business('Products', false, [
        str('name'), ref('category', 'Categories'), str('type'), str('image'),
        ref('unit', 'Units'),
    ]),
    business('ProductUnitConversions', false, [
        ref('product', 'Products'), ref('unit', 'Units'), int('factor'),
    ]),
    business('Items', false, [
        ref('product', 'Products'), str('type'), str('name'), real('cost'), money('price'),
        str('sku'), str('item_role'), bool('stock_enabled', true),
    ]),
    business('BranchItemPrice', true, [ref('item', 'Items'), money('price'), real('cost')]),
    business('ProductionRecipes', false, [
        ref('item', 'Items'), str('mode'), bool('auto_update_cost', false),
        bool('is_active', true),
    ]),
    business('ProductionRecipeItems', false, [
        ref('recipe', 'ProductionRecipes'), ref('material_item', 'Items'), int('qty'),
    ]),
    business('StockCards', true, [str('number'), str('title'), time('created_at')]),
    business('JobStatuses', false, [
        str('name'), int('sort'), str('color'), bool('is_final', false), bool('notify', false),
    ]),
    business('Orders', true, [
        str('number'), ref('customer', 'Customers'), money('subtotal'),
        str('discount_type'), text('discount_description'), int('discount_percentage'),
        money('discount_amount'),
        str('additional_cost_type'), text('additional_cost_description'),
        int('additional_cost_percentage'), money('additional_cost_amount'),
        str('order_type'), int('tax_percentage'), money('tax_amount'),
        int('service_charge_percentage'), money('service_charge_amount'), money('total'),
        str('payment_method'), money('payment_amount'), text('payment_note'), text('note'),
        str('status'), time('created_at'), ref('dining_table', 'DiningTables'),
        ref('job_status', 'JobStatuses'), time('promised_at'),
        str('loyalty_account'), str('loyalty_program'), int('loyalty_program_version'),
        int('loyalty_earned'), int('loyalty_redeemed'), money('loyalty_discount_amount'),
        str('loyalty_state'), text('loyalty_reason'),
        // Self-orders: placed from a table's QR ("source" "SelfOrder", status "Incoming" until
        // the review service approves or rejects them).
        str('source'), time('incoming_at'), str('self_order_customer_name'),
        str('self_order_customer_phone'), str('self_order_customer_email'),
        text('self_order_rejection_reason'), str('self_order_payment_mode'),
        str('self_order_payment_status'),
        // One held order per dining table across devices: a second claim is RECORD_NOT_UNIQUE.
        // The server takes only the order's own table as the key, so tenants never share one.
        str('dining_table_claim_key', { unique: true }),
    ]),
    business('JobStatusLogs', false, [
        ref('orders', 'Orders'), ref('status_from', 'JobStatuses'),
        ref('status_to', 'JobStatuses'),
        time('at'), str('by_user'), str('by_user_name'), text('note'),
    ]),
    business('OrderAttachments', false, [
        ref('orders', 'Orders'), ref('job_status_log', 'JobStatusLogs'), str('kind'),
        ref('file', 'directus_files'), str('mime_type'), text('caption'), time('created_at'),
    ]),
    business('Productions', true, [
        str('number'), ref('item', 'Items'), str('mode'), int('qty'), money('total_cost'),
        money('unit_cost'), money('previous_cost'), bool('cost_auto_updated', false),
        str('status'), ref('orders', 'Orders'), text('note'), time('created_at'),
    ]),
    business('ProductionMaterials', true, [
        ref('production', 'Productions'), ref('material_item', 'Items'), int('qty'),
        money('unit_cost'), money('total_cost'),
    ]),
    business('Stocks', true, [
        ref('item', 'Items'), ref('stock_card', 'StockCards'), str('type'), int('qty'),
        int('stock'), ref('unit', 'Units'), int('source_qty'), int('conversion_factor'),
        ref('orders', 'Orders'), ref('production', 'Productions'), text('note'),
        time('created_at'),
    ]),
    business('OrderItems', true, [
        ref('orders', 'Orders'), ref('product', 'Products'), ref('item', 'Items'), money('cost'),
        money('price'), int('qty'), money('total_cost'), money('subtotal'), text('note'),
    ]),
    business('Purchase', true, [
        str('number'), str('supplier_name'), str('supplier_phone'), ref('supplier', 'Suppliers'),
        money('total'), str('status'), ref('pay_from_account', 'Accounts'), time('created_at'),
        bool('stock_adjustment', false), str('cost_adjustment'),
    ]),
    business('PurchaseItems', true, [
        ref('purchase', 'Purchase'), ref('product', 'Products'), ref('item', 'Items'),
        money('price'), int('qty'), ref('unit', 'Units'), int('conversion_factor'),
        int('base_qty'), money('subtotal'),
    ]),
    business('AccountStatements', true, [
        str('number'), str('type'), ref('account', 'Accounts'), money('amount'),
        time('created_at'), str('entity'), str('entity_id'), text('description'),
        str('attachment'),
    ]),
    business('SettingGeneral', false, [str('name'), text('value')]),
    business('SettingPaymentMethods', false, [
        str('name'), str('label'), str('type'), str('status'), ref('receipt_account', 'Accounts'),
    ]),
];

// The tables a sale is stored in. Their rows also carry "writer_role", the role that last wrote
// them, a column the server adds at start and the guard stamps on every write; the sale's rules
// in the database judge a write by it (lib/sale-rules.mjs).
export const saleTables = [
    'Orders', 'OrderItems', 'Productions', 'ProductionMaterials', 'Stocks', 'AccountStatements',
];

// The tenant itself, its branches and who may work in which branch.
export const tenancyCollections = [
    {
        collection: 'Subscriptions',
        fields: [
            str('business_name'), str('package'), bool('has_cloud_migration', false),
            { field: 'date_created', type: 'timestamp', special: ['date-created'] },
            { field: 'date_updated', type: 'timestamp', special: ['date-updated'] },
        ],
    },
    {
        collection: 'Branches',
        fields: [
            ref('subscription', 'Subscriptions'), str('name'), text('address'), str('phone'),
            bool('is_active', true), bool('is_deleted', false),
            { field: 'date_created', type: 'timestamp', special: ['date-created'] },
            { field: 'date_updated', type: 'timestamp', special: ['date-updated'] },
        ],
    },
    {
        collection: 'branch_access',
        fields: [
            ref('subscription', 'Subscriptions'), ref('user', 'directus_users'),
            ref('branch', 'Branches'),
            { field: 'date_created', type: 'timestamp', special: ['date-created'] },
        ],
    },
];

// Kept by the server flows only; no signed-in user reads or writes them directly.
export const serverCollections = [
    {
        // One row per device and tenant: the push registration of the app on that device.
        collection: 'PushDevices',
        fields: [
            ref('subscription', 'Subscriptions'), ref('user', 'directus_users'),
            str('installation_id'), text('token'), str('platform'), str('app_version'),
            str('build_number'), str('locale'), ref('branch', 'Branches'),
            { field: 'date_created', type: 'timestamp', special: ['date-created'] },
            { field: 'date_updated', type: 'timestamp', special: ['date-updated'] },
        ],
    },
    // The loyalty programme, accounts, point events and settled requests: kept by the
    // /brindo-checkout/loyalty actions only, each query confined to the caller's tenant.
    {
        // At most one programme per tenant; "version" rises with every change of the rules.
        collection: 'LoyaltyPrograms',
        fields: [
            { ...ref('subscription', 'Subscriptions'), unique: true }, int('version'), bool('enabled', false),
            money('earn_every'), money('redeem_value'), money('minimum_redeem'),
            int('maximum_percent'), time('created_at'), time('updated_at'),
        ],
    },
    {
        collection: 'LoyaltyAccounts',
        fields: [
            ref('subscription', 'Subscriptions'), ref('customer', 'Customers'),
            ref('branch', 'Branches'), str('status'), money('balance'), time('created_at'),
            time('updated_at'),
        ],
    },
    {
        // "sequence" numbers an account's events, newest highest.
        collection: 'LoyaltyEvents',
        fields: [
            ref('subscription', 'Subscriptions'), ref('account', 'LoyaltyAccounts'),
            money('sequence'), str('kind'), money('points'), money('balance_after'),
            text('reason'), str('request_id'), ref('orders', 'Orders'), time('created_at'),
        ],
    },
    {
        // The first answer of each request id of a tenant ("request_key" = tenant + ":" + id),
        // so that a repeated request changes nothing and gets the same answer.
        collection: 'LoyaltyRequests',
        fields: [
            ref('subscription', 'Subscriptions'), str('request_key', { unique: true }),
            str('request_id'), str('action'), text('answer'), time('created_at'),
        ],
    },
];

// The help center's content: the same for every tenant, read by every signed-in role, written
// only by the server's administrators. Clients read the items whose "status" is "published".
export const helpCollections = [
    {
        collection: 'help_categories',
        fields: [
            str('slug', { unique: true }), str('title'), str('icon'), text('description'),
            int('sort'), str('status'),
        ],
    },
    {
        collection: 'help_articles',
        fields: [
            str('slug', { unique: true }), str('title'), text('summary'), text('body'),
            { field: 'keywords', type: 'json' }, int('sort'), str('status'),
            ref('category', 'help_categories'),
        ],
    },
];

// Fields added to system collections: the tenant of a user and of an uploaded file.
export const systemFields = [
    { collection: 'directus_users', ...ref('subscription', 'Subscriptions') },
    { collection: 'directus_files', ...ref('subscription', 'Subscriptions') },
];

// Collections whose rows carry "subscription" and are confined to the signed-in user's tenant.
export const tenantScoped = [
    ...businessCollections.map((c) => c.collection),
    'Branches',
    'branch_access',
];
