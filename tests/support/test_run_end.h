#pragma once

#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Ends the program when one test runs longer than the limit, naming it: many tests share a
// process, so a test that hangs would otherwise hold up all the tests after it. The runner then
// runs the tests after it in a fresh process and this one once more on its own.
class TestTimeLimit : public ::testing::EmptyTestEventListener
{
public:
    explicit TestTimeLimit(std::chrono::seconds limit)
        : m_watch(new Watch(limit))
    {
        // The watch outlives the listener (gtest deletes listeners at exit): it is never freed.
        std::thread([watch = m_watch] { watch->run(); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo &test) override
    {
        m_watch->start(std::string(test.test_suite_name()) + "." + test.name());
    }

    void OnTestEnd(const ::testing::TestInfo &) override { m_watch->stop(); }

private:
    struct Watch
    {
        explicit Watch(std::chrono::seconds limit)
            : limit(limit)
        {}

        const std::chrono::seconds limit;
        std::mutex mutex;
        std::condition_variable changed;
        std::string test;
        std::chrono::steady_clock::time_point deadline;
        bool running = false;

        void start(std::string name)
        {
            const std::lock_guard lock(mutex);
            test = std::move(name);
            deadline = std::chrono::steady_clock::now() + limit;
            running = true;
            changed.notify_one();
        }

        void stop()
        {
            const std::lock_guard lock(mutex);
            running = false;
            changed.notify_one();
        }

        void run()
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (!running) {
                    changed.wait(lock);
                    continue;
                }
                const auto until = deadline;
                if (changed.wait_until(lock, until) == std::cv_status::timeout && running
                    && deadline == until) {
                    std::fprintf(stderr, "%s ran over %lld s\n", test.c_str(),
                                 static_cast<long long>(limit.count()));
                    std::fflush(stdout);
                    std::fflush(stderr);
                    std::_Exit(EXIT_FAILURE);
                }
            }
        }
    };

    Watch *const m_watch;
};

// Call after InitGoogleTest. The listener lives as long as the process (its thread never ends).
inline void limitEachTest(std::chrono::seconds limit = std::chrono::seconds(120))
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestTimeLimit(limit));
}

// Ends a test program: work a test left on the global pool finishes while the application
// still exists. A task that never finishes would keep the process from exiting; it fails the
// run with a message instead of hanging it until the runner's timeout.
inline int endTestRun(int result)
{
    constexpr int waitMs = 30000;
    if (!QThreadPool::globalInstance()->waitForDone(waitMs)) {
        std::fprintf(stderr, "A worker task was still running %d s after the last test.\n",
                     waitMs / 1000);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return result;
}
