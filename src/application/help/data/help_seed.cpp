/*
 * Reads the shipped help JSON into rows, turning an unreadable file, invalid JSON or a wrong shape
 * into empty content.
 */
#include "application/help/data/help_seed.h"

#include "foundation/utils/json.h"

#include <QFile>

HelpContent loadHelpSeed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The final false makes parse return a discarded value instead of throwing.
    const Json seed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (seed.is_discarded() || !seed.is_object())
        return {};
    try {
        return helpContentOf(seed.value("categories", Json()), seed.value("articles", Json()));
    } catch (const HelpFormatException &) {
        return {};
    }
}
