#pragma once

#include "foundation/utils/error_code.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_snackbar.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What runs after a success: given the answer, when there is one.
template<typename T>
struct BdOutcomeDone
{
    using type = std::function<void(const T &)>;
};
template<>
struct BdOutcomeDone<void>
{
    using type = std::function<void()>;
};

// The answer as kept until it is handed on.
template<typename T>
struct BdOutcomeAnswer
{
    using type = std::optional<T>;
};
template<>
struct BdOutcomeAnswer<void>
{
    using type = bool;
};

// What runs after a failure: given the failure, when it asks for it.
class BdFailed
{
public:
    BdFailed() = default;
    template<typename Fn>
    requires std::is_invocable_v<Fn> BdFailed(Fn fn)
        : m_run([fn = std::move(fn)](const std::exception_ptr &) { fn(); })
    {}
    template<typename Fn>
    requires std::is_invocable_v<Fn, const std::exception_ptr &> BdFailed(Fn fn)
        : m_run(std::move(fn))
    {}

    explicit operator bool() const { return bool(m_run); }
    void operator()(const std::exception_ptr &error) const { m_run(error); }

private:
    std::function<void(const std::exception_ptr &)> m_run;
};

// How a page shows the end of a use case it started.
template<typename T>
struct BdOutcome
{
    using Done = typename BdOutcomeDone<T>::type;

    // Shows the page or its control busy while the use case runs; cleared before the outcome
    // is shown, so that a refused write can be pressed again at once.
    std::function<void(bool)> busy{};
    // A success snackbar, when not empty.
    QString success{};
    // Runs after a success with the answer, while the page lives.
    Done done{};
    // Runs after a failure, once its text is shown.
    BdFailed failed{};
    // The text of a failure that carries none of its own (the refusal's own text wins).
    QString failure = QStringLiteral("Terjadi kesalahan");
    // Words a failure another way than its refusal text, when given.
    std::function<QString(const std::exception_ptr &)> describe{};
    // Shows the failure's text where the page shows it (under a form, as a notice, or nowhere);
    // an error snackbar when not given.
    std::function<void(const QString &)> show{};
};

// A failure's short code ("HTTP 500", "NET ConnectionError" or the refusal's text on one line),
// for pages whose failures say that.
[[nodiscard]] inline QString bdErrorCode(const std::exception_ptr &error)
{
    return errorCode(error);
}

// A failure text that is the same whatever the failure, the refusal's own text too.
[[nodiscard]] inline std::function<QString(const std::exception_ptr &)> bdSays(QString text)
{
    return [text = std::move(text)](const std::exception_ptr &) { return text; };
}

// Runs a use case's future from a page: busy while it runs, then the success text and `done`, or
// the refusal's own text. Nothing is shown once the page is gone.
template<typename T>
void bdRunUseCase(QWidget *page, QFuture<T> running, BdOutcome<T> outcome)
{
    if (outcome.busy && !running.isFinished())
        outcome.busy(true);
    const QPointer<QWidget> shown(page);
    whenFinished(running, page, [shown, outcome = std::move(outcome)](const QFuture<T> &finished) {
        if (outcome.busy)
            outcome.busy(false);
        std::exception_ptr error;
        typename BdOutcomeAnswer<T>::type answer{};
        try {
            if constexpr (std::is_void_v<T>) {
                QFuture<void> copy = finished;
                copy.waitForFinished();
                answer = true;
            } else {
                answer = resultOf(finished);
            }
        } catch (...) {
            error = std::current_exception();
        }
        (void)answer; // read below only when there is an answer to hand on
        if (error) {
            const QString text =
                outcome.describe ? outcome.describe(error) : refusalTextOr(error, outcome.failure);
            if (outcome.show)
                outcome.show(text);
            else if (shown)
                BdSnackbar::error(shown, text);
            if (outcome.failed)
                outcome.failed(error);
            return;
        }
        if (!outcome.success.isEmpty() && shown)
            BdSnackbar::success(shown, outcome.success);
        if (!outcome.done)
            return;
        if constexpr (std::is_void_v<T>)
            outcome.done();
        else
            outcome.done(*answer);
    });
}
