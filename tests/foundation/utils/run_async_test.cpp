#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

TEST(RunAsyncTest, DeliversResultAndKeepsExceptionType)
{
    auto ok = runAsync([] { return 41 + 1; });
    EXPECT_EQ(ok.result(), 42);
    auto failed = runAsync([]() -> int { throw AppException(QStringLiteral("Stok tidak cukup")); });
    try {
        failed.waitForFinished();
        FAIL() << "expected a throw";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), QStringLiteral("Stok tidak cukup"));
    }
}

namespace {

QFuture<void> failedWith(const QString &text)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AppException(text)));
    promise.finish();
    return promise.future();
}

} // namespace

TEST(RunStepsTest, EachStepStartsOnlyAfterThePreviousOneHasFinished)
{
    QObject context;
    QStringList log;
    QPromise<void> first;
    const QList<Step> steps{
        [&] {
            log << "first";
            first.start();
            return first.future();
        },
        [&] {
            log << "second";
            return runAsync([] {});
        },
    };
    const QFuture<void> done = runSteps(&context, steps);
    EXPECT_EQ(log, QStringList{"first"}); // the first runs at once
    EXPECT_TRUE(staysFalse([&] { return log.size() > 1; }));

    first.finish();
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(log, (QStringList{"first", "second"}));
    EXPECT_NO_THROW(QFuture<void>(done).waitForFinished());
}

TEST(RunStepsTest, TheFirstFailureEndsTheSequenceAndReachesTheCaller)
{
    const struct
    {
        const char *name;
        Step failing;
    } cases[] = {
        {"a step that throws", []() -> QFuture<void> { throw AppException(QStringLiteral("x")); }},
        {"a step whose work fails", [] { return failedWith(QStringLiteral("x")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        bool after = false;
        QFuture<void> steps = runSteps(&context, {c.failing, [&after] {
                                                      after = true;
                                                      return QtFuture::makeReadyFuture();
                                                  }});
        ASSERT_TRUE(waitUntil([&] { return steps.isFinished(); }));
        EXPECT_THROW(steps.waitForFinished(), AppException);
        EXPECT_FALSE(after);
    }
}

TEST(RunStepsTest, ASequenceWhoseContextIsGoneStopsAndFailsUnanswered)
{
    auto context = std::make_unique<QObject>();
    QPromise<void> first;
    bool after = false;
    const QList<Step> steps{
        [&first] {
            first.start();
            return first.future();
        },
        [&after] {
            after = true;
            return QtFuture::makeReadyFuture();
        },
    };
    const QFuture<void> done = runSteps(context.get(), steps);
    context.reset();
    first.finish();
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    EXPECT_THROW(QFuture<void>(done).waitForFinished(), FutureUnanswered);
    EXPECT_FALSE(after);
}

// A continuation that lets its own context go (a notifier whose new state makes its owner drop
// it) ends cleanly: nothing is left queued for the context or its watcher. Before the mend the
// watcher, deleted with the context, was still given a deleteLater (a use after free that the
// address sanitizer reports here and that crashed the application after a pro sign-out).
TEST(ThenOnTest, AContinuationThatDeletesItsContextLeavesNothingQueuedForIt)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto *context = new QObject;
        QPromise<int> answer;
        answer.start();
        bool ran = false;
        const QFuture<void> done =
            thenOn(context, answer.future(), [&ran, context](const QFuture<int> &finished) {
                ran = finished.result() == 7;
                delete context;
            });
        answer.addResult(7);
        answer.finish();
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
        EXPECT_TRUE(ran);
        // Fresh objects may reuse the freed memory; a stray deferred delete would now hit them.
        std::vector<std::unique_ptr<QObject>> reuse;
        for (int i = 0; i < 8; ++i)
            reuse.push_back(std::make_unique<QFutureWatcher<int>>());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A future that ends without its answer (its promise let go, cancelled by a reader, never
// started, finished empty) is handed to every continuation as a failure: reading it throws
// rather than reading a result that is not there.
TEST(ThenOnTest, AFutureEndedWithoutItsAnswerIsReadAsAFailure)
{
    const struct
    {
        const char *name;
        std::function<QFuture<int>()> make;
    } cases[] = {
        {"promise let go",
         [] {
             QPromise<int> promise;
             promise.start();
             return promise.future();
         }},
        {"cancelled by a reader",
         [] {
             auto promise = std::make_shared<QPromise<int>>();
             promise->start();
             QFuture<int> future = promise->future();
             future.cancel();
             promise->finish();
             return future;
         }},
        {"never started", [] { return QFuture<int>(); }},
        {"finished empty",
         [] {
             QPromise<int> promise;
             promise.start();
             promise.finish();
             return promise.future();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        bool failed = false;
        const QFuture<void> done = thenOn(&context, c.make(), [&failed](const QFuture<int> &f) {
            try {
                (void)f.result();
            } catch (const FutureUnanswered &) {
                failed = true;
            }
        });
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
        EXPECT_TRUE(failed);
    }
    // A cancelled step fails its sequence rather than passing for done.
    QObject context;
    bool after = false;
    QFuture<void> steps = runSteps(&context, {[] { return QFuture<void>(); },
                                              [&after] {
                                                  after = true;
                                                  return QtFuture::makeReadyFuture();
                                              }});
    ASSERT_TRUE(waitUntil([&] { return steps.isFinished(); }));
    EXPECT_THROW(steps.waitForFinished(), FutureUnanswered);
    EXPECT_FALSE(after);
}
