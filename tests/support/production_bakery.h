#pragma once

#include "data/local/database_connection.h"

#include <QString>

#include <functional>

// A bakery for the production screens. Materials: Tepung Terigu (g, cost 10, 5000 in stock),
// Telur Ayam (btr, cost 2000, 5) and Gula Pasir (g, cost 15, 300). "Roti Tawar" (item "roti")
// has a stock recipe of 250 g Tepung and 3 Telur per loaf (HPP 8.500); "Kopi Susu" has two
// items: "Dingin" with an on-sale recipe of 3 materials costing 12.500 and "Panas" without one.
using BakerySql = std::function<void(const QString &statement, const SqlArgs &args)>;

inline void seedProductionBakery(const BakerySql &sql)
{
    sql(QStringLiteral(
            "INSERT INTO measurement_units (id, name, symbol) VALUES ('u-g', 'Gram', 'g'),"
            " ('u-btr', 'Butir', 'btr')"),
        {});
    sql(QStringLiteral(
            "INSERT INTO products (id, name, unit) VALUES ('p-tepung', 'Tepung Terigu', 'u-g'),"
            " ('p-telur', 'Telur Ayam', 'u-btr'), ('p-gula', 'Gula Pasir', 'u-g'),"
            " ('p-roti', 'Roti Tawar', NULL), ('p-kopi', 'Kopi Susu', NULL)"),
        {});
    sql(QStringLiteral(
            "INSERT INTO items (id, product, name, cost, price, item_role, stock_enabled) VALUES"
            " ('tepung', 'p-tepung', '', 10, 0, 'raw_material', 1),"
            " ('telur', 'p-telur', '', 2000, 0, 'raw_material', 1),"
            " ('gula', 'p-gula', '', 15, 0, 'raw_material', 1),"
            " ('roti', 'p-roti', '', 8500, 15000, 'sellable', 1),"
            " ('kopi-dingin', 'p-kopi', 'Dingin', 12500, 18000, 'sellable', 0),"
            " ('kopi-panas', 'p-kopi', 'Panas', 5000, 15000, 'sellable', 1)"),
        {});
    sql(QStringLiteral("INSERT INTO production_recipes (id, item, mode, auto_update_cost) VALUES"
                       " ('r-roti', 'roti', 'stock', 1), ('r-kopi', 'kopi-dingin', 'on_sale', 0)"),
        {});
    sql(QStringLiteral("INSERT INTO production_recipe_items (id, recipe, material_item, qty) VALUES"
                       " ('r-roti-1', 'r-roti', 'tepung', 250), ('r-roti-2', 'r-roti', 'telur', 3),"
                       " ('r-kopi-1', 'r-kopi', 'gula', 100), ('r-kopi-2', 'r-kopi', 'telur', 5),"
                       " ('r-kopi-3', 'r-kopi', 'tepung', 100)"),
        {});
    sql(QStringLiteral(
            "INSERT INTO stocks (item, type, qty, stock, created_at) VALUES"
            " ('tepung', 'In', 5000, 5000, 1773118800), ('telur', 'In', 5, 5, 1773118800),"
            " ('gula', 'In', 300, 300, 1773118800)"),
        {});
}

// Three runs of the history: a completed stock batch of 10 loaves, a voided one, and an on-sale
// run of Kopi Susu Dingin, newest first in that order. The completed batch put its loaves into
// stock so that it can be voided while they are there.
inline void seedProductionHistory(const BakerySql &sql)
{
    sql(QStringLiteral(
            "INSERT INTO productions (id, number, item, mode, qty, total_cost, status,"
            " created_at) VALUES"
            " ('b-done', 'PRD-260310003', 'roti', 'stock', 10, 85000, 'Completed', 1773140400),"
            " ('b-void', 'PRD-260310002', 'roti', 'stock', 2, 17000, 'Void', 1773133200),"
            " ('b-sale', 'PRD-260310001', 'kopi-dingin', 'on_sale', 3, 37500, 'Completed',"
            "  1773126000)"),
        {});
    sql(QStringLiteral("INSERT INTO stocks (item, type, qty, stock, created_at, production) VALUES"
                       " ('roti', 'In', 10, 10, 1773140400, 'b-done')"),
        {});
}
