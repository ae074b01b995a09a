/*
 * Counts open mirror work and, per thread, nested writing marks, all under one mutex. Each begin
 * needs its own end; the end that brings the count to zero calls the idle listeners.
 */
#include "data/sync/mirror_activity.h"

#include <QList>
#include <QThread>

#include <utility>

void MirrorActivity::begin()
{
    const std::lock_guard lock(m_mutex);
    ++m_busy;
}

void MirrorActivity::end()
{
    QList<IdleListener> listeners;
    {
        const std::lock_guard lock(m_mutex);
        // With two pieces open, the first end leaves 1 and tells nobody; an end without a begin
        // changes nothing.
        if (m_busy == 0 || --m_busy > 0)
            return;
        // Copied so that listeners run unlocked: one calling back into this object would otherwise
        // lock the non-recursive m_mutex twice.
        listeners = m_listeners.values();
    }
    for (const IdleListener &listener : std::as_const(listeners))
        listener();
}

bool MirrorActivity::isBusy() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy > 0;
}

void MirrorActivity::enterThread()
{
    const std::lock_guard lock(m_mutex);
    ++m_threads[QThread::currentThreadId()];
}

void MirrorActivity::leaveThread()
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_threads.find(QThread::currentThreadId());
    // After two enterThread calls, the first leave keeps the mark at 1 and the second erases it.
    if (found != m_threads.end() && --found.value() <= 0)
        m_threads.erase(found);
}

bool MirrorActivity::isMirrorThread() const
{
    const std::lock_guard lock(m_mutex);
    return m_threads.contains(QThread::currentThreadId());
}

int MirrorActivity::addIdleListener(IdleListener listener)
{
    const std::lock_guard lock(m_mutex);
    const int id = ++m_nextListener;
    m_listeners.insert(id, std::move(listener));
    return id;
}

void MirrorActivity::removeIdleListener(int id)
{
    const std::lock_guard lock(m_mutex);
    m_listeners.remove(id);
}
