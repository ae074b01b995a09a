#include "application/core/providers/future_reads.h"

#include "foundation/utils/run_async.h"
#include "support/wait.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <exception>
#include <memory>

namespace {

// The answer of the one read below; the test ends it by hand.
std::shared_ptr<QPromise<int>> g_answer;

const NotifierProvider<FutureNotifier<int>> pendingReadProvider(
    QStringLiteral("pendingRead"),
    [](ProviderRef &) {
        auto notifier = std::make_shared<FutureNotifier<int>>();
        notifier->follow(g_answer->future());
        return notifier;
    },
    /*autoDispose=*/true);

void startAnswer()
{
    g_answer = std::make_shared<QPromise<int>>();
    g_answer->start();
}

void answer(int value)
{
    g_answer->addResult(value);
    g_answer->finish();
}

} // namespace

// Nothing watches the provider: the container lets it go at its next turn, before the read has
// answered. The reader gets a failure, never a result that is not there.
TEST(FutureReadsTest, AReadWhoseProviderIsDroppedBeforeItSettlesFails)
{
    startAnswer();
    ProviderContainer container;
    QObject context;
    bool finished = false;
    bool failed = false;
    whenFinished(settledValue(container.read(pendingReadProvider)), &context,
                 [&](const QFuture<int> &done) {
                     finished = true;
                     try {
                         (void)done.result();
                     } catch (const FutureUnanswered &) {
                         failed = true;
                     }
                 });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(container.exists(pendingReadProvider));
    answer(1);
}

// A read for a one-time answer keeps its provider until the answer is in, then lets it go.
TEST(FutureReadsTest, AKeptReadAnswersAndThenLetsItsProviderGo)
{
    startAnswer();
    ProviderContainer container;
    const QFuture<int> value = settledRead(container, pendingReadProvider);
    EXPECT_TRUE(staysFalse([&] { return value.isFinished(); }));
    EXPECT_TRUE(container.exists(pendingReadProvider));
    answer(7);
    ASSERT_TRUE(waitUntil([&] { return value.isFinished(); }));
    EXPECT_EQ(resultOf(value), 7);
    EXPECT_TRUE(waitUntil([&] { return !container.exists(pendingReadProvider); }));
}
