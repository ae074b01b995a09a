#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "data/local/tables/help_tables.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class HelpApi;
class HelpRepository;

// What the help center's first view shows.
struct HelpCenterData
{
    QList<HelpCategory> categories;       // by sort
    QHash<QString, qint64> articleCounts; // category slug to its number of articles

    bool operator==(const HelpCenterData &) const = default;
};

extern const Provider<std::shared_ptr<HelpApi>> helpApiProvider;
extern const Provider<std::shared_ptr<HelpRepository>> helpRepositoryProvider;

// The rest exist while a help page watches them. Every reader waits for helpReadyProvider,
// which seeds and refreshes the content once per build: at each opening, and again when the
// online flag changes while a page is open.
extern const NotifierProvider<FutureNotifier<bool>> helpReadyProvider;
extern const NotifierProvider<FutureNotifier<HelpCenterData>> helpCenterProvider;
extern const ProviderFamily<std::shared_ptr<FutureNotifier<QList<HelpArticle>>>, QString>
    helpArticlesProvider;
// The search text as typed; "" at every new opening.
extern const NotifierProvider<ValueNotifier<QString>> helpSearchQueryProvider;
// Empty at once for a trimmed query shorter than two characters.
extern const NotifierProvider<FutureNotifier<QList<HelpArticle>>> helpSearchResultsProvider;

// Runs the help center's read again; a failure of the shared loading step is retried with it.
void retryHelpRead(ProviderContainer &container, const ProviderBase &provider);
