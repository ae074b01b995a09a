#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>

// Runs writes one at a time, in the order their callers reached the queue. Each caller blocks
// until the writes queued before its own have run, then runs its own on its thread and gets its
// outcome; a failed write does not stop later ones.
class WriteQueue final
{
public:
    WriteQueue() = default;
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

    void run(const std::function<void()> &action);
    // Writes running or waiting for their turn.
    [[nodiscard]] int pending() const;

private:
    void endTurn();

    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};
