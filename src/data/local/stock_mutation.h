#pragma once

#include "foundation/utils/app_exception.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;

// One requested stock movement of a sale or a production batch.
struct AtomicStockMutation
{
    QString item;
    qint64 qty = 0; // negative takes out, positive puts in, 0 is no movement
    qint64 createdAt = 0;
    std::optional<QString> note;
    std::optional<QString> orders;
    std::optional<QString> production;
    bool strict = false; // ask for the sufficiency check of the item

    bool operator==(const AtomicStockMutation &) const = default;
};

struct StockShortage
{
    QString item;
    qint64 available = 0;
    qint64 requested = 0;

    bool operator==(const StockShortage &) const = default;
};

// Some guarded item would go below zero; nothing was written. Callers word the message.
class AtomicInsufficientStockException final : public AppException
{
public:
    explicit AtomicInsufficientStockException(QList<StockShortage> shortages);

    // One entry per short item, in the order of the item's first mutation.
    [[nodiscard]] const QList<StockShortage> &shortages() const { return m_shortages; }

private:
    QList<StockShortage> m_shortages;
};

// Checks the guarded items over the whole list, then writes one stocks row per non-zero
// mutation with its running balance. Must run inside a transaction of the database; returns the
// new row ids in list order.
QList<qint64> applyAtomicStockMutations(DatabaseContext &db,
                                        const QList<AtomicStockMutation> &mutations);

// A void's counter-movement of one item, booked into the branch of the rows it takes back.
struct StockReversal
{
    QString item;
    qint64 qty = 0; // positive puts back in, negative takes out, 0 is no movement
    qint64 createdAt = 0;
    QString note;
    std::optional<QString> branch; // none: a row without a branch
    std::optional<QString> orders;

    bool operator==(const StockReversal &) const = default;
};

// Writes the reversal's stocks row without a sufficiency check, its running stock being the
// item's balance as seen from the reversal's branch; a zero quantity writes nothing. Returns the
// new row's id, or none when nothing was written.
std::optional<qint64> insertStockReversal(DatabaseContext &db, const StockReversal &reversal);
