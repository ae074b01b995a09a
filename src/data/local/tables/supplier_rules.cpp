/*
 * Checks a typed website by parsing it strictly as a URL and demanding a web scheme and a dotted
 * host.
 */
#include "data/local/tables/supplier_rules.h"

#include <QUrl>

std::optional<QString> supplierWebsiteError(const QString &website)
{
    const QString text = website.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString invalid = QStringLiteral("Format website tidak valid");
    for (const QChar c : text) {
        if (c.isSpace())
            return invalid;
    }
    const QString candidate =
        text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text;
    const QUrl url(candidate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool webScheme =
        scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
    if (!url.isValid() || !webScheme || !url.host().contains(QLatin1Char('.')))
        return invalid;
    return std::nullopt;
}
