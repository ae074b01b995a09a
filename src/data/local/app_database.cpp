#include "data/local/app_database.h"

#include "data/local/open_connection.h"
#include "data/local/schema_upkeep.h"

#include <QChar>

#include <utility>

namespace {

// Branch ids are spliced into SQL text, so only these characters may pass.
bool isSafeBranchId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')
                        || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

AppDatabase::AppDatabase(std::unique_ptr<DatabaseConnection> executor)
    : m_connection(std::move(executor))
{
    m_connection->setOpenHook(&SchemaUpkeep::migrate);
    m_connection->forbidGuiThread();
}

AppDatabase::AppDatabase(const QString &folder)
    : AppDatabase(openConnection([folder] { return folder; }))
{
}

AppDatabase::~AppDatabase() = default;

void AppDatabase::close()
{
    m_connection->close();
}

QList<const TableBase *> AppDatabase::allSchemaEntities() const
{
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

std::optional<QString> AppDatabase::activeStockBranch() const
{
    StockBranchResolver resolver;
    {
        std::lock_guard lock(m_resolverMutex);
        resolver = m_stockBranchResolver;
    }
    if (!resolver)
        return std::nullopt;
    std::optional<QString> branch;
    try {
        branch = resolver();
    } catch (...) {
        // A resolver that cannot answer means no branch scope; the statement goes on.
        return std::nullopt;
    }
    if (!branch || !isSafeBranchId(*branch))
        return std::nullopt;
    return branch;
}

QString AppDatabase::stockBranchFilter(const QString &alias) const
{
    const std::optional<QString> branch = activeStockBranch();
    if (!branch)
        return {};
    const QString column = alias.isEmpty() ? QStringLiteral("branch")
                                           : alias + QStringLiteral(".branch");
    return QStringLiteral(" AND (%1 IS NULL OR %1 = '%2')").arg(column, *branch);
}

StocksCompanion AppDatabase::withStockBranch(const StocksCompanion &companion) const
{
    if (companion.branch.isPresent())
        return companion;
    return copyWith(companion, std::nullopt, Value<QString>(activeStockBranch()));
}
