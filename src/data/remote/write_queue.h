#pragma once

#include <QFuture>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Runs actions one at a time, strictly in the order they were queued, on a thread of its own.
// Each caller's future carries its own action's outcome; a failed action does not stop later ones.
class WriteQueue final
{
public:
    WriteQueue();
    // Runs what is still queued, then stops the thread.
    ~WriteQueue();
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

    QFuture<void> enqueue(std::function<void()> action);

private:
    struct Entry;

    void drain();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Entry>> m_entries;
    bool m_stopping = false;
    std::thread m_worker;
};
