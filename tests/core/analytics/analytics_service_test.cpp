/*
 * Checks that analytics events logged while the backend is still starting are held and then sent
 * in order, and that a start-up which fails or yields no backend does no harm. The sink gets a
 * future of the backend, events go in through it, and a flush lets the queued work finish before
 * the test looks at the outcome.
 */
#include "core/analytics/analytics_service.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <mutex>

namespace {

class FakeAnalyticsBackend final : public AnalyticsBackend
{
public:
    void send(const QString &name, const QVariantMap &) override
    {
        std::lock_guard lock(mutex);
        // The throw comes before the append, so a failed event leaves no name behind.
        if (name == QLatin1String("boom"))
            throw std::runtime_error("send failed");
        sent << name;
    }
    std::mutex mutex;
    QStringList sent;
};

} // namespace

TEST(AnalyticsServiceTest, EventsLoggedBeforeStartUpAreSentInOrder)
{
    auto backend = std::make_shared<FakeAnalyticsBackend>();
    QPromise<std::shared_ptr<AnalyticsBackend>> start;
    start.start();
    DeferredFirebaseAnalyticsService sink(start.future());
    sink.log(QStringLiteral("a"));
    sink.log(QStringLiteral("boom"));
    sink.log(QStringLiteral("b"), {{QStringLiteral("k"), 1}});
    EXPECT_TRUE(backend->sent.isEmpty());
    start.addResult(backend);
    start.finish();
    sink.flushForTesting();
    sink.log(QStringLiteral("c"));
    sink.flushForTesting();
    // Boom is lost alone: b, held behind it, and c, logged after the start, still arrive.
    EXPECT_EQ(backend->sent,
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(AnalyticsServiceTest, FailedStartUpDropsEverything)
{
    QPromise<std::shared_ptr<AnalyticsBackend>> start;
    start.start();
    DeferredFirebaseAnalyticsService sink(start.future());
    sink.log(QStringLiteral("a"));
    start.setException(std::make_exception_ptr(std::runtime_error("no platform")));
    start.finish();
    sink.flushForTesting();
    sink.log(QStringLiteral("b"));
    sink.flushForTesting();
    SUCCEED();
}

TEST(AnalyticsServiceTest, DesktopPlatformHasNoBackend)
{
    EXPECT_EQ(initializePlatformAnalytics().result(), nullptr);
    DeferredFirebaseAnalyticsService sink(initializePlatformAnalytics());
    sink.log(QStringLiteral("update_available"));
    sink.flushForTesting();
}
