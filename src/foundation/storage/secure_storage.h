#pragma once

#include <QString>

#include <optional>

// The device's credential store, as the session needs it. Calls block, may come from any thread
// and throw AppException when the store fails.
class SecureStorage
{
public:
    virtual ~SecureStorage() = default;

    [[nodiscard]] virtual std::optional<QString> read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Removes every entry of the store, also those written by other code.
    virtual void removeAll() = 0;
};
