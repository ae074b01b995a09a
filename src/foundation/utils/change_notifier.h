#pragma once

#include <QObject>

#include <utility>

// Base of every notifier: a QObject on the GUI thread that says when its state changed.
class ChangeNotifier : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeNotifier)

public:
    explicit ChangeNotifier(QObject *parent = nullptr)
        : QObject(parent)
    {}

    // False while the state is still being worked out (a read on its way); `settled` follows
    // when that work has ended, whether or not the state changed.
    [[nodiscard]] virtual bool isSettled() const { return true; }

Q_SIGNALS:
    void changed();
    void settled();
};

// A notifier holding one immutable value; `set` emits `changed` only when the value differs.
template<typename T>
class ValueNotifier : public ChangeNotifier
{
public:
    explicit ValueNotifier(T initial = T())
        : m_state(std::move(initial))
    {}

    [[nodiscard]] const T &state() const { return m_state; }

    void set(T next)
    {
        if constexpr (requires(const T &a, const T &b) { a == b; }) {
            if (next == m_state)
                return;
        }
        m_state = std::move(next);
        Q_EMIT changed();
    }

private:
    T m_state;
};
