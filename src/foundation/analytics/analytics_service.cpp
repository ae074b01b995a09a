/*
 * Holds analytics events until a backend is available, then sends them one at a time through a
 * background drain. The constructor's task waits for the start-up and moves the stage once, from
 * Starting to Ready or Failed. Both that task and log call startDrainLocked, which starts a drain
 * if none is running. One mutex guards the stage, backend, queue and draining flag, and tasks
 * share ownership of this state, so a running drain can outlive the service.
 */
#include "foundation/analytics/analytics_service.h"

#include "foundation/utils/run_async.h"

#include <exception>

struct DeferredFirebaseAnalyticsService::Shared
{
    struct Event
    {
        QString name;
        QVariantMap parameters;
    };

    std::mutex mutex;
    enum class Stage { Starting, Ready, Failed } stage = Stage::Starting;
    std::shared_ptr<AnalyticsBackend> backend;
    std::deque<Event> queue;
    bool draining = false;

    // Caller holds the lock; starts one drainer so events leave in logging order.
    void startDrainLocked(const std::shared_ptr<Shared> &self)
    {
        if (draining || queue.empty() || stage != Stage::Ready)
            return;
        // Set before the task starts, so events logged meanwhile join the queue instead of
        // starting a second drain that could overtake the first.
        draining = true;
        (void)runAsync([self] { self->drain(); });
    }

    void drain()
    {
        for (;;) {
            Event event;
            std::shared_ptr<AnalyticsBackend> target;
            {
                std::lock_guard lock(mutex);
                // The empty check and the flag reset share one lock. Otherwise an event logged
                // between them would see a drain still running and stay queued until the next log
                // call.
                if (queue.empty()) {
                    draining = false;
                    return;
                }
                event = std::move(queue.front());
                queue.pop_front();
                // Copied out so that send runs without the lock and a slow backend does not block
                // log.
                target = backend;
            }
            try {
                target->send(event.name, event.parameters);
            } catch (...) {
                // A failed send is dropped: analytics never reaches the caller.
            }
        }
    }
};

QFuture<std::shared_ptr<AnalyticsBackend>> initializePlatformAnalytics()
{
    return QtFuture::makeReadyFuture(std::shared_ptr<AnalyticsBackend>());
}

DeferredFirebaseAnalyticsService::DeferredFirebaseAnalyticsService(
    QFuture<std::shared_ptr<AnalyticsBackend>> initialize)
    : m_shared(std::make_shared<Shared>())
{
    // A weak pointer lets the state go away with the service while start-up is still pending; the
    // task then finds nothing to update.
    std::weak_ptr<Shared> weak = m_shared;
    // Wait for the start-up off the caller's thread; a failed start-up means no backend.
    runAsync([initialize, weak]() mutable {
        std::shared_ptr<AnalyticsBackend> backend;
        try {
            backend = resultOf(initialize);
        } catch (...) {
            backend.reset();
        }
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        std::lock_guard lock(shared->mutex);
        shared->backend = backend;
        shared->stage = backend ? Shared::Stage::Ready : Shared::Stage::Failed;
        if (!backend)
            shared->queue.clear();
        // Sends what was queued during start-up, which would otherwise wait for the next log call.
        // After a failure this returns at once.
        shared->startDrainLocked(shared);
    });
}

DeferredFirebaseAnalyticsService::~DeferredFirebaseAnalyticsService() = default;

void DeferredFirebaseAnalyticsService::log(const QString &name, const QVariantMap &parameters)
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stage == Shared::Stage::Failed)
        return;
    m_shared->queue.push_back({name, parameters});
    m_shared->startDrainLocked(m_shared);
}
