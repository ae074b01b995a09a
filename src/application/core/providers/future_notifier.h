#pragma once

#include "application/core/providers/async_value.h"
#include "foundation/utils/change_notifier.h"
#include "foundation/utils/run_async.h"

#include <QFuture>

#include <exception>
#include <utility>

// The value of a provider that is read off the GUI thread: loading, then the answer or the
// error of one worker read. A provider builds a new notifier for each read.
template<typename T>
class FutureNotifier final : public ChangeNotifier
{
public:
    using State = AsyncValue<T>;

    explicit FutureNotifier(State initial = State::loading())
        : m_state(std::move(initial))
    {}

    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] bool isSettled() const override { return m_reading == 0; }

    // Runs read on a worker; its answer or exception becomes the state on this notifier's
    // thread, and is dropped when the notifier is gone by then. read captures values and
    // long-lived services only.
    template<typename Read>
    void load(Read read)
    {
        follow(runAsync(std::move(read)));
    }

    // The same for an answer that another chain of work delivers.
    void follow(const QFuture<T> &answer)
    {
        ++m_reading;
        whenFinished(answer, this, [this](const QFuture<T> &done) {
            --m_reading;
            try {
                setState(State::data(resultOf(done)));
            } catch (...) {
                setState(m_state.failed(std::current_exception()));
            }
            if (m_reading == 0)
                Q_EMIT settled();
        });
    }

private:
    void setState(State next)
    {
        if (next == m_state)
            return;
        m_state = std::move(next);
        Q_EMIT changed();
    }

    State m_state;
    int m_reading = 0; // answers still awaited
};
