#pragma once

#include "core/providers/future_notifier.h"
#include "core/providers/provider_container.h"
#include "data/remote/staff_api.h"

#include <QList>

#include <memory>

extern const Provider<std::shared_ptr<StaffApi>> staffApiProvider;
// The tenant's staff; empty outside pro and without a tenant.
extern const NotifierProvider<FutureNotifier<QList<StaffMember>>> staffProvider;
