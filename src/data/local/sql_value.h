#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <concepts>
#include <cstddef>
#include <optional>

// One SQLite value: NULL, a 64-bit integer, a double or a text. Booleans go in as 0 and 1.
class SqlValue final
{
public:
    enum class Type { Null, Integer, Real, Text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(bool value)
        : m_type(Type::Integer)
        , m_integer(value ? 1 : 0)
    {}
    template<std::integral I>
    requires(!std::same_as<I, bool>) SqlValue(I value)
        : m_type(Type::Integer)
        , m_integer(qint64(value))
    {}
    SqlValue(double value)
        : m_type(Type::Real)
        , m_real(value)
    {}
    SqlValue(const QString &value)
        : m_type(Type::Text)
        , m_text(value)
    {}
    SqlValue(QLatin1StringView value)
        : m_type(Type::Text)
        , m_text(value)
    {}
    SqlValue(const char *value)
        : m_type(Type::Text)
        , m_text(QString::fromUtf8(value))
    {}
    template<typename T>
    SqlValue(const std::optional<T> &value)
    {
        if (value)
            *this = SqlValue(*value);
    }

    [[nodiscard]] Type type() const { return m_type; }
    [[nodiscard]] bool isNull() const { return m_type == Type::Null; }
    // Conversions follow SQLite's own: a text reads as the number it starts with, NULL as 0.
    [[nodiscard]] qint64 toInt() const;
    [[nodiscard]] double toDouble() const;
    [[nodiscard]] QString toText() const;
    [[nodiscard]] bool toBool() const { return toInt() != 0; }

    bool operator==(const SqlValue &other) const = default;

private:
    Type m_type = Type::Null;
    qint64 m_integer = 0;
    double m_real = 0.0;
    QString m_text;
};

using SqlArgs = QList<SqlValue>;

// "?, ?, ?": one bound parameter per value, as in an IN list; empty for none.
[[nodiscard]] QString sqlPlaceholders(qsizetype count);
// The texts as bound arguments, in order.
[[nodiscard]] SqlArgs sqlTextArgs(const QList<QString> &texts);
