#pragma once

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
    std::function<void()> failed{};
    // The text of a failure that carries none of its own (the refusal's own text wins).
    QString failure = QStringLiteral("Terjadi kesalahan");
    // Words a failure another way than its refusal text, when given.
    std::function<QString(const std::exception_ptr &)> describe{};
};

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
            if (shown)
                BdSnackbar::error(shown, outcome.describe ? outcome.describe(error)
                                                          : refusalTextOr(error, outcome.failure));
            if (outcome.failed)
                outcome.failed();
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
