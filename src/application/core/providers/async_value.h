#pragma once

#include "foundation/utils/error_code.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>

// Loading, data or error; a reload keeps the previous result so screens keep showing it.
template<typename T>
class AsyncValue
{
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_value = std::move(value);
        v.m_isLoading = false;
        return v;
    }
    static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v.m_value = std::move(previous);
        v.m_error = std::move(error);
        v.m_isLoading = false;
        return v;
    }

    // Loading again: the last data and the last error stay, so a screen keeps showing what it
    // showed until the new result arrives.
    [[nodiscard]] AsyncValue reloading() const
    {
        AsyncValue v = *this;
        v.m_isLoading = true;
        return v;
    }
    [[nodiscard]] AsyncValue failed(std::exception_ptr error) const
    {
        return failure(error, m_value);
    }

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }
    [[nodiscard]] bool hasError() const { return bool(m_error); }
    [[nodiscard]] const T &value() const { return *m_value; }
    [[nodiscard]] const std::optional<T> &valueOrNone() const { return m_value; }
    [[nodiscard]] std::exception_ptr error() const { return m_error; }
    [[nodiscard]] QString errorText() const { return errorCode(m_error); }

    bool operator==(const AsyncValue &other) const
    {
        if constexpr (requires(const T &a, const T &b) { a == b; })
            return m_isLoading == other.m_isLoading && m_error == other.m_error
                   && m_value == other.m_value;
        return false;
    }

private:
    AsyncValue() = default;

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_isLoading = true;
};
