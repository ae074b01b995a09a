#pragma once

#include "core/providers/provider_container.h"

#include <QSet>
#include <QString>

#include <memory>

class DatabaseConnection;

// The provider being built (`self`, the descriptor of `ref`) reads these tables of the
// connection: a commit that changes one of them, whoever made it (a repository, the default-data
// seed, a mirror), builds the provider again, once for all the commits until then. The watch ends
// with this build; `owner` keeps the connection alive until it has.
void followTables(ProviderRef &ref, const ProviderBase &self, DatabaseConnection &connection,
                  std::shared_ptr<void> owner, QSet<QString> tables);
