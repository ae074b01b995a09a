#pragma once

#include "data/local/tables/stock_tables.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DatabaseContext;

// A live stock-tracked item with its balance; none when it has no counted movement.
struct ItemBalanceRow
{
    QString itemId{};
    std::optional<QString> itemName{};
    QString productId{};
    std::optional<QString> productName{};
    std::optional<qint64> balance{};

    bool operator==(const ItemBalanceRow &) const = default;
};

// What narrows the stock list; bounds compare the balance with none taken as 0.
struct ItemBalanceFilter
{
    std::optional<QString> categoryId{};
    std::optional<qint64> maxBalance{};
    std::optional<qint64> minBalance{};
    QString search{}; // product or item name

    bool operator==(const ItemBalanceFilter &) const = default;
};

struct BalanceSummary
{
    qint64 total = 0;
    qint64 items = 0;
    qint64 low = 0;

    bool operator==(const BalanceSummary &) const = default;
};

struct StockValueSummary
{
    qint64 value = 0; // sum of balance x cost, truncated
    qint64 items = 0;
    qint64 low = 0; // balance at or below 5

    bool operator==(const StockValueSummary &) const = default;
};

struct DeadStockRow
{
    std::optional<QString> itemName{};
    std::optional<QString> productName{};
    qint64 balance = 0;

    bool operator==(const DeadStockRow &) const = default;
};

// One line of a movement page.
struct MovementRow
{
    qint64 id = 0;
    QString type{};
    qint64 qty = 0;
    qint64 stock = 0;
    qint64 createdAt = 0;
    std::optional<QString> note{};
    std::optional<QString> itemName{};
    std::optional<QString> productName{};

    bool operator==(const MovementRow &) const = default;
};

// The stock ledger and stock cards. A balance is the sum of qty over an item's rows that are not
// deleted and pass the stock branch filter, computed from the ledger on every call. Reads never
// fail on missing data; writes throw DatabaseException (InvalidDataException before any SQL).
class StockDao final
{
public:
    static constexpr int PageSize = 50;
    static constexpr qint64 LowStockLevel = 5;

    explicit StockDao(DatabaseContext &db);

    // Runs body in one transaction of the database: a balance read in it and the rows written
    // after it see no other writer in between.
    void transaction(const std::function<void()> &body);

    // A manual movement; an absent branch becomes the active stock branch. Returns the new id.
    qint64 insertMovement(const StocksCompanion &movement);
    // 0 without movements.
    [[nodiscard]] qint64 lastStockBalance(const QString &itemId) const;
    // Every live tracked item by product name.
    [[nodiscard]] QList<ItemBalanceRow> itemBalances() const;
    // One page of PageSize rows by product name.
    [[nodiscard]] QList<ItemBalanceRow> itemBalancesPaged(const ItemBalanceFilter &filter,
                                                          int offset) const;
    // Items with at least one counted movement, deleted and untracked ones included.
    [[nodiscard]] QHash<QString, qint64> balancesByItem() const;
    [[nodiscard]] BalanceSummary balanceSummary(qint64 lowThreshold) const;
    // Over live tracked items that have a counted movement.
    [[nodiscard]] StockValueSummary stockValue() const;
    // Tracked items with stock that no live line of a completed sale within [start, end] sold.
    [[nodiscard]] QList<DeadStockRow> deadStock(qint64 start, qint64 end) const;

    // Pages of PageSize counted movements, newest first.
    [[nodiscard]] QList<MovementRow> movementsByItem(const QString &itemId, int offset) const;
    [[nodiscard]] QList<MovementRow> movementsByCard(const QString &cardId, int offset) const;
    [[nodiscard]] QList<MovementRow> allMovements(int offset) const;
    // Every row with exactly this note, deleted or not, of every branch, in storage order.
    // The rows of the given ids, deleted ones included, in id order.
    [[nodiscard]] QList<Stock> movementsByIds(const QList<qint64> &ids) const;
    [[nodiscard]] QList<Stock> movementsByNote(const QString &note) const;

    // Returns the insert's row id.
    qint64 createStockCard(const StockCardsCompanion &card);
    // Cards created within [start, end], both ends included, deleted ones too.
    [[nodiscard]] qint64 stockCardSeqToday(qint64 start, qint64 end) const;
    // "SC-" + today as yyMMdd + today's card count plus one, at least three digits.
    [[nodiscard]] QString nextStockCardNumber() const;
    // Live cards, newest first.
    [[nodiscard]] QList<StockCard> allStockCards() const;

private:
    [[nodiscard]] QList<MovementRow> movementPage(const QString &condition, const SqlArgs &args,
                                                  int offset) const;

    DatabaseContext &m_db;
};
