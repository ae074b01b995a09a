// A cashier's device sends no cost data (the role may not see it), so the server fills the cost
// of what a cashier sold from what the goods cost at the time of the sale, the way an owner's
// device computes it: a plain line costs its item's branch cost (else the item's cost); a line
// made on sale costs its production's unit cost, from the materials used. Rows that already hold
// a cost keep it, so a checkout sent again never re-prices an earlier sale. The lines of a sale a
// cashier completes are costed again by the database at that moment, for their final quantities
// (lib/sale-triggers.mjs).

import { callerOf } from '../../lib/tenancy.mjs';

const isBlank = (v) => v === undefined || v === null;
const rupiah = (v) => Math.sign(v) * Math.round(Math.abs(v));
const isLive = (q) => q.whereNull('is_deleted').orWhere('is_deleted', false);

async function itemCost(trx, tenant, branch, itemId) {
    if (!isBlank(branch)) {
        const branchRow = await trx('BranchItemPrice')
            .where({ subscription: tenant, branch, item: itemId })
            .whereNotNull('cost')
            .andWhere(isLive)
            .orderBy('date_created', 'desc')
            .orderBy('id', 'desc')
            .first('cost');
        if (branchRow) return Number(branchRow.cost);
    }
    const item = await trx('Items').where({ subscription: tenant, id: itemId }).first('cost');
    return Number(item?.cost ?? 0) || 0;
}

function written(mappings, collection) {
    return mappings.filter((m) => m.collection === collection).map((m) => m.cloud_id);
}

export async function fillCashierCosts(batch, mappings) {
    const { trx, services, schema, accountability, tenant } = batch;
    const role = batch.role ?? (await callerOf(accountability, trx)).role;
    if (role !== 'kasir') return;
    // The server writes the cost fields: no cashier right covers them.
    const server = (collection) =>
        new services.ItemsService(collection, { schema, accountability: null, knex: trx });

    const materialTotals = new Map(); // production id -> cost of its materials
    for (const id of written(mappings, 'ProductionMaterials')) {
        const row = await trx('ProductionMaterials').where({ id }).first();
        if (!row || isBlank(row.production)) continue;
        let total = row.total_cost;
        if (isBlank(row.unit_cost)) {
            const unit = rupiah(await itemCost(trx, tenant, null, row.material_item));
            total = unit * Number(row.qty ?? 0);
            await server('ProductionMaterials').updateOne(id, {
                unit_cost: unit,
                total_cost: total,
            });
        }
        const key = String(row.production);
        materialTotals.set(key, (materialTotals.get(key) ?? 0) + Number(total ?? 0));
    }

    const unitCostOfMade = new Map(); // order id + item id -> unit cost of its on-sale batch
    for (const id of written(mappings, 'Productions')) {
        const row = await trx('Productions').where({ id }).first();
        if (!row) continue;
        let unit = row.unit_cost;
        if (isBlank(unit)) {
            const total = materialTotals.get(String(id)) ?? 0;
            const qty = Number(row.qty ?? 0);
            unit = qty > 0 ? rupiah(total / qty) : 0;
            const previous = rupiah(await itemCost(trx, tenant, null, row.item));
            await server('Productions').updateOne(id, {
                total_cost: total,
                unit_cost: unit,
                previous_cost: previous,
            });
        }
        if (!isBlank(row.orders))
            unitCostOfMade.set(`${row.orders}\u0000${row.item}`, Number(unit));
    }

    // The lines, and what their goods cost, read together rather than line by line.
    const lineIds = written(mappings, 'OrderItems');
    const lines = new Map(
        (lineIds.length ? await trx('OrderItems').whereIn('id', lineIds) : []).map((row) => [String(row.id), row]),
    );
    const unpriced = [...lines.values()].filter(
        (row) => isBlank(row.cost) && !isBlank(row.item) && !unitCostOfMade.has(`${row.orders}\u0000${row.item}`),
    );
    const costOf = await itemCosts(trx, tenant, unpriced);
    for (const id of lineIds) {
        const row = lines.get(String(id));
        if (!row || !isBlank(row.cost) || isBlank(row.item)) continue;
        const made = unitCostOfMade.get(`${row.orders}\u0000${row.item}`);
        const cost = made ?? rupiah(costOf(row.branch, row.item));
        const qty = Number(row.qty ?? 0);
        await server('OrderItems').updateOne(id, { cost, total_cost: cost * qty });
    }
}

// itemCost of each line's branch and item, read in two statements: answers (branch, item) -> cost.
async function itemCosts(trx, tenant, lines) {
    const items = [...new Set(lines.map((row) => String(row.item)))];
    if (items.length === 0) return () => 0;
    const branches = [...new Set(lines.filter((row) => !isBlank(row.branch)).map((row) => String(row.branch)))];
    const branchCost = new Map(); // branch + item -> the newest live branch cost
    if (branches.length > 0) {
        const rows = await trx('BranchItemPrice')
            .where({ subscription: tenant })
            .whereIn('branch', branches)
            .whereIn('item', items)
            .whereNotNull('cost')
            .andWhere(isLive)
            .orderBy('date_created', 'desc')
            .orderBy('id', 'desc')
            .select('branch', 'item', 'cost');
        for (const row of rows) {
            const key = `${row.branch}\u0000${row.item}`;
            if (!branchCost.has(key)) branchCost.set(key, Number(row.cost));
        }
    }
    const own = new Map(
        (await trx('Items').where({ subscription: tenant }).whereIn('id', items).select('id', 'cost'))
            .map((row) => [String(row.id), Number(row.cost ?? 0) || 0]),
    );
    return (branch, item) => {
        const key = `${branch}\u0000${item}`;
        if (!isBlank(branch) && branchCost.has(key)) return branchCost.get(key);
        return own.get(String(item)) ?? 0;
    };
}
