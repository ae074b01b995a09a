// The demo Pro tenant's shop: the same kind of sample data as the app's Lite demo (the catalogue
// with stock in every branch, the default accounts and payment methods, customers and a week of
// sales), so that its cashier can sell at once. Rows carry the local ids the app's own default
// data uses, so the app's default-data set-up finds them instead of making twins.

const DAY_MS = 24 * 60 * 60 * 1000;
const OPENING_STOCK = 150;
const COST_BELOW_PRICE = 2000;
const SALES_DAYS = 7;

const categories = [
    ['demo-category-sembako', 'Sembako'],
    ['demo-category-minuman', 'Minuman'],
    ['demo-category-frozen', 'Frozen'],
];

// [local id, name, price, category index]
const products = [
    ['demo-product-gula', 'Gulaku Gula Pasir 1Kg', 17500, 0],
    ['demo-product-kecap', 'Kecap Bango', 32000, 0],
    ['demo-product-minyak', 'Minyak Goreng Tropical 2L', 35000, 0],
    ['demo-product-margarin', 'Filma Margarin 200g', 7500, 0],
    ['demo-product-teh', 'Teh Sariwangi Celup', 12000, 0],
    ['demo-product-kopi', 'Kopi Kapal Api Hitam 100g', 12000, 0],
    ['demo-product-cocacola', 'Coca Cola', 16000, 1],
    ['demo-product-fanta', 'Fanta 1L', 16000, 1],
    ['demo-product-tehpucuk', 'Teh Pucuk 330ml', 3000, 1],
    ['demo-product-nescafe', 'Nescafe Latte Can', 9500, 1],
    ['demo-product-susuultra', 'Susu Ultra Plain UHT 1L', 18000, 1],
    ['demo-product-larutan', 'Larutan Penyegar Kaki Tiga', 8000, 1],
    ['demo-product-nugget', 'Fiesta Nugget 500g', 35000, 2],
    ['demo-product-bellfood', 'Bellfood French Fries 1Kg', 38000, 2],
    ['demo-product-kimbo', 'Kimbo Sosis Sapi 500g', 45000, 2],
    ['demo-product-vida', 'Vida Baso Sapi', 32000, 2],
    ['demo-product-yona', 'Yona Beef Patty 1kg', 36000, 2],
    ['demo-product-bernardi', 'Bernardi Patty Bun 6 pcs', 16000, 2],
];

const customers = [
    ['demo-customer-a', 'Pelanggan A', '081200000001'],
    ['demo-customer-b', 'Pelanggan B', '081200000002'],
    ['demo-customer-c', 'Pelanggan C', '081200000003'],
    ['demo-customer-d', 'Pelanggan D', '081200000004'],
    ['demo-customer-e', 'Pelanggan E', '081200000005'],
    ['demo-customer-f', 'Pelanggan F', '081200000006'],
];

// The app's default accounts, payment methods and units (data/local/default_data_seeds).
const accounts = [
    ['4n6bfcrgnca0vnhbyztn54y85vl67wi5', 'Cash', 'Kas'],
    ['iyv6onxk4xs4bfvwzw01771dqkvn0bxm', 'Bank', 'Bank BCA'],
    ['ns9wyi2f0pr85x31rn1iqb08qigkmcwj', 'Bank', 'Bank BRI'],
];
const paymentMethods = [
    ['cash', 'Tunai', 'cash', 0],
    ['qris', 'QRIS', 'cashless', 1],
    ['transfer', 'Transfer', 'cashless', 1],
    ['debit', 'Kartu Debit', 'cashless', 1],
    ['credit', 'Kartu Kredit', 'cashless', 1],
];
const units = [
    ['unit-pcs', 'Pcs', 'pcs'], ['unit-dus', 'Dus', 'dus'], ['unit-pak', 'Pak', 'pak'],
    ['unit-lusin', 'Lusin', 'lsn'], ['unit-set', 'Set', 'set'], ['unit-gram', 'Gram', 'g'],
    ['unit-kilogram', 'Kilogram', 'kg'], ['unit-mililiter', 'Mililiter', 'ml'],
    ['unit-liter', 'Liter', 'l'], ['unit-meter', 'Meter', 'm'],
];

