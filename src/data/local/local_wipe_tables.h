#pragma once

#include <array>

// The business tables a local wipe empties, in the order it empties them. Every wipe walks this
// one list; job_statuses comes last because only the full wipe takes the job stages.
namespace LocalWipe {

inline constexpr std::array<const char *, 24> businessTables{
    "account_statements",
    "accounts",
    "categories",
    "customers",
    "dining_tables",
    "measurement_units",
    "items",
    "order_items",
    "orders",
    "products",
    "product_unit_conversions",
    "production_recipes",
    "production_recipe_items",
    "productions",
    "production_materials",
    "suppliers",
    "purchase",
    "purchase_items",
    "setting_general",
    "setting_payment_methods",
    "stock_cards",
    "stocks",
    "subscription",
    "job_statuses",
};

inline constexpr const char *jobStatusesTable = "job_statuses";

} // namespace LocalWipe
