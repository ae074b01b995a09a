/*
 * Chains delayed tries through later(): schedule() opens a chain, and run() waits, asks, and then
 * either calls itself for the next try or clears the pending flag. A generation number ties each
 * waiting callback to its schedule, so after cancel() an old one returns without asking.
 */
#include "ui/onboarding/tour_start_attempts.h"

#include <QPointer>
#include <QTimer>

TourStartAttempts::TourStartAttempts(Attempt attempt, Delay delay, QObject *parent)
    : QObject(parent)
    , m_attempt(std::move(attempt))
    , m_delay(std::move(delay))
{}

void TourStartAttempts::schedule(bool replay)
{
    if (m_pending)
        return;
    m_pending = true;
    const quint64 generation = ++m_generation;
    later(0, [this, replay, generation] { run(replay, 0, generation); });
}

void TourStartAttempts::cancel()
{
    m_pending = false;
    ++m_generation;
}

void TourStartAttempts::later(int ms, std::function<void()> fn)
{
    // A delay passed in knows nothing of this object's lifetime, so the callback checks for
    // itself.
    const QPointer<TourStartAttempts> self(this);
    auto guarded = [self, fn = std::move(fn)] {
        if (self)
            fn();
    };
    if (m_delay)
        m_delay(ms, std::move(guarded));
    else
        QTimer::singleShot(ms, this, std::move(guarded));
}

void TourStartAttempts::run(bool replay, int attempt, quint64 generation)
{
    later(attempt == 0 ? firstWaitMs : retryWaitMs, [this, replay, attempt, generation] {
        if (generation != m_generation)
            return;
        const Outcome outcome = m_attempt(replay);
        // The try may itself cancel or schedule again; the pending flag then belongs to the newer
        // generation.
        if (generation != m_generation)
            return;
        if (outcome == Outcome::Retry && attempt < maxRetries) {
            run(replay, attempt + 1, generation);
            return;
        }
        m_pending = false;
    });
}
