#pragma once

#include "data/local/tables/stock_tables.h"
#include "domain/stock/stock_models.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class StockDao;
class SyncRecorder;

// A manual movement as the adjustment sheet hands it over.
struct StockAdjustment
{
    QString itemId{};     // a local id or an id from a cloud list
    qint64 qty = 0;       // signed, in the item's base unit
    qint64 sourceQty = 0; // as typed, in the chosen unit
    std::optional<QString> unitId{};
    std::optional<qint64> conversionFactor{};
    std::optional<QString> note{};
    std::optional<QString> stockCardId{}; // a local id or an id from a cloud list

    bool operator==(const StockAdjustment &) const = default;
};

// The stock ledger on the local database: manual adjustments and stock cards with their sync
// entries, and the local balance, summary, movement and card reads. Balances are summed from the
// ledger on every read. Blocking; for worker threads.
class StockRepository final
{
public:
    static constexpr int PageSize = 50;

    // recorder: none outside pro.
    StockRepository(StockDao &dao, std::shared_ptr<SyncRecorder> recorder);

    // Writes one movement and hands it to the recorder. The balance check and the insert share
    // one transaction, so a sale committing meanwhile cannot overdraw the item. Throws
    // InsufficientStockException (nothing written) for a removal beyond the balance.
    void adjust(const StockAdjustment &adjustment);
    // A new numbered card; returns its local id. Moves no change signal: the caller refreshes.
    QString createCard(const std::optional<QString> &title);

    // Every live stock-tracked item, by product name.
    [[nodiscard]] QList<ItemBalance> itemBalancesAll() const;
    // One page of PageSize; the bounds compare the balance with no movements taken as 0.
    [[nodiscard]] QList<ItemBalance> itemBalances(const std::optional<QString> &categoryId,
                                                  std::optional<qint64> maxBalance,
                                                  std::optional<qint64> minBalance, int offset,
                                                  const QString &search) const;
    [[nodiscard]] StockSummary summary(qint64 lowThreshold) const;
    // Pages of PageSize movements, newest first; ids are used as given.
    [[nodiscard]] QList<StockMovementRow> allMovements(int offset) const;
    [[nodiscard]] QList<StockMovementRow> itemMovements(const QString &itemId, int offset) const;
    [[nodiscard]] QList<StockMovementRow> movements(const QString &cardId, int offset) const;
    // Live cards, newest first.
    [[nodiscard]] QList<StockCard> stockCards() const;

    // The local id an id from a cloud list maps to, or the id itself when none does.
    [[nodiscard]] QString localItemId(const QString &itemId) const;
    [[nodiscard]] QString localCardIdForCache(const QString &cardId) const;
    // The cloud id of a local card, or the id itself when it has none yet.
    [[nodiscard]] QString cloudCardIdForRead(const QString &localCardId) const;

private:
    [[nodiscard]] QString localIdFor(const QString &collection, const QString &id) const;

    StockDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
};
