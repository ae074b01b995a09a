#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// The write-job queue of the sync engine: jobs run one at a time, in the order their callers
// queued them, each on its caller's thread. A caller blocks until its job has run and gets the
// job's result or exception; a failed job never stops the next one.
//
// A job must not queue another job on the same queue: it would wait for itself. That is a
// programming error and throws std::logic_error instead of hanging.
class SyncJobQueue final
{
public:
    SyncJobQueue() = default;
    SyncJobQueue(const SyncJobQueue &) = delete;
    SyncJobQueue &operator=(const SyncJobQueue &) = delete;

    template<typename Job>
    auto run(Job &&job) -> std::invoke_result_t<Job &>
    {
        const Turn turn(*this);
        return job();
    }

    // Jobs running or waiting their turn.
    [[nodiscard]] int queued() const;

private:
    // Holds the queue from the caller's turn until the job has ended.
    class Turn
    {
    public:
        explicit Turn(SyncJobQueue &queue);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        SyncJobQueue &m_queue;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    std::thread::id m_runner;
};
