#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/stock_tables.h"
#include "domain/stock/stock_filter.h"
#include "domain/stock/stock_models.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class CloudReadApi;
class StockRepository;

// What a stock read goes through; a snapshot taken on the GUI thread.
struct StockReadSources
{
    std::shared_ptr<CloudReadApi> reader; // none: local only
    bool online = false;
    std::shared_ptr<StockRepository> repository;
};

// The sources as the container holds them now.
[[nodiscard]] StockReadSources stockReadSources(ProviderContainer &container);
// Every stock-tracked item's balance, cloud first. Blocking; for worker threads.
[[nodiscard]] QList<ItemBalance> readItemBalancesAll(const StockReadSources &sources);

// A paged stock list. Each page reads the read API, the online flag and the repository as the
// container holds them when the page is asked for.
template<typename T, typename Arg>
class StockPagedList : public PagedFamilyAsyncNotifier<T, Arg>
{
public:
    void setContainer(ProviderContainer &container) { m_container = &container; }

protected:
    using PagedFamilyAsyncNotifier<T, Arg>::PagedFamilyAsyncNotifier;
    // Empty once the container is gone; a read over it fails.
    [[nodiscard]] StockReadSources sources() const
    {
        return m_container ? stockReadSources(*m_container) : StockReadSources{};
    }
    [[nodiscard]] ProviderContainer *container() const { return m_container; }

private:
    QPointer<ProviderContainer> m_container;
};

// The balances for one search text, narrowed by the filter current when a page is asked for.
class ItemBalancesPaged final : public StockPagedList<ItemBalance, QString>
{
public:
    explicit ItemBalancesPaged(QString search, QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<ItemBalance>> fetchPage(int limit, int offset) override;
};

// One item's movements. The id may come from a cloud list: the local read maps it first.
class ItemMovementsPaged final : public StockPagedList<StockMovementRow, QString>
{
public:
    explicit ItemMovementsPaged(QString itemId, QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<StockMovementRow>> fetchPage(int limit, int offset) override;
};

// One stock card's movements. The id may come from a cloud list: the local read maps it first.
class CardMovementsPaged final : public StockPagedList<StockMovementRow, QString>
{
public:
    explicit CardMovementsPaged(QString cardId, QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<StockMovementRow>> fetchPage(int limit, int offset) override;
};

// Every item's movements.
class AllMovementsPaged final : public StockPagedList<StockMovementRow, bool>
{
public:
    explicit AllMovementsPaged(QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<StockMovementRow>> fetchPage(int limit, int offset) override;
};

// The ledger repository over the local database and, in pro, the recorder.
extern const Provider<std::shared_ptr<StockRepository>> stockRepositoryProvider;
// Every stock read follows the ledger's tables, the stock branch and the cloud read API.
// Cloud first, else local.
extern const NotifierProvider<FutureNotifier<QList<ItemBalance>>> itemBalancesAllProvider;
// By low-stock threshold.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<StockSummary>>, qint64>
    stockSummaryProvider;
extern const NotifierProvider<FutureNotifier<QList<StockCard>>> stockCardsProvider;

// The balance filter and the search text; both back to their defaults once no screen watches.
extern const NotifierProvider<ValueNotifier<StockFilter>> stockFilterProvider;
extern const NotifierProvider<ValueNotifier<QString>> stockBalanceSearchProvider;

// The paged lists; the balances also follow the filter. A reload keeps the rows on show.
extern const ProviderFamily<std::shared_ptr<ItemBalancesPaged>, QString> itemBalancesProvider;
extern const ProviderFamily<std::shared_ptr<ItemMovementsPaged>, QString> itemMovementsProvider;
extern const ProviderFamily<std::shared_ptr<CardMovementsPaged>, QString> cardMovementsProvider;
extern const NotifierProvider<AllMovementsPaged> allMovementsProvider;
