#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "data/local/tables/dining_job_tables.h"
#include "features/dining_tables/data/dining_table_board_repository.h"

#include <QList>

#include <memory>

class DiningTableRepository;

extern const Provider<std::shared_ptr<DiningTableRepository>> diningTableRepositoryProvider;
// The operational branch's live tables, from the cloud when it can be read, else from the
// device; empty at once without an operational branch.
extern const NotifierProvider<FutureNotifier<QList<DiningTable>>> diningTablesProvider;
extern const Provider<std::shared_ptr<DiningTableBoardRepository>>
    diningTableBoardRepositoryProvider;
// The operational branch's tables with their open orders, read as diningTablesProvider is; it
// also follows the "Orders" signal.
extern const NotifierProvider<FutureNotifier<QList<DiningTableBoardEntry>>>
    diningTableBoardProvider;
