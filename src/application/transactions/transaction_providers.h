#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/settings_tables.h"
#include "application/transactions/data/transaction_filter.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CloudReadApi;
class TransactionRepository;
struct VoidResult;

// The order history of one filter, 50 rows a page; each page reads the cloud when it can and
// the local tables otherwise.
class TransactionsPaged final : public PagedFamilyAsyncNotifier<TransactionListItem, TxFilter>
{
public:
    static constexpr int PageSize = 50;

    // What a page reads through, taken on the GUI thread when the page is asked for.
    struct Sources
    {
        std::shared_ptr<TransactionRepository> repository;
        std::shared_ptr<CloudReadApi> reader; // none: local only
        bool online = false;
    };
    using SourceReader = std::function<Sources()>;

    TransactionsPaged(TxFilter filter, SourceReader sources, QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<TransactionListItem>> fetchPage(int limit, int offset) override;

private:
    SourceReader m_sources;
};

// The current sources of a history read, taken without watching them.
[[nodiscard]] TransactionsPaged::Sources txReadSources(ProviderContainer &container);

extern const Provider<std::shared_ptr<TransactionRepository>> transactionRepositoryProvider;
extern const NotifierProvider<ValueNotifier<TxFilter>> txFilterProvider;
// Each list and count below follows the tables it reads (orders, customers, payment labels),
// the cloud's order signals, and its scope: the operational branch, online and the cloud reader.
extern const ProviderFamily<std::shared_ptr<TransactionsPaged>, TxFilter> transactionsProvider;
extern const NotifierProvider<FutureNotifier<TxSummary>> transactionsSummaryProvider;
// The held orders of the operational branch, at most 200, newest first.
extern const NotifierProvider<FutureNotifier<QList<TransactionListItem>>> savedOrdersProvider;
// A customer's completed orders; a cashier reads only an assigned branch, from the cloud.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<TransactionListItem>>>, QString>
    customerTransactionsProvider;
extern const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>> txPaymentMethodsProvider;

// Voids the order (a local or a cloud id) off the GUI thread; the lists, the held orders and the
// order's detail follow from the commit. Answers awaitingServer, voiding nothing, while a loyalty
// void of the order waits for the server; fails with the void's error otherwise.
[[nodiscard]] QFuture<VoidResult> voidTransaction(ProviderContainer &container,
                                                  const QString &orderId, bool refundPayment,
                                                  bool restoreStock);
