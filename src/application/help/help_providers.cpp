/*
 * Connects the help pages to the local help content, behind one shared loading step.
 * helpReadyProvider runs ensureLoaded, and the center, article and search providers go through
 * readWhenReady, which holds back their database read until that step succeeds. Readers follow the
 * help tables too, so a later write refreshes them.
 */
#include "application/help/help_providers.h"

#include "application/core/app/app_providers.h"
#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/table_watch.h"
#include "application/help/data/help_api.h"
#include "application/help/data/help_repository.h"

namespace {

// The notifier of a read that may start only once the content is ready: loading (showing the
// last answer) while it is not, the loading step's failure when it failed.
template<typename T, typename Read>
std::shared_ptr<FutureNotifier<T>> readWhenReady(ProviderRef &ref, Read read)
{
    // Registered before the early returns, so the table dependency exists on the loading and
    // failure paths too.
    readsTables(ref, {Tables::HelpCategories, Tables::HelpArticles});
    const AsyncValue<bool> ready = ref.watch(helpReadyProvider)->state();
    // A failure that is already being retried counts as loading and falls through to the next
    // branch.
    if (ready.hasError() && !ready.isLoading()) {
        const std::optional<std::shared_ptr<FutureNotifier<T>>> previous =
            ref.previous<std::shared_ptr<FutureNotifier<T>>>();
        std::optional<T> last;
        // Carries the last good answer into the failure, so a page can keep showing it beside the
        // error.
        if (previous && *previous && (*previous)->state().hasValue())
            last = (*previous)->state().value();
        return std::make_shared<FutureNotifier<T>>(
            AsyncValue<T>::failure(ready.error(), std::move(last)));
    }
    if (ready.isLoading()) {
        const std::optional<std::shared_ptr<FutureNotifier<T>>> previous =
            ref.previous<std::shared_ptr<FutureNotifier<T>>>();
        // A rebuild creates a new notifier, so the old state is taken over as reloading; a first
        // build has none and starts as plain loading.
        return std::make_shared<FutureNotifier<T>>(
            previous && *previous ? (*previous)->state().reloading() : AsyncValue<T>::loading());
    }
    return readOnWorker<T>(ref, std::move(read));
}

} // namespace

const Provider<std::shared_ptr<HelpApi>>
    helpApiProvider(QStringLiteral("helpApiProvider"), [](ProviderRef &ref) {
        return std::make_shared<HelpApi>(ref.watch(directusClientProvider));
    });

const Provider<std::shared_ptr<HelpRepository>>
    helpRepositoryProvider(QStringLiteral("helpRepositoryProvider"), [](ProviderRef &ref) {
        return std::make_shared<HelpRepository>(ref.watch(helpDaoProvider),
                                                ref.watch(helpApiProvider));
    });

// The value is just true; what readers use is whether the step is loading, failed or done. It
// follows no help table, because its own write to them would start it again.
const NotifierProvider<FutureNotifier<bool>> helpReadyProvider(
    QStringLiteral("helpReadyProvider"),
    [](ProviderRef &ref) {
        const bool online = ref.watch(isOnlineProvider);
        const std::shared_ptr<HelpRepository> repository = ref.watch(helpRepositoryProvider);
        auto notifier = std::make_shared<FutureNotifier<bool>>();
        notifier->load([repository, online] {
            repository->ensureLoaded(online);
            return true;
        });
        return notifier;
    },
    true);

const NotifierProvider<FutureNotifier<HelpCenterData>> helpCenterProvider(
    QStringLiteral("helpCenterProvider"),
    [](ProviderRef &ref) {
        // read() is enough here: helpReadyProvider watches the repository, and readWhenReady
        // watches helpReadyProvider, so a new repository still rebuilds this provider.
        const std::shared_ptr<HelpRepository> repository = ref.read(helpRepositoryProvider);
        return readWhenReady<HelpCenterData>(ref, [repository] {
            return HelpCenterData{repository->categories(), repository->articleCounts()};
        });
    },
    true);

const ProviderFamily<std::shared_ptr<FutureNotifier<QList<HelpArticle>>>, QString>
    helpArticlesProvider(
        QStringLiteral("helpArticlesProvider"),
        [](ProviderRef &ref, const QString &slug) {
            const std::shared_ptr<HelpRepository> repository = ref.read(helpRepositoryProvider);
            return readWhenReady<QList<HelpArticle>>(
                ref, [repository, slug] { return repository->articlesIn(slug); });
        },
        true);

const NotifierProvider<ValueNotifier<QString>> helpSearchQueryProvider(
    QStringLiteral("helpSearchQueryProvider"),
    [](ProviderRef &) { return std::make_shared<ValueNotifier<QString>>(); }, true);

const NotifierProvider<FutureNotifier<QList<HelpArticle>>> helpSearchResultsProvider(
    QStringLiteral("helpSearchResultsProvider"),
    [](ProviderRef &ref) {
        // Watching the query rebuilds this provider on each change of the text. The length is
        // tested after trimming, so " a " counts as one character and is answered without waiting
        // for the content.
        const QString text = ref.watch(helpSearchQueryProvider)->state().trimmed();
        if (text.size() < 2)
            return answeredNotifier<QList<HelpArticle>>({});
        const std::shared_ptr<HelpRepository> repository = ref.read(helpRepositoryProvider);
        return readWhenReady<QList<HelpArticle>>(
            ref, [repository, text] { return repository->search(text); });
    },
    true);

// Readers repeat the loading step's failure, so invalidating only the given provider would show
// the same error again. Invalidating helpReadyProvider reruns the step, and the readers that watch
// it follow.
void retryHelpRead(ProviderContainer &container, const ProviderBase &provider)
{
    const std::shared_ptr<FutureNotifier<bool>> ready = container.read(helpReadyProvider);
    if (ready->state().hasError())
        container.invalidate(helpReadyProvider);
    else
        container.invalidate(provider);
}
