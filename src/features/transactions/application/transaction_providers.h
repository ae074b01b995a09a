#pragma once

#include "core/pagination/paged_notifier_mixin.h"
#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "core/utils/change_notifier.h"
#include "data/local/tables/settings_tables.h"
#include "features/transactions/data/transaction_filter.h"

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
// Not moved by the data revision: after a void the caller invalidates the lists itself.
extern const ProviderFamily<std::shared_ptr<TransactionsPaged>, TxFilter> transactionsProvider;
extern const NotifierProvider<FutureNotifier<TxSummary>> transactionsSummaryProvider;
// The held orders of the operational branch, at most 200, newest first.
extern const NotifierProvider<FutureNotifier<QList<TransactionListItem>>> savedOrdersProvider;
// A customer's completed orders; a cashier reads only an assigned branch, from the cloud.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<TransactionListItem>>>, QString>
    customerTransactionsProvider;
extern const NotifierProvider<FutureNotifier<QList<SettingPaymentMethod>>> txPaymentMethodsProvider;

// Voids the order (a local or a cloud id) off the GUI thread. Once it ends the order list, the
// summary, the held orders and the order's detail are read afresh, also when nothing was voided; a
// loyalty void still waiting for the server refreshes the detail only. Fails with the void's error.
[[nodiscard]] QFuture<VoidResult> voidTransactionAndRefresh(ProviderContainer &container,
                                                            const QString &orderId,
                                                            bool refundPayment, bool restoreStock);
