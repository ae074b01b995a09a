#pragma once

#include "application/core/pagination/paged_notifier_mixin.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/finance_tables.h"
#include "application/finance/data/finance_repository.h"
#include "domain/finance/statement_filter.h"
#include "domain/finance/statement_ui_filter.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;
class CloudReadApi;

// The statement history of one filter, 50 rows a page, from the cloud when it can be read and
// from the local tables otherwise.
class StatementsPaged final : public PagedFamilyAsyncNotifier<StatementRow, StmtFilter>
{
public:
    static constexpr int PageSize = 50;

    // What a page reads through, taken on the GUI thread when the page is asked for.
    struct Sources
    {
        std::shared_ptr<FinanceRepository> repository;
        std::shared_ptr<CloudReadApi> reader; // none: local only
        bool online = false;
    };
    using SourceReader = std::function<Sources()>;

    StatementsPaged(StmtFilter filter, SourceReader sources, QObject *parent = nullptr);

protected:
    [[nodiscard]] QFuture<QList<StatementRow>> fetchPage(int limit, int offset) override;

private:
    SourceReader m_sources;
};

extern const Provider<std::shared_ptr<FinanceRepository>> financeRepositoryProvider;
extern const Provider<std::shared_ptr<AccountRepository>> accountRepositoryProvider;
// The live accounts by name: the list every account picker shows.
extern const NotifierProvider<FutureNotifier<QList<Account>>> accountsProvider;
extern const NotifierProvider<FutureNotifier<QList<AccountWithBalance>>> accountsBalanceProvider;
extern const NotifierProvider<FutureNotifier<qint64>> totalCashBankProvider;
// Every finance read follows the accounts and statements tables and the cloud read API.
extern const ProviderFamily<std::shared_ptr<StatementsPaged>, StmtFilter> statementsPagedProvider;
// The phone history's search, category and days: kept while the application runs.
extern const NotifierProvider<ValueNotifier<StmtUiFilter>> stmtUiFilterProvider;
// Finance screen state: a record is being saved; the account the history shows.
extern const NotifierProvider<ValueNotifier<bool>> financeRecordingProvider;
extern const NotifierProvider<ValueNotifier<std::optional<QString>>> selectedAccountIdProvider;
