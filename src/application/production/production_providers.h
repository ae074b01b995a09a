#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/production/data/production_models.h"

#include <QList>

#include <memory>

class ProductionRepository;

// The production repository over the main database, the recorder (pro only) and the sync
// engine's mirrors (none in lite). A new one, with its mirror state clear, replaces it whenever
// one of the six production collections is written to the cloud directly, or the service, a
// data-access object or the recorder changes.
extern const Provider<std::shared_ptr<ProductionRepository>> productionRepositoryProvider;
// The recipes that can be run, after the repository's mirror; read again on every commit to the
// production or stock tables, a sync, or a change of stock branch or connection.
extern const NotifierProvider<FutureNotifier<QList<ProductionCandidate>>>
    productionCandidatesProvider;
// The newest batches and on-sale runs, after the repository's mirror; the same signals.
extern const NotifierProvider<FutureNotifier<QList<ProductionListItem>>> productionHistoryProvider;
