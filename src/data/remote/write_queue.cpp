#include "data/remote/write_queue.h"

#include <QPromise>

struct WriteQueue::Entry
{
    std::function<void()> action;
    QPromise<void> promise;
};

WriteQueue::WriteQueue()
    : m_worker([this] { drain(); })
{}

WriteQueue::~WriteQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

QFuture<void> WriteQueue::enqueue(std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    QFuture<void> future = entry->promise.future();
    entry->promise.start();
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    m_wake.notify_one();
    return future;
}

void WriteQueue::drain()
{
    for (;;) {
        std::shared_ptr<Entry> entry;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_entries.empty(); });
            if (m_entries.empty())
                return;
            entry = std::move(m_entries.front());
            m_entries.pop_front();
        }
        try {
            entry->action();
        } catch (...) {
            entry->promise.setException(std::current_exception());
        }
        entry->promise.finish();
    }
}
