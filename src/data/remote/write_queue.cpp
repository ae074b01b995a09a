/*
 * Serves callers by numbered ticket, running each action outside the lock. An action must not call
 * run() on the same queue, as it would wait for its own turn to end.
 */
#include "data/remote/write_queue.h"

void WriteQueue::run(const std::function<void()> &action)
{
    {
        std::unique_lock lock(m_mutex);
        const quint64 ticket = m_nextTicket++;
        m_turn.wait(lock, [this, ticket] { return m_serving == ticket; });
    }
    try {
        action();
    } catch (...) {
        // The turn must pass on after a failure too, or every later caller would wait forever.
        endTurn();
        throw;
    }
    endTurn();
}

int WriteQueue::pending() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_nextTicket - m_serving);
}

void WriteQueue::endTurn()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_serving;
    }
    // Wakes all waiters because only the one holding the next ticket can go on.
    m_turn.notify_all();
}
