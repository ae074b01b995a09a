/*
 * Keeps the tenant's loyalty checkout rows in memory and follows changes to their table. A
 * database listener signals the relay, the relay queues a reload on the notifier's thread, and
 * reload fetches the rows in the background. New rows replace the old ones and changed is emitted
 * when they differ. A generation number makes sure that the latest read started is the one that
 * counts.
 */
#include "application/loyalty/loyalty_requests_provider.h"

#include "application/core/database/database_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "application/loyalty/data/loyalty_requests_repository.h"
#include "application/loyalty/loyalty_recovery_rules.h"

#include <utility>

LoyaltyRequestsNotifier::LoyaltyRequestsNotifier(
    std::shared_ptr<LoyaltyRequestsRepository> repository)
    : m_repository(std::move(repository))
{
    // Without a tenant the empty list is already the final state, so no listener is registered.
    if (!m_repository) {
        m_loaded = true;
        return;
    }
    // Deleted on its own thread, whichever thread lets it go last.
    m_relay = std::shared_ptr<ChangeNotifier>(new ChangeNotifier,
                                              [](ChangeNotifier *relay) { relay->deleteLater(); });
    connect(m_relay.get(), &ChangeNotifier::changed, this, &LoyaltyRequestsNotifier::reload,
            Qt::QueuedConnection);
    // The listener captures the relay and not this, so a report arriving while the notifier is
    // being destroyed does not reach a dead object.
    m_listener = m_repository->database().connection().addChangeListener(
        [relay = m_relay](const QSet<QString> &tables) {
            if (tables.contains(QStringLiteral("loyalty_checkouts")))
                Q_EMIT relay->changed();
        });
    // The first read comes after the listener is in place, so a commit made between the two is not
    // missed.
    reload();
}

LoyaltyRequestsNotifier::~LoyaltyRequestsNotifier()
{
    // m_listener holds a registered id just when there is a repository; the constructor returned
    // early otherwise.
    if (m_repository)
        m_repository->database().connection().removeChangeListener(m_listener);
}

QList<LoyaltyCheckout> LoyaltyRequestsNotifier::listed() const
{
    QList<LoyaltyCheckout> rows;
    for (const LoyaltyCheckout &request : m_requests) {
        if (LoyaltyRecoveryRules::isListed(request))
            rows << request;
    }
    return rows;
}

void LoyaltyRequestsNotifier::reload()
{
    if (!m_repository)
        return;
    const quint64 generation = ++m_generation;
    whenFinished(runAsync([repository = m_repository] { return repository->requests(); }), this,
                 [this, generation](const QFuture<QList<LoyaltyCheckout>> &done) {
                     // If a commit starts read 2 while read 1 is still running, m_generation is 2
                     // and the result carrying 1 is dropped, even when it arrives last.
                     if (generation != m_generation)
                         return;
                     try {
                         QList<LoyaltyCheckout> next = resultOf(done);
                         // Equal rows cause no signal, except on the first load: m_loaded is still
                         // false then, so even an empty journal is announced once.
                         if (m_loaded && next == m_requests)
                             return;
                         m_requests = std::move(next);
                         m_loaded = true;
                     } catch (...) {
                         // The last rows stay; the next change reads again.
                         return;
                     }
                     Q_EMIT changed();
                 });
}

const NotifierProvider<LoyaltyRequestsNotifier>
    loyaltyRequestsProvider(QStringLiteral("loyaltyRequestsProvider"), [](ProviderRef &ref) {
        const std::optional<DirectusUser> user = ref.watch(signedInUserProvider);
        std::shared_ptr<LoyaltyRequestsRepository> repository;
        if (user && user->subscription && !user->subscription->isEmpty()) {
            // The database is watched only for a user with a tenant; without one the notifier is
            // built on a null repository.
            if (std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider))
                repository =
                    std::make_shared<LoyaltyRequestsRepository>(std::move(db), *user->subscription);
        }
        return std::make_shared<LoyaltyRequestsNotifier>(std::move(repository));
    });
