#pragma once

#include "core/providers/demo_mode_controller.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// A demo start that failed at some step; the cause is kept as thrown.
class DemoStartException final : public std::runtime_error
{
public:
    DemoStartException(DemoPackage package, std::exception_ptr cause);

    [[nodiscard]] DemoPackage package() const { return m_package; }
    [[nodiscard]] std::exception_ptr cause() const { return m_cause; }
    // The error code of the cause.
    [[nodiscard]] QString code() const;

private:
    DemoPackage m_package;
    std::exception_ptr m_cause;
};

// The user text for a failed demo start; none when the error is not one.
[[nodiscard]] std::optional<QString> demoFailureMessage(const std::exception_ptr &error);
