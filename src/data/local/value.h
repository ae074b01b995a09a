#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// One field of a companion: absent (the column is not written), or present holding a value or
// NULL. A NOT NULL column given a present NULL is refused before any SQL runs.
template<typename T>
class Value final
{
public:
    Value() = default;
    Value(std::nullopt_t)
        : m_present(true)
    {}
    Value(std::optional<T> value)
        : m_present(true)
        , m_value(std::move(value))
    {}
    template<typename U>
    requires(
        std::convertible_to<
            U &&,
            T> && !std::same_as<std::remove_cvref_t<U>, Value> && !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> && !std::same_as<std::remove_cvref_t<U>, std::optional<T>>)
        Value(U &&value)
        : m_present(true)
        , m_value(T(std::forward<U>(value)))
    {}

    [[nodiscard]] static Value absent() { return Value(); }

    [[nodiscard]] bool isPresent() const { return m_present; }
    [[nodiscard]] bool isNull() const { return m_present && !m_value; }
    [[nodiscard]] const std::optional<T> &value() const { return m_value; }

    bool operator==(const Value &other) const = default;

private:
    bool m_present = false;
    std::optional<T> m_value;
};

// A field of a companion's insert form. It has no default, so leaving one out of the
// designated initializer does not compile.
template<typename T>
struct Required final
{
    template<typename U>
    requires std::convertible_to<U &&, T> Required(U &&given)
        : value(std::forward<U>(given))
    {}

    T value;
};
