#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/remote/branches_api.h"
#include "data/sync/pro_default_data_bootstrap.h"

#include <QList>

#include <memory>
#include <optional>

// The bootstrap over the cloud read API, the sync store and the sync engine; none while either
// the read API or the sync engine is missing.
extern const Provider<std::shared_ptr<ProDefaultDataBootstrapService>>
    proDefaultDataBootstrapServiceProvider;
// The one gate of the application.
extern const Provider<std::shared_ptr<ProDefaultDataBootstrapGate>>
    proDefaultDataBootstrapGateProvider;
// The default data of the owner's main branch, ensured whenever the mode, the cloud-direct
// flag, the role, the connection, the services or the branch list change: all zero outside a
// cloud-direct owner online. Watched by the navigation shell; bumps the collection signals of
// what it created.
extern const NotifierProvider<FutureNotifier<ProDefaultDataBootstrapResult>>
    proDefaultDataBootstrapProvider;

// The branch that gets the default data: the first named "cabang utama" (trimmed, any case),
// else the first; none for an empty list.
[[nodiscard]] std::optional<Branch> bootstrapBranch(const QList<Branch> &branches);
