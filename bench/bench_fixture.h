#pragma once

// A benchmark's shop kept in the temp folder between runs: built once, then found again by the
// marker it carries in setting_general.

#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/schema_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace BenchFixture {

// A database file with every stock branch counted.
class FileDatabase final : public DatabaseContext
{
public:
    explicit FileDatabase(const QString &path)
        : m_connection(path)
    {}

    DatabaseConnection &connection() override { return m_connection; }
    std::optional<QString> resolveStockBranch() const override { return std::nullopt; }

private:
    DatabaseConnection m_connection;
};

inline QString folder(const char *name)
{
    return QDir(QDir::tempPath()).filePath(QString::fromLatin1(name));
}

inline QString databasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("brindo.db"));
}

// "item-00042": the ids of the generated items.
inline QString itemId(int index)
{
    return QStringLiteral("item-%1").arg(index, 5, 10, QLatin1Char('0'));
}

inline bool isReady(const QString &folder, const QString &marker)
{
    if (!QFileInfo::exists(databasePath(folder)))
        return false;
    try {
        DatabaseConnection db(databasePath(folder));
        return db.scalar(QStringLiteral("SELECT value FROM setting_general WHERE name = "
                                        "'bench_fixture'"))
                   .toText()
               == marker;
    } catch (const std::exception &) {
        return false;
    }
}

// The database file of the shop in folder; build() makes it in the emptied folder unless the shop
// there already carries the marker.
inline QString ensure(const QString &folder, const QString &marker,
                      const std::function<void()> &build)
{
    if (!isReady(folder, marker)) {
        std::fprintf(stderr, "Building the benchmark shop in %s ...\n", qPrintable(folder));
        QDir(folder).removeRecursively();
        build();
    }
    return databasePath(folder);
}

inline void markReady(DatabaseConnection &db, const QString &marker)
{
    db.execute(
        QStringLiteral("INSERT INTO setting_general (name, value) VALUES ('bench_fixture', ?)"),
        {marker});
}

// Runs fill with the named indexes dropped and builds them after: one sort instead of millions
// of random inserts.
inline void fillWithoutIndexes(DatabaseConnection &db, const QStringList &indexes,
                               const std::function<void()> &fill)
{
    for (const QString &index : indexes)
        db.execute(QStringLiteral("DROP INDEX %1").arg(index));
    fill();
    for (const QString &index : indexes)
        db.execute(Schema::createIndexSql(*Schema::findIndex(index)));
}

} // namespace BenchFixture
