#pragma once

#include <QString>

#include <optional>

// The device preferences: a small key-value store of texts, integers and booleans. A value read
// as another type than it was written answers none. Calls may come from any thread.
class Preferences
{
public:
    virtual ~Preferences() = default;

    [[nodiscard]] virtual std::optional<QString> getString(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<qint64> getInt(const QString &key) const = 0;
    [[nodiscard]] virtual std::optional<bool> getBool(const QString &key) const = 0;
    [[nodiscard]] virtual bool contains(const QString &key) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setInt(const QString &key, qint64 value) = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;
};
