#pragma once

#include "application/core/providers/provider_container.h"

#include <memory>

class BackupService;
class DirectusFilesApi;

// The backup archive service over the main database.
extern const Provider<std::shared_ptr<BackupService>> backupServiceProvider;
// The cloud file store's client for backups; rebuilt with the cloud client.
extern const Provider<std::shared_ptr<DirectusFilesApi>> directusFilesApiProvider;
