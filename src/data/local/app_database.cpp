/*
 * Ties the main database's connection, tables and data-access objects together. The constructor
 * only installs the migration hook and the thread rule on the connection; work on the file waits
 * for the first statement. The table list and the getters are generated from the macro lists, and
 * the stock branch comes from a replaceable resolver guarded by its own mutex.
 */
#include "data/local/app_database.h"

#include "data/local/daos/account_dao.h"
#include "data/local/daos/category_dao.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/daos/dining_table_dao.h"
#include "data/local/daos/help_dao.h"
#include "data/local/daos/job_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/daos/order_dao.h"
#include "data/local/daos/order_query_dao.h"
#include "data/local/daos/product_dao.h"
#include "data/local/daos/production_dao.h"
#include "data/local/daos/purchase_dao.h"
#include "data/local/daos/sales_report_dao.h"
#include "data/local/daos/setting_dao.h"
#include "data/local/daos/statement_dao.h"
#include "data/local/daos/stock_dao.h"
#include "data/local/daos/supplier_dao.h"
#include "data/local/daos/unit_dao.h"
#include "data/local/open_connection.h"
#include "data/local/schema_upkeep.h"

#include <utility>

AppDatabase::AppDatabase(std::unique_ptr<DatabaseConnection> executor)
    : m_connection(std::move(executor))
{
    // Set before the connection can be handed out, so no statement runs ahead of the migration.
    m_connection->setOpenHook(&SchemaUpkeep::migrate);
    m_connection->forbidGuiThread();
}

// The lambda holds its own copy of folder, so it does not depend on the caller's string.
AppDatabase::AppDatabase(const QString &folder)
    : AppDatabase(openConnection([folder] { return folder; }))
{}

AppDatabase::~AppDatabase() = default;

void AppDatabase::close()
{
    m_connection->close();
}

QList<const TableBase *> AppDatabase::allSchemaEntities() const
{
    // The pointers refer to members of this object and are valid only as long as the database
    // lives.
    QList<const TableBase *> tables;
#define BD_APP_TABLE_ENTRY(field, Name) tables << &m_tables.field;
    BD_APP_DATABASE_TABLES(BD_APP_TABLE_ENTRY)
#undef BD_APP_TABLE_ENTRY
    return tables;
}

void AppDatabase::setStockBranchResolver(StockBranchResolver resolver)
{
    std::lock_guard lock(m_resolverMutex);
    m_stockBranchResolver = std::move(resolver);
}

std::optional<QString> AppDatabase::resolveStockBranch() const
{
    StockBranchResolver resolver;
    {
        std::lock_guard lock(m_resolverMutex);
        // Copied under the lock but called outside it, so a slow resolver blocks no other thread
        // and one that calls setStockBranchResolver does not deadlock.
        resolver = m_stockBranchResolver;
    }
    // With no resolver set there is no stock branch.
    return resolver ? resolver() : std::nullopt;
}

// The getters are defined here, where the included headers make each type complete, as dao() needs
// in order to construct it.
#define BD_APP_DAO_GETTER(getter, Dao)                                                             \
    Dao &AppDatabase::getter()                                                                     \
    {                                                                                              \
        return dao<Dao>();                                                                         \
    }
BD_APP_DATABASE_DAOS(BD_APP_DAO_GETTER)
#undef BD_APP_DAO_GETTER
