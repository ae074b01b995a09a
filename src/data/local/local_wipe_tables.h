#pragma once

#include "data/local/schema_registry.h"

#include <array>

// The orders in which the local wipes empty the main database's tables. No rule of the schema
// gives them, so each is written once here.
namespace LocalWipe {

// The business tables a local wipe empties, in the order it empties them; a backup holds the same
// tables in the same order. Every wipe walks this one list; job_statuses comes last because only
// the full wipe takes the job stages.
inline constexpr std::array<TableName, 24> businessTables{
    Tables::AccountStatements,
    Tables::Accounts,
    Tables::Categories,
    Tables::Customers,
    Tables::DiningTables,
    Tables::MeasurementUnits,
    Tables::Items,
    Tables::OrderItems,
    Tables::Orders,
    Tables::Products,
    Tables::ProductUnitConversions,
    Tables::ProductionRecipes,
    Tables::ProductionRecipeItems,
    Tables::Productions,
    Tables::ProductionMaterials,
    Tables::Suppliers,
    Tables::Purchase,
    Tables::PurchaseItems,
    Tables::SettingGeneral,
    Tables::SettingPaymentMethods,
    Tables::StockCards,
    Tables::Stocks,
    Tables::Subscription,
    Tables::JobStatuses,
};

// The tables a full re-sync of the cloud mirror empties before it reads everything again, in this
// order: the loyalty records, then the mirrored tables, rows before the rows they point at, the
// settings last. Suppliers are mirrored but kept; the tenant record and the help content are not
// the mirror's.
inline constexpr std::array<TableName, 28> resyncTables{
    Tables::LoyaltyCheckouts,
    Tables::LoyaltyTransactions,
    Tables::LoyaltyAccounts,
    Tables::LoyaltyPrograms,
    Tables::OrderAttachments,
    Tables::JobStatusLogs,
    Tables::OrderItems,
    Tables::AccountStatements,
    Tables::Stocks,
    Tables::ProductionMaterials,
    Tables::Productions,
    Tables::PurchaseItems,
    Tables::ProductionRecipeItems,
    Tables::ProductionRecipes,
    Tables::ProductUnitConversions,
    Tables::Orders,
    Tables::JobStatuses,
    Tables::DiningTables,
    Tables::Purchase,
    Tables::StockCards,
    Tables::Items,
    Tables::Products,
    Tables::MeasurementUnits,
    Tables::Categories,
    Tables::Customers,
    Tables::Accounts,
    Tables::SettingPaymentMethods,
    Tables::SettingGeneral,
};

} // namespace LocalWipe
