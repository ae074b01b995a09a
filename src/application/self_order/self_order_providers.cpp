/*
 * Wires the self-order repository, the inbox and the waiting count together as providers. An
 * accepted review calls the repository's callback, which moves the "Orders" signal; the inbox
 * follows that signal and reads again, and the count is derived from the inbox state without a
 * cloud read of its own. The inbox read happens on workers under a time limit.
 */
#include "application/self_order/self_order_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/app/app_providers.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/revision_providers.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/run_async.h"
#include "data/remote/cloud_settings.h"
#include "data/remote/token_store.h"
#include "application/self_order/data/self_order_repository.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

QList<SelfOrderInboxItem> readInboxWithin(std::chrono::milliseconds limit,
                                          std::function<QList<SelfOrderInboxItem>()> read)
{
    // A separate worker runs the read so that this thread can stop waiting for it. A timed-out
    // read is not cancelled, so whatever it captures must stay valid until it ends.
    QFuture<QList<SelfOrderInboxItem>> answer = runAsync(std::move(read));
    const qint64 deadline = Clock::nowMs() + limit.count();
    // The application clock, not a timer: tests move it instead of waiting.
    while (!answer.isFinished()) {
        // The loop tests for a finished answer before the clock, so one that is ready on waking is
        // taken even when the deadline has passed.
        if (Clock::nowMs() >= deadline)
            throw SelfOrderInboxUnavailableException();
        // This blocks the calling thread, and a time-out may be noticed about 20 ms late.
        QThread::msleep(20);
    }
    try {
        // Reading the result rethrows what the read threw; only HttpException is translated.
        return resultOf(answer);
    } catch (const HttpException &) {
        throw SelfOrderInboxUnavailableException();
    }
}

SelfOrderServiceClient selfOrderServiceFor(ProviderRef &ref)
{
    const std::shared_ptr<TokenStore> tokens = ref.watch(tokenStoreProvider);
    // The lambda shares ownership of the token store and asks it at each post, so a token stored
    // after this build is still used. Without a store the client ends the call with
    // sessionEndedText.
    return SelfOrderServiceClient(ref.watch(cloudSettingsProvider).selfOrderUrl,
                                  [tokens]() -> std::optional<QString> {
                                      return tokens ? tokens->accessToken() : std::nullopt;
                                  },
                                  {});
}

const Provider<std::shared_ptr<SelfOrderRepository>> selfOrderRepositoryProvider(
    QStringLiteral("selfOrderRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<SelfOrderRepository> {
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        if (!reader)
            return nullptr;
        SelfOrderServiceClient service = selfOrderServiceFor(ref);
        // Running workers share the repository and may outlive the container, hence the guarded
        // pointer in the callback.
        QPointer<ProviderContainer> container = &ref.container();
        return std::make_shared<SelfOrderRepository>(reader, std::move(service), [container] {
            collectionsChanged(container, {QString(Collection::Orders)});
        });
    });

const NotifierProvider<FutureNotifier<QList<SelfOrderInboxItem>>> selfOrderInboxProvider(
    QStringLiteral("selfOrderInboxProvider"),
    [](ProviderRef &ref) {
        followsCollections(ref, {QString(Collection::Orders)});
        const std::shared_ptr<SelfOrderRepository> repository =
            ref.watch(selfOrderRepositoryProvider);
        const std::optional<QString> branch = ref.watch(operationalBranchProvider);
        // A missing branch or repository is an empty inbox rather than an error, which makes the
        // derived count 0.
        if (!repository || !branch || branch->isEmpty())
            return answeredNotifier(QList<SelfOrderInboxItem>());
        return readOnWorker<QList<SelfOrderInboxItem>>(ref, [repository, branch] {
            // Two workers take part: this one waits with the limit while the inner one reads. The
            // check above guarantees that branch holds a value.
            return readInboxWithin(selfOrderInboxTimeLimit,
                                   [repository, branch] { return repository->inbox(*branch); });
        });
    },
    true);

const NotifierProvider<FutureNotifier<int>> selfOrderIncomingCountProvider(
    QStringLiteral("selfOrderIncomingCountProvider"), [](ProviderRef &ref) {
        return derivedNotifier<int>(
            ref.watch(selfOrderInboxProvider)->state(), [](const QList<SelfOrderInboxItem> &items) {
                return int(
                    std::count_if(items.cbegin(), items.cend(), [](const SelfOrderInboxItem &item) {
                        return item.isIncoming();
                    }));
            });
    });
