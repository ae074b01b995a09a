#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "data/remote/staff_api.h"

#include <QLatin1StringView>
#include <QList>

#include <memory>

// The cloud collection of the staff: its collection signal moves after an invitation.
inline constexpr QLatin1StringView staffCollection{"directus_users"};

extern const Provider<std::shared_ptr<StaffApi>> staffApiProvider;
// The tenant's staff; empty outside pro and without a tenant. Read again when the staff's
// collection signal moves.
extern const NotifierProvider<FutureNotifier<QList<StaffMember>>> staffProvider;
