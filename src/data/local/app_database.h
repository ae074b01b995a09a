#pragma once

#include "data/local/database_connection.h"
#include "data/local/daos/dao_list.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"
#include "data/local/tables/catalogue_tables.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "data/local/tables/dining_job_tables.h"
#include "data/local/tables/finance_tables.h"
#include "data/local/tables/help_tables.h"
#include "data/local/tables/loyalty_tables.h"
#include "data/local/tables/order_tables.h"
#include "data/local/tables/pending_sync_tables.h"
#include "data/local/tables/production_tables.h"
#include "data/local/tables/purchase_tables.h"
#include "data/local/tables/settings_tables.h"
#include "data/local/tables/stock_tables.h"
#include "data/local/tables/unit_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>

// The 34 tables of the main database as (getter, table class prefix), in schema order.
#define BD_APP_DATABASE_TABLES(X)                                                                  \
    X(accounts, Accounts)                                                                          \
    X(accountStatements, AccountStatements)                                                        \
    X(categories, Categories)                                                                      \
    X(customers, Customers)                                                                        \
    X(loyaltyPrograms, LoyaltyPrograms)                                                            \
    X(loyaltyAccounts, LoyaltyAccounts)                                                            \
    X(loyaltyTransactions, LoyaltyTransactions)                                                    \
    X(loyaltyCheckouts, LoyaltyCheckouts)                                                          \
    X(suppliers, Suppliers)                                                                        \
    X(items, Items)                                                                                \
    X(productionRecipes, ProductionRecipes)                                                        \
    X(productionRecipeItems, ProductionRecipeItems)                                                \
    X(orderItems, OrderItems)                                                                      \
    X(orders, Orders)                                                                              \
    X(products, Products)                                                                          \
    X(measurementUnits, MeasurementUnits)                                                          \
    X(productUnitConversions, ProductUnitConversions)                                              \
    X(purchase, Purchase)                                                                          \
    X(purchaseItems, PurchaseItems)                                                                \
    X(settingGeneral, SettingGeneral)                                                              \
    X(settingPaymentMethods, SettingPaymentMethods)                                                \
    X(stockCards, StockCards)                                                                      \
    X(productions, Productions)                                                                    \
    X(productionMaterials, ProductionMaterials)                                                    \
    X(stocks, Stocks)                                                                              \
    X(subscription, Subscription)                                                                  \
    X(helpCategories, HelpCategories)                                                              \
    X(helpArticles, HelpArticles)                                                                  \
    X(orderAttachments, OrderAttachments)                                                          \
    X(jobStatuses, JobStatuses)                                                                    \
    X(jobStatusLogs, JobStatusLogs)                                                                \
    X(diningTables, DiningTables)                                                                  \
    X(pendingSyncWrites, PendingSyncWrites)                                                        \
    X(stockSyncKeys, StockSyncKeys)                                                                \
    X(upkeepDone, UpkeepDone)

// The current stock branch id, or none; asked again at every use.
using StockBranchResolver = std::function<std::optional<QString>()>;

// The main local database: its one connection, its tables, its data-access objects and the
// branch scope of stock. Building it runs no statement; the first statement on connection()
// opens the file and migrates it to schemaVersion before it runs. Statements may come from any
// thread but the GUI thread; they run one after another, and a transaction holds the connection
// for its whole body.
class AppDatabase final : public DatabaseContext
{
public:
    static constexpr int schemaVersion = Schema::version;

    // Takes the connection (openConnection()'s, or any other) and sets the migration to run
    // before its first statement.
    explicit AppDatabase(std::unique_ptr<DatabaseConnection> executor);
    // The file "brindo.db" in folder, made from the template when missing.
    explicit AppDatabase(const QString &folder);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Every statement of the database and of its data-access objects goes through here. A
    // failed opening is kept: every statement then throws the same error.
    [[nodiscard]] DatabaseConnection &connection() override { return *m_connection; }

    // Runs body in one transaction of the connection (a savepoint when nested); see
    // DatabaseConnection::transaction.
    template<typename Body>
    auto transaction(Body &&body)
    {
        return m_connection->transaction(std::forward<Body>(body));
    }

    // Waits for the running statement, then closes the file; later statements throw.
    void close();

#define BD_APP_TABLE_GETTER(field, Name)                                                           \
    [[nodiscard]] const Name##Table &field() const                                                 \
    {                                                                                              \
        return m_tables.field;                                                                     \
    }
    BD_APP_DATABASE_TABLES(BD_APP_TABLE_GETTER)
#undef BD_APP_TABLE_GETTER

    // The 33 table objects in schema order.
    [[nodiscard]] QList<const TableBase *> allSchemaEntities() const;

    // The one Dao of this database, built from *this on first use and kept as long as the
    // database. Safe from any thread. A named getter (orderDao() and so on) wraps it.
    template<typename Dao>
    [[nodiscard]] Dao &dao()
    {
        std::lock_guard lock(m_daoMutex);
        std::shared_ptr<void> &slot = m_daos[std::type_index(typeid(Dao))];
        if (!slot)
            slot = std::make_shared<Dao>(*this);
        return *static_cast<Dao *>(slot.get());
    }

    // The data-access objects, each built once on first use (orderQueryDao holds the order
    // lists and salesReportDao the sales reports).
#define BD_APP_DAO_GETTER(getter, Dao) [[nodiscard]] Dao &getter();
    BD_APP_DATABASE_DAOS(BD_APP_DAO_GETTER)
#undef BD_APP_DAO_GETTER

    void setStockBranchResolver(StockBranchResolver resolver);
    // The branch scope (activeStockBranch, stockBranchFilter, withStockBranch) comes from
    // DatabaseContext; the resolver is asked again at every use.
    [[nodiscard]] std::optional<QString> resolveStockBranch() const override;

private:
    struct Tables
    {
#define BD_APP_TABLE_FIELD(field, Name) Name##Table field;
        BD_APP_DATABASE_TABLES(BD_APP_TABLE_FIELD)
#undef BD_APP_TABLE_FIELD
    };

    std::unique_ptr<DatabaseConnection> m_connection;
    Tables m_tables;
    mutable std::mutex m_resolverMutex;
    StockBranchResolver m_stockBranchResolver;
    // Declared last: the data-access objects go before the connection they use.
    std::mutex m_daoMutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_daos;
};
