/*
 * Keeps typed preferences as strings in an INI file, with the section recording the type. Getters
 * go through stored() and then parse the text; setters format the value and go through store(),
 * which syncs to disk before returning. One mutex guards the settings object, and the helpers take
 * it themselves, so they must not be called with it held.
 */
#include "foundation/storage/ini_preferences.h"

#include "foundation/utils/app_exception.h"

#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

const QString kText = QStringLiteral("text");
const QString kInt = QStringLiteral("int");
const QString kBool = QStringLiteral("bool");

// Builds the QSettings path: section "int" and key "printer" give "int/printer", which lands under
// [int] in the file.
QString entry(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// QSettings reports a failed write only through its status.
void syncOrThrow(QSettings &settings)
{
    // The sync has to come first, since the status reflects a write error only once the file was
    // accessed.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppException(QStringLiteral("Preferensi perangkat tidak dapat disimpan."));
}

} // namespace

IniPreferences::IniPreferences(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{}

QString IniPreferences::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

std::optional<QString> IniPreferences::stored(const QString &section, const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    const QVariant value = m_settings.value(entry(section, key));
    // An invalid QVariant means the entry is absent; an empty text is still returned as a value.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void IniPreferences::store(const QString &section, const QString &key, const QString &value)
{
    const QMutexLocker lock(&m_mutex);
    // Drops the key from the other sections, so it has one type at a time: after setInt then
    // setBool on the same key, getInt answers none.
    for (const QString &other : {kText, kInt, kBool}) {
        if (other != section)
            m_settings.remove(entry(other, key));
    }
    m_settings.setValue(entry(section, key), value);
    syncOrThrow(m_settings);
}

std::optional<QString> IniPreferences::getString(const QString &key) const
{
    return stored(kText, key);
}

std::optional<qint64> IniPreferences::getInt(const QString &key) const
{
    const std::optional<QString> text = stored(kInt, key);
    bool ok = false;
    // ok stays false when the entry is absent and becomes false when the text is not a 64-bit
    // integer, so "12" gives 12 while "12x" gives none.
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> IniPreferences::getBool(const QString &key) const
{
    const std::optional<QString> text = stored(kBool, key);
    // Only the two spellings setBool writes are accepted; "1" or "TRUE" in the file reads as none.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool IniPreferences::contains(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_settings.contains(entry(kText, key)) || m_settings.contains(entry(kInt, key))
           || m_settings.contains(entry(kBool, key));
}

void IniPreferences::setString(const QString &key, const QString &value)
{
    store(kText, key, value);
}

void IniPreferences::setInt(const QString &key, qint64 value)
{
    store(kInt, key, QString::number(value));
}

void IniPreferences::setBool(const QString &key, bool value)
{
    store(kBool, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void IniPreferences::remove(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    // The caller gives no type, so the key is cleared from each section.
    for (const QString &section : {kText, kInt, kBool})
        m_settings.remove(entry(section, key));
    syncOrThrow(m_settings);
}
