#pragma once

#include <QFuture>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <mutex>

// A sink for named events. Logging returns at once and never fails.
class AnalyticsService
{
public:
    virtual ~AnalyticsService() = default;
    virtual void log(const QString &name, const QVariantMap &parameters = {}) = 0;
};

// Does nothing; the default when the bootstrap supplies no sink.
class DebugAnalyticsService final : public AnalyticsService
{
public:
    void log(const QString &, const QVariantMap & = {}) override {}
};

// What the platform analytics service must offer: sending one event (may throw).
class AnalyticsBackend
{
public:
    virtual ~AnalyticsBackend() = default;
    virtual void send(const QString &name, const QVariantMap &parameters) = 0;
};

// The platform start-up; on this desktop there is no analytics service, so it gives none.
[[nodiscard]] QFuture<std::shared_ptr<AnalyticsBackend>> initializePlatformAnalytics();

// Queues events until the platform start-up has answered, then sends them in logging order on a
// worker; with no backend every event is dropped.
class DeferredFirebaseAnalyticsService final : public AnalyticsService
{
public:
    explicit DeferredFirebaseAnalyticsService(
        QFuture<std::shared_ptr<AnalyticsBackend>> initialize);
    ~DeferredFirebaseAnalyticsService() override;

    void log(const QString &name, const QVariantMap &parameters = {}) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
