#pragma once

#include "data/sync/sync_tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SyncDatabase;

// The branch prices of the sync database (branch_item_prices): one row per branch and item.
// Every operation is one statement and throws what the database throws.
class BranchPriceStore final
{
public:
    explicit BranchPriceStore(SyncDatabase &db);

    // The live (not cleared) row of that branch and item.
    [[nodiscard]] std::optional<BranchItemPrice> get(const QString &branch,
                                                     const QString &item) const;
    // The branch's live rows in table order.
    [[nodiscard]] QList<BranchItemPrice> forBranch(const QString &branch) const;
    // The id of the row of that branch and item, cleared or not.
    [[nodiscard]] std::optional<QString> idOf(const QString &branch, const QString &item) const;
    // Inserts the row, or replaces every column of the row with its id.
    void upsert(const BranchItemPrice &row);
    void deleteByIds(const QStringList &ids);

private:
    SyncDatabase &m_db;
};
