/*
 * Tests an analytics sink that can be used before its backend exists. Events logged early are held
 * until the future delivers a backend, then sent in their original order, and later events follow
 * them. A fake backend records the names it receives under a lock.
 */
#include "foundation/analytics/analytics_service.h"
#include "support/wait.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

class FakeAnalyticsBackend final : public AnalyticsBackend
{
public:
    void send(const QString &name, const QVariantMap &) override
    {
        // Guards the list against a send on one thread while the test reads it on another. The
        // lock is also released when the throw below leaves the function.
        const std::lock_guard lock(m_mutex);
        if (name == QLatin1String("boom"))
            throw std::runtime_error("send failed");
        m_sent << name;
    }

    QStringList sent() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_sent;
};

} // namespace

TEST(AnalyticsServiceTest, EventsLoggedBeforeStartUpAreSentInOrderAndAFailedSendIsSkipped)
{
    auto backend = std::make_shared<FakeAnalyticsBackend>();
    QPromise<std::shared_ptr<AnalyticsBackend>> start;
    start.start();
    DeferredFirebaseAnalyticsService sink(start.future());
    sink.log(QStringLiteral("a"));
    sink.log(QStringLiteral("boom"));
    sink.log(QStringLiteral("b"), {{QStringLiteral("k"), 1}});
    // The backend arrives after three events were logged, so they must have been kept.
    start.addResult(backend);
    start.finish();
    const QStringList early{QStringLiteral("a"), QStringLiteral("b")};
    // Stops the test on failure, because the later comparison builds on this list.
    ASSERT_TRUE(waitUntil([&] { return backend->sent() == early; }));

    sink.log(QStringLiteral("c"));
    const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_TRUE(waitUntil([&] { return backend->sent() == all; }));
}

TEST(AnalyticsServiceTest, DesktopPlatformHasNoBackend)
{
    EXPECT_EQ(initializePlatformAnalytics().result(), nullptr);
}
