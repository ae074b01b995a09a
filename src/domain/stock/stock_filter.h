#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// How far the balance list is narrowed by balance.
enum class StockLevel { All, Out, Low, Custom };

// Inclusive balance bounds; an absent end is open.
struct StockBounds
{
    std::optional<qint64> min{};
    std::optional<qint64> max{};

    bool operator==(const StockBounds &) const = default;
};

// One field of StockFilter::copyWith: left out it keeps the current value, a value replaces
// it and an explicit std::nullopt clears it.
template<typename T>
class StockFilterField
{
public:
    StockFilterField() = default;
    StockFilterField(std::nullopt_t)
        : m_given(true)
    {}
    template<typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, StockFilterField>)
    StockFilterField(U &&value)
        : m_given(true)
        , m_value(std::forward<U>(value))
    {}

    [[nodiscard]] std::optional<T> applyTo(const std::optional<T> &current) const
    {
        return m_given ? m_value : current;
    }

private:
    bool m_given = false;
    std::optional<T> m_value{};
};

// What narrows the stock balance list besides the search text.
struct StockFilter
{
    std::optional<QString> categoryId{};
    StockLevel level = StockLevel::All;
    std::optional<qint64> min{}; // used by Custom only
    std::optional<qint64> max{}; // used by Custom only

    struct Changes
    {
        StockFilterField<QString> categoryId{};
        std::optional<StockLevel> level{}; // none keeps the level
        StockFilterField<qint64> max{};
        StockFilterField<qint64> min{};
    };

    [[nodiscard]] StockFilter copyWith(const Changes &changes) const;
    // A category or any level but All.
    [[nodiscard]] bool isActive() const;
    // The level's bounds: Out up to 0, Low 1 to 10, Custom the filter's own min and max.
    [[nodiscard]] StockBounds bounds() const;

    bool operator==(const StockFilter &) const = default;
};
