/*
 * Serves callers by ticket: a Turn draws the next number, sleeps until m_serving reaches it, and
 * on destruction advances m_serving and wakes the waiters, with one mutex guarding the counters.
 */
#include "data/sync/sync_job_queue.h"

#include <stdexcept>

SyncJobQueue::Turn::Turn(SyncJobQueue &queue)
    : m_queue(queue)
{
    std::unique_lock lock(m_queue.m_mutex);
    if (m_queue.m_runner == std::this_thread::get_id())
        throw std::logic_error("a sync job queued another job on its own queue");
    // Tickets keep the queue order: the condition variable alone would wake waiters in any order.
    const std::uint64_t ticket = m_queue.m_nextTicket++;
    m_queue.m_turnChanged.wait(lock, [&] { return m_queue.m_serving == ticket; });
    m_queue.m_runner = std::this_thread::get_id();
}

SyncJobQueue::Turn::~Turn()
{
    {
        const std::lock_guard lock(m_queue.m_mutex);
        m_queue.m_runner = std::thread::id();
        ++m_queue.m_serving;
    }
    // Wakes every waiter, since notify_one could pick one whose ticket is not next.
    m_queue.m_turnChanged.notify_all();
}

int SyncJobQueue::queued() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_nextTicket - m_serving);
}
