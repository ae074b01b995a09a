#pragma once

#include "application/core/providers/provider_container.h"
#include "data/local/schema_registry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DatabaseConnection;

// How a read stays true to what is stored. A read provider names the tables of the main
// database it reads with `readsTables`; a commit that changes one of them, whoever made it (a use
// case, the default-data seed, the sync mirror, a restore), rebuilds the provider once for all
// the commits until then. The commits of a mirror round count once, when the mirror is idle, not
// once per collection it copied; and a read still on its way is let finish before the next one
// starts, so a burst of commits never runs the same read twice side by side. The scope it reads
// under (signed-in user, branch, mode, online, the cloud read API) it watches as providers, so a
// change of scope rebuilds it at once.
void readsTables(ProviderRef &ref, const QList<TableName> &tables);

// A read of the cloud names the collections whose cloud writes it follows: a write that reaches
// the cloud without a local commit (collectionsChanged) rebuilds it.
void followsCollections(ProviderRef &ref, const QStringList &collections);

// "Coba lagi" after a failed read: the read runs again from the same inputs. The one way a page
// asks for a read; fresh data after a write comes from the tables, never from the page.
[[nodiscard]] std::function<void()> retryOf(ProviderContainer &container,
                                            const ProviderBase &provider);
