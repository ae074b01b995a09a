#pragma once

#include "foundation/storage/preferences.h"

#include <QMutex>
#include <QSettings>

// Preferences in an INI file (by default "preferences.ini" in the application's config folder).
// Each type has its own section, so a value reads back with the type it was written with.
// A write that does not reach the file throws AppException.
class IniPreferences final : public Preferences
{
public:
    explicit IniPreferences(const QString &filePath = defaultPath());

    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] std::optional<QString> getString(const QString &key) const override;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const override;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const override;
    [[nodiscard]] bool contains(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void setInt(const QString &key, qint64 value) override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    [[nodiscard]] std::optional<QString> stored(const QString &section, const QString &key) const;
    void store(const QString &section, const QString &key, const QString &value);

    mutable QMutex m_mutex;
    mutable QSettings m_settings;
};
