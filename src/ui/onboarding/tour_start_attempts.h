#pragma once

#include <QObject>

#include <functional>

// The phone bar's tries at starting its tour: after the current frame it waits 700 ms and asks;
// while the answer is "retry" it waits 450 ms and asks again, at most eight more times. One
// schedule is pending at a time; the waits die with this object.
class TourStartAttempts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TourStartAttempts)

public:
    enum class Outcome { Done, Retry, GiveUp };
    // One try; replay as scheduled.
    using Attempt = std::function<Outcome(bool replay)>;
    // Runs fn after ms milliseconds (0: after the current frame). Tests pass their own clock.
    using Delay = std::function<void(int ms, std::function<void()> fn)>;

    static constexpr int firstWaitMs = 700;
    static constexpr int retryWaitMs = 450;
    static constexpr int maxRetries = 8;

    explicit TourStartAttempts(Attempt attempt, Delay delay = {}, QObject *parent = nullptr);

    // Schedules tries unless some are pending already.
    void schedule(bool replay);
    [[nodiscard]] bool isPending() const { return m_pending; }
    // Drops the pending tries.
    void cancel();

private:
    void run(bool replay, int attempt, quint64 generation);
    void later(int ms, std::function<void()> fn);

    Attempt m_attempt;
    Delay m_delay;
    quint64 m_generation = 0;
    bool m_pending = false;
};
