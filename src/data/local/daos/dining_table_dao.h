#pragma once

#include "data/local/tables/dining_job_tables.h"
#include "data/local/tables/order_tables.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// One table of the board with the held order on it; the order columns are null while it is free.
struct DiningBoardRow
{
    QString id{};
    QString branch{};
    QString name{};
    std::optional<QString> area{};
    std::optional<qint64> capacity{};
    qint64 sort = 0;
    std::optional<QString> orderId{};
    std::optional<QString> orderNumber{};
    std::optional<qint64> orderTotal{};
    std::optional<qint64> orderCreatedAt{};
    std::optional<QString> customerName{};

    bool operator==(const DiningBoardRow &other) const = default;
};

// The dining tables of each branch and the held ("Saved") orders that sit on them.
class DiningTableDao final
{
public:
    explicit DiningTableDao(DatabaseContext &db);

    // The branch's live tables by area (none first), sort, then name.
    [[nodiscard]] QList<DiningTable> forBranch(const QString &branch) const;
    // Deleted or not.
    [[nodiscard]] std::optional<DiningTable> getById(const QString &id) const;
    // Insert, or update the present columns of the row with the same id; returns rows changed.
    int upsert(const DiningTablesCompanion &companion);
    int softDelete(const QString &id);
    // Whether another live table of the branch has the name, ignoring surrounding blanks and the
    // case of ASCII letters.
    [[nodiscard]] bool nameExists(const QString &branch, const QString &name,
                                  const std::optional<QString> &exceptId = {}) const;
    // The live held order on the table, if any.
    [[nodiscard]] std::optional<OrderRow> activeOrderForTable(const QString &tableId) const;
    // One row per live table of the branch, in the order of forBranch (no area sorts as "").
    [[nodiscard]] QList<DiningBoardRow> boardForBranch(const QString &branch) const;

private:
    DatabaseContext &m_db;
};
