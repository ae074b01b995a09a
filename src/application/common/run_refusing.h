#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// Runs a use case's work off the GUI thread: any failure reaches the page as an AppException
// carrying the text textOf gives for it.
template<typename Work, typename TextOf>
auto runRefusing(Work work, TextOf textOf) -> QFuture<std::invoke_result_t<Work>>
{
    return runAsync([work = std::move(work), textOf = std::move(textOf)]() mutable {
        try {
            return work();
        } catch (...) {
            throw AppException(textOf(std::current_exception()));
        }
    });
}
