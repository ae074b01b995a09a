#pragma once

#include "core/providers/provider_container.h"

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
void readsTables(ProviderRef &ref, QStringList tables);

// The same for another connection (the sync database): `self` is the provider being built,
// `owner` keeps the connection alive until this build has gone.
void followTables(ProviderRef &ref, const ProviderBase &self, DatabaseConnection &connection,
                  std::shared_ptr<void> owner, QSet<QString> tables);

// "Coba lagi" after a failed read: the read runs again from the same inputs. The one way a page
// asks for a read; fresh data after a write comes from the tables, never from the page.
[[nodiscard]] std::function<void()> retryOf(ProviderContainer &container,
                                            const ProviderBase &provider);
