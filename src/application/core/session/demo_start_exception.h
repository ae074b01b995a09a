#pragma once

#include "application/core/session/demo_mode_controller.h"
#include "foundation/utils/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

// A demo start that failed at some step; the cause is kept as thrown. The user text names the
// package and the cause's error code; what() keeps the cause's own text.
class DemoStartException final : public AppException
{
public:
    DemoStartException(DemoPackage package, std::exception_ptr cause);

    [[nodiscard]] DemoPackage package() const { return m_package; }
    [[nodiscard]] std::exception_ptr cause() const { return m_cause; }

private:
    DemoPackage m_package;
    std::exception_ptr m_cause;
};

// The user text for a failed demo start; none when the error is not one.
[[nodiscard]] std::optional<QString> demoFailureMessage(const std::exception_ptr &error);
