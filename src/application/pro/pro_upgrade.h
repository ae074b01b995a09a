#pragma once

#include "data/sync/pro_migration_service.h"

#include <QFuture>

#include <optional>

class ProviderContainer;

// The upgrade wizard's one write: moves the shop's local data to the cloud.
namespace ProUpgrade {

// Runs the migration, telling report of its steps from the run's thread. Once it has gone
// through, the tenant's record is read again: it now says the data lives in the cloud. None when
// the migration or the sync cannot run here.
[[nodiscard]] std::optional<QFuture<void>> migrate(ProviderContainer &container,
                                                   ProMigrationService::Progress report);

} // namespace ProUpgrade
