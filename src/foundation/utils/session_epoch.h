#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

// Numbers the sessions of the device. A sign-in or a sign-out that begins starts a new epoch,
// and a save of session state begun under an earlier one (tokens, "bd_uid", the cached user,
// the tenant record) is dropped: an answer that arrives late cannot bring an ended session back.
// Guarded saves and clears share one lock, so a save that passed its check has ended before a
// clear begins, and the clear removes it.
class SessionEpoch final
{
public:
    SessionEpoch() = default;
    SessionEpoch(const SessionEpoch &) = delete;
    SessionEpoch &operator=(const SessionEpoch &) = delete;

    [[nodiscard]] quint64 current() const { return m_current.load(); }
    // Never waits: it may run on the GUI thread.
    void advance() { ++m_current; }
    [[nodiscard]] bool isCurrent(quint64 epoch) const { return m_current.load() == epoch; }
    // Runs `save` only while the epoch is still `epoch`; false when it has moved on.
    bool runIfCurrent(quint64 epoch, const std::function<void()> &save);
    // Runs `clear` so that no guarded save interleaves with it.
    void runExclusive(const std::function<void()> &clear);

private:
    std::atomic<quint64> m_current{0};
    std::recursive_mutex m_mutex;
};
