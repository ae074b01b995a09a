#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/local/tables/dining_job_tables.h"
#include "application/dining_tables/data/dining_table_board_repository.h"

#include <QFuture>
#include <QList>

#include <memory>

class DiningTableRepository;
struct VoidResult;

extern const Provider<std::shared_ptr<DiningTableRepository>> diningTableRepositoryProvider;
// The operational branch's live tables, from the cloud when it can be read, else from the
// device; empty at once without an operational branch.
extern const NotifierProvider<FutureNotifier<QList<DiningTable>>> diningTablesProvider;
extern const Provider<std::shared_ptr<DiningTableBoardRepository>>
    diningTableBoardRepositoryProvider;
// The operational branch's tables with their open orders, read as diningTablesProvider is; it
// also follows the orders and customers tables and the "Orders" signal.
extern const NotifierProvider<FutureNotifier<QList<DiningTableBoardEntry>>>
    diningTableBoardProvider;

// "Batalkan pesanan" on the board: voids the table's order as it stands (a held order changes
// status only; a paid one is refunded and its stock returned); the board, the pending orders and
// the transaction list follow its commit. Fails with the void's error.
[[nodiscard]] QFuture<VoidResult> cancelTableOrder(ProviderContainer &container,
                                                   const QString &orderId);
