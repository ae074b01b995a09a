#pragma once

#include <QString>

#include <exception>
#include <functional>

// An error raised while a focus scope is torn down; harmless, and dropped everywhere.
[[nodiscard]] bool isBenignFocusScopeError(const QString &text);

// The last resort for an exception nothing else caught: answers whether it was handled.
using UncaughtErrorHook = std::function<bool(std::exception_ptr error)>;

// Installs a hook and returns the one installed before (empty when there was none).
UncaughtErrorHook setUncaughtErrorHook(UncaughtErrorHook hook);
// Asks the installed hook; not handled when there is none.
[[nodiscard]] bool reportUncaughtError(std::exception_ptr error);

// Wraps Qt's message handler and the uncaught-error hook: a benign focus-scope error is dropped
// (and counts as handled), every other one goes to the handler installed before.
void installBenignErrorFilter();
