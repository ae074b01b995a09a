/*
 * Drops one known error, recognised by its text, from both Qt's messages and uncaught exceptions.
 * Installing puts a wrapper in front of each existing handler and keeps that handler, so whatever
 * does not match is passed on to it.
 */
#include "ui/app/error_filter.h"

#include <QtGlobal>

#include <mutex>

namespace {

// Both hooks are process-wide by nature: Qt keeps one message handler, the event loop one
// last resort.
QtMessageHandler keptMessageHandler = nullptr;
std::mutex hookMutex;
UncaughtErrorHook &installedHook()
{
    static UncaughtErrorHook hook;
    return hook;
}

QString textOf(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {}; // thrown without a text
    }
}

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isBenignFocusScopeError(message))
        return;
    if (keptMessageHandler)
        keptMessageHandler(type, context, message);
}

} // namespace

bool isBenignFocusScopeError(const QString &text)
{
    return text.contains(QLatin1String("FocusScopeNode was used after being disposed"));
}

UncaughtErrorHook setUncaughtErrorHook(UncaughtErrorHook hook)
{
    const std::lock_guard lock(hookMutex);
    UncaughtErrorHook previous = std::move(installedHook());
    installedHook() = std::move(hook);
    return previous;
}

bool reportUncaughtError(std::exception_ptr error)
{
    // The hook is copied and then called outside the lock: the mutex is not recursive, so a hook
    // that installs another one would deadlock.
    UncaughtErrorHook hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = installedHook();
    }
    return hook && hook(error);
}

void installBenignErrorFilter()
{
    const QtMessageHandler previous = qInstallMessageHandler(filterMessage);
    // On a second install the previous handler is filterMessage itself; keeping it would make it
    // call itself without end.
    if (previous != filterMessage)
        keptMessageHandler = previous;
    // The earlier hook is known only once the lambda is installed, so the lambda shares this box,
    // which is filled afterwards.
    auto kept = std::make_shared<UncaughtErrorHook>();
    *kept = setUncaughtErrorHook([kept](std::exception_ptr error) {
        if (isBenignFocusScopeError(textOf(error)))
            return true;
        return *kept ? (*kept)(error) : false;
    });
}
