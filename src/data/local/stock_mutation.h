#pragma once

#include "core/utils/app_exception.h"

#include <QList>
#include <QString>

#include <optional>

class AppDatabase;

// One requested stock movement of a sale, a production batch or its void.
struct AtomicStockMutation
{
    QString item;
    qint64 qty = 0;                      // base units; negative takes out, 0 is no movement
    qint64 createdAt = 0;                // unix seconds
    std::optional<QString> note;
    std::optional<QString> orders;
    std::optional<QString> production;
    bool strict = false;                 // the item must not go below zero

    bool operator==(const AtomicStockMutation &other) const = default;
};

struct StockShortage
{
    QString item;
    qint64 available = 0;                // the balance found
    qint64 requested = 0;                // the net quantity taken out, as a positive number

    bool operator==(const StockShortage &other) const = default;
};

// Guarded items that would go below zero, in the order of their first mutation. It carries no
// text of its own: each caller words the message.
class AtomicInsufficientStockException final : public AppException
{
public:
    explicit AtomicInsufficientStockException(QList<StockShortage> shortages);

    [[nodiscard]] const QList<StockShortage> &shortages() const { return m_shortages; }

private:
    QList<StockShortage> m_shortages;
};

// Writes one stocks row per non-zero mutation, in list order, each carrying its item's running
// balance, and returns the new row ids. An item is guarded when one of its non-zero mutations is
// strict; if a guarded item's balance plus its net quantity over the list would fall below zero,
// nothing is written and AtomicInsufficientStockException lists every such item. Balances and
// new rows follow the database's stock branch. Call it inside a transaction of db: the check
// and the writes are atomic only there. Database errors pass through unchanged.
QList<qint64> applyAtomicStockMutations(AppDatabase &db,
                                        const QList<AtomicStockMutation> &mutations);
