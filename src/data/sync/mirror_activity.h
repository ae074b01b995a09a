#pragma once

#include <QHash>

#include <functional>
#include <mutex>

// What the mirror is doing, told to the readers of the tables it writes. A mirror round commits
// collection after collection; a read that follows those tables should run once the round is
// over, not after each of its commits. One per provider container, shared by every sync engine
// it builds, so that a reader needs not know which engine is current. Thread-safe.
class MirrorActivity final
{
public:
    using IdleListener = std::function<void()>;

    // Mirror work from being queued until it ended; idle listeners are told when the last
    // piece ends, on the thread that ended it.
    void begin();
    void end();
    [[nodiscard]] bool isBusy() const;

    // Marks the calling thread as writing for the mirror until leaveThread.
    void enterThread();
    void leaveThread();
    // True on a thread that writes for the mirror now: a commit seen there is one of a round.
    [[nodiscard]] bool isMirrorThread() const;

    // Returns the id removeIdleListener takes. A listener may still be called once while it is
    // being removed on another thread.
    int addIdleListener(IdleListener listener);
    void removeIdleListener(int id);

private:
    mutable std::mutex m_mutex;
    int m_busy = 0;
    QHash<Qt::HANDLE, int> m_threads;
    QHash<int, IdleListener> m_listeners;
    int m_nextListener = 0;
};