// The same small generator as the app's demo: the data set is the same on every seed.
function generator(seed) {
    let state = seed;
    return (n) => {
        state = (Math.imul(state, 1103515245) + 12345) & 0x7fffffff;
        return n <= 0 ? 0 : state % n;
    };
}

// "yyMMdd" of the instant in the shop's time zone (Western Indonesian Time, UTC+7).
function shopDay(when) {
    const local = new Date(when.getTime() + 7 * 60 * 60 * 1000).toISOString();
    return local.slice(2, 4) + local.slice(5, 7) + local.slice(8, 10);
}

const pad3 = (n) => String(n).padStart(3, '0');

// POSTs rows in one call and answers their cloud ids by local id (the answer is in key order).
async function createAll(api, collection, rows) {
    const created = await api.post(`/items/${collection}?fields=id,local_id`, rows);
    return new Map(created.map((row) => [row.local_id, row.id]));
}

export async function seedDemoShop(api, subscription, branches, now = new Date()) {
    const live = { subscription, is_deleted: false };
    const unitIds = await createAll(
        api,
        'Units',
        units.map(([localId, name, symbol], i) => ({
            ...live, local_id: localId, name, symbol, sort: i + 1, is_default: true,
        })),
    );
    const categoryIds = await createAll(
        api,
        'Categories',
        categories.map(([localId, name]) => ({ ...live, local_id: localId, name })),
    );
    const productIds = await createAll(
        api,
        'Products',
        products.map(([localId, name, , category]) => ({
            ...live,
            local_id: localId,
            name,
            type: 'Single',
            category: categoryIds.get(categories[category][0]),
            unit: unitIds.get('unit-pcs'),
        })),
    );
    const itemOf = (productLocalId) => productLocalId.replace('demo-product-', 'demo-item-');
    const itemIds = await createAll(
        api,
        'Items',
        products.map(([localId, name, price]) => ({
            ...live,
            local_id: itemOf(localId),
            product: productIds.get(localId),
            type: 'Single',
            name,
            price,
            cost: Math.max(price - COST_BELOW_PRICE, 0),
            item_role: 'sellable',
            stock_enabled: true,
        })),
    );
    const customerIds = await createAll(
        api,
        'Customers',
        customers.map(([localId, name, phone]) => ({ ...live, local_id: localId, name, phone })),
    );
    // The default accounts live in the first branch, as the app's set-up makes them.
    const accountIds = await createAll(
        api,
        'Accounts',
        accounts.map(([localId, subtype, name]) => ({
            ...live,
            local_id: localId,
            branch: branches[0],
            type: 'Asset',
            subtype,
            name,
            description: name,
        })),
    );
    await createAll(
        api,
        'SettingPaymentMethods',
        paymentMethods.map(([name, label, type, account]) => ({
            ...live,
            local_id: name,
            name,
            label,
            type,
            status: 'Active',
            receipt_account: accountIds.get(accounts[account][0]),
        })),
    );

    // Opening stock in every branch, then a week of sales in each, never below zero.
    const start = new Date(now.getTime() - (SALES_DAYS + 1) * DAY_MS);
    const stocks = [];
    const balance = new Map();
    for (const branch of branches) {
        for (const [localId] of products) {
            const item = itemIds.get(itemOf(localId));
            balance.set(`${branch}:${item}`, OPENING_STOCK);
            stocks.push({
                ...live,
                local_id: `demo-opening:${branch}:${item}`,
                branch,
                item,
                type: 'In',
                qty: OPENING_STOCK,
                stock: OPENING_STOCK,
                note: 'Stok awal',
                created_at: start.toISOString(),
            });
        }
    }
    await createAll(api, 'Stocks', stocks);

    const draw = generator(20251215);
    const cash = accountIds.get(accounts[0][0]);
    const bank = accountIds.get(accounts[1][0]);
    const numbers = new Map(); // day -> last sale number of the tenant
    let statementRunning = 0;
    for (let d = SALES_DAYS; d >= 1; d -= 1) {
        for (const [b, branch] of branches.entries()) {
            const sales = draw(3) + 1;
            for (let i = 0; i < sales; i += 1) {
                const at = new Date(now.getTime() - d * DAY_MS + (b * 4 + i) * 60 * 60 * 1000);
                const day = shopDay(at);
                const running = (numbers.get(day) ?? 0) + 1;
                numbers.set(day, running);
                const number = `SO-${day}${pad3(running)}`;
                const key = `demo-sale:${number}`;
                const lines = [];
                const used = new Set();
                for (let n = draw(3) + 1; n > 0; n -= 1) {
                    const [localId, , price] = products[draw(products.length)];
                    const item = itemIds.get(itemOf(localId));
                    const qty = draw(3) + 1;
                    if (used.has(item) || balance.get(`${branch}:${item}`) < qty) continue;
                    used.add(item);
                    lines.push({ localId, item, price, qty });
                }
                if (lines.length === 0) continue;
                const subtotal = lines.reduce((s, l) => s + l.price * l.qty, 0);
                const method = paymentMethods[[0, 0, 0, 1, 1, 2, 3, 4][draw(8)]][0];
                const customer =
                    draw(10) < 4 ? customerIds.get(customers[draw(customers.length)][0]) : null;
                const [order] = (
                    await createAll(api, 'Orders', [
                        {
                            ...live,
                            local_id: key,
                            branch,
                            number,
                            customer,
                            subtotal,
                            discount_percentage: 0,
                            discount_amount: 0,
                            additional_cost_percentage: 0,
                            additional_cost_amount: 0,
                            order_type: 'Takeaway',
                            tax_percentage: 0,
                            tax_amount: 0,
                            service_charge_percentage: 0,
                            service_charge_amount: 0,
                            total: subtotal,
                            payment_method: method,
                            payment_amount: subtotal,
                            payment_note: '-',
                            note: '-',
                            status: 'Completed',
                            created_at: at.toISOString(),
                        },
                    ])
                ).values();
                const note = `Penjualan ${number}`;
                await createAll(
                    api,
                    'OrderItems',
                    lines.map((l, n) => {
                        const cost = Math.max(l.price - COST_BELOW_PRICE, 0);
                        return {
                            ...live,
                            local_id: `${key}:line:${n}`,
                            branch,
                            orders: order,
                            product: productIds.get(l.localId),
                            item: l.item,
                            cost,
                            price: l.price,
                            qty: l.qty,
                            total_cost: cost * l.qty,
                            subtotal: l.price * l.qty,
                        };
                    }),
                );
                await createAll(
                    api,
                    'Stocks',
                    lines.map((l, n) => {
                        const left = balance.get(`${branch}:${l.item}`) - l.qty;
                        balance.set(`${branch}:${l.item}`, left);
                        return {
                            ...live,
                            local_id: `${key}:stock:${n}`,
                            branch,
                            item: l.item,
                            orders: order,
                            type: 'Out',
                            qty: -l.qty,
                            stock: left,
                            note,
                            created_at: at.toISOString(),
                        };
                    }),
                );
                statementRunning += 1;
                await createAll(api, 'AccountStatements', [
                    {
                        ...live,
                        local_id: `${key}:payment`,
                        branch,
                        number: `TRX/${day}/${pad3(statementRunning)}`,
                        type: 'Debit',
                        account: method === 'cash' ? cash : bank,
                        amount: subtotal,
                        created_at: at.toISOString(),
                        entity: 'Orders',
                        entity_id: order,
                        description: note,
                    },
                ]);
            }
        }
    }
}
