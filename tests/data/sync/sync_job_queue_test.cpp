/*
 * Checks that jobs handed in from several threads run one at a time in the order they were queued.
 * run() holds its caller until the job is over, then gives back its result or throws its
 * exception, so each waiting job needs a thread of its own. The tests stop the first job at a
 * Gate, use waitForQueued to see the others line up, and then open it.
 */
#include "data/sync/sync_job_queue.h"

#include "foundation/utils/app_exception.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits (at most 5 s) until the queue holds n jobs.
void waitForQueued(const SyncJobQueue &queue, int n)
{
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (queue.queued() != n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    // Stops only this helper on failure; the calling test goes on, so it still opens the gate and
    // joins its threads.
    ASSERT_EQ(queue.queued(), n);
}

// A gate the first job waits at, so that the others queue up behind it.
struct Gate
{
    void open()
    {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        // The condition lets a job straight through when open() came first, and keeps it waiting
        // after a spurious wake-up.
        changed.wait(lock, [this] { return opened; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

TEST(SyncJobQueueTest, JobsRunOneAtATimeInQueueOrderEvenWhenTheFirstIsSlowest)
{
    SyncJobQueue queue;
    Gate gate;
    std::mutex logMutex;
    QStringList log;
    int running = 0;
    int mostAtOnce = 0;
    const auto job = [&](const QString &name, bool slow) {
        return [&, name, slow] {
            {
                const std::lock_guard lock(logMutex);
                mostAtOnce = std::max(mostAtOnce, ++running);
                log << name;
            }
            // The log lock is already released here. A second job let in too early could therefore
            // count itself, and mostAtOnce would become 2.
            if (slow)
                gate.pass();
            const std::lock_guard lock(logMutex);
            --running;
            return name;
        };
    };

    std::vector<std::thread> callers;
    std::vector<QString> results(3);
    const char *const names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back(
            [&, i] { results[i] = queue.run(job(QString::fromLatin1(names[i]), i == 0)); });
        // Threads may start in any order, so each job must be counted before the next caller
        // starts. The running job counts too: the first wait is for 1.
        waitForQueued(queue, i + 1);
    }
    gate.open();
    for (std::thread &caller : callers)
        caller.join();

    EXPECT_EQ(log, QStringList({"first", "second", "third"}));
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(results, (std::vector<QString>{"first", "second", "third"}));
    EXPECT_EQ(queue.queued(), 0);
}

TEST(SyncJobQueueTest, AFailedJobsErrorReachesOnlyItsCallerAndTheNextJobRuns)
{
    SyncJobQueue queue;
    Gate gate;
    QString failure;
    int next = 0;
    std::thread failing([&] {
        try {
            queue.run([&]() -> int {
                gate.pass();
                throw AppException(QStringLiteral("server menolak"));
            });
        } catch (const AppException &error) {
            failure = error.userText();
        }
    });
    waitForQueued(queue, 1);
    std::thread following([&] { next = queue.run([] { return 7; }); });
    waitForQueued(queue, 2);
    gate.open();
    failing.join();
    following.join();

    EXPECT_EQ(failure, QStringLiteral("server menolak"));
    EXPECT_EQ(next, 7);
}

TEST(SyncJobQueueTest, AJobThatQueuesOntoItsOwnQueueIsRefusedInsteadOfWaitingForItself)
{
    SyncJobQueue queue;
    bool innerRan = false;

    // The inner call throws inside the outer job, and the outer run() passes that exception on to
    // the test.
    EXPECT_THROW(queue.run([&] { return queue.run([&] { return innerRan = true; }); }),
                 std::logic_error);

    EXPECT_FALSE(innerRan);
    // The queue is free again afterwards.
    EXPECT_EQ(queue.run([] { return 3; }), 3);
}

} // namespace
