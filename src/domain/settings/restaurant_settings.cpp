/*
 * Converts a tenant's restaurant options between stored text and RestaurantSettings, and holds the
 * parsing rules for typed percentages and receipt dividers. fromValues and writes both address
 * keys() by position, so the order of that list is part of their contract. Reading is forgiving
 * and replaces or clamps bad values, whereas parsePercentage refuses bad input so that the caller
 * can react.
 */
#include "domain/settings/restaurant_settings.h"

#include <algorithm>

namespace {

// A missing key and a key holding null both come back as nullopt, so later steps treat them alike.
std::optional<QString> valueOf(const QHash<QString, std::optional<QString>> &values,
                               const QString &key)
{
    return values.value(key, std::nullopt);
}

bool isOne(const std::optional<QString> &value)
{
    return value == QLatin1String("1");
}

int percentageOr(const std::optional<QString> &value, int fallback)
{
    bool ok = false;
    // Absent or empty text fails to parse and takes the fallback, as does "abc". A number out of
    // range is clamped instead: "150" gives 100 and "-5" gives 0.
    const qlonglong parsed = value.value_or(QString()).toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qlonglong>(parsed, 0, 100));
}

} // namespace

const QStringList &RestaurantSettings::keys()
{
    // Moving or inserting an entry means changing the indexes in fromValues and writes as well;
    // otherwise values land in the wrong setting.
    static const QStringList all{
        QStringLiteral("restaurant_tax_enabled"),
        QStringLiteral("restaurant_tax_percentage"),
        QStringLiteral("restaurant_service_enabled"),
        QStringLiteral("restaurant_service_percentage"),
        QStringLiteral("restaurant_kitchen_auto_print"),
        QStringLiteral("self_order_payment_mode"),
        QStringLiteral("self_order_receipt_payment_method"),
    };
    return all;
}

RestaurantSettings
RestaurantSettings::fromValues(const QHash<QString, std::optional<QString>> &values)
{
    const QStringList &k = keys();
    RestaurantSettings settings;
    settings.taxEnabled = isOne(valueOf(values, k[0]));
    settings.taxPercentage = percentageOr(valueOf(values, k[1]), 10);
    settings.serviceEnabled = isOne(valueOf(values, k[2]));
    settings.servicePercentage = percentageOr(valueOf(values, k[3]), 5);
    settings.kitchenAutoPrint = isOne(valueOf(values, k[4]));
    const std::optional<QString> mode = valueOf(values, k[5]);
    // The match is case-sensitive, and any other text, like a missing value, leaves the default
    // "Cashier".
    if (mode == QLatin1String("Sandbox") || mode == QLatin1String("Live"))
        settings.selfOrderPaymentMode = *mode;
    const QString method = valueOf(values, k[6]).value_or(QString()).trimmed();
    // Blank text counts as no method, which lets the "" stored by writes read back as none.
    if (!method.isEmpty())
        settings.selfOrderReceiptPaymentMethod = method;
    return settings;
}

QList<QPair<QString, QString>> RestaurantSettings::writes() const
{
    const QStringList &k = keys();
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{k[0], flag(taxEnabled)},
            {k[1], QString::number(taxPercentage)},
            {k[2], flag(serviceEnabled)},
            {k[3], QString::number(servicePercentage)},
            {k[4], flag(kitchenAutoPrint)},
            {k[5], selfOrderPaymentMode},
            {k[6], selfOrderReceiptPaymentMethod.value_or(QString())}};
}

std::optional<int> parsePercentage(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Checking each character refuses signs, decimals and inner spaces, such as "+5", "12.5" or "1
    // 0". Empty text passes this loop and is refused by the failed conversion below, as is a digit
    // string too long for 64 bits.
    for (const QChar c : trimmed)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return int(value);
}

QString receiptSeparatorStyleOf(const std::optional<QString> &style,
                                const std::optional<QString> &legacySeparator)
{
    static const QStringList known{QStringLiteral("full"), QStringLiteral("dashed"),
                                   QStringLiteral("dotted"), QStringLiteral("blank"),
                                   QStringLiteral("none")};
    // Only an absent style consults the older flag. A stored but empty or unknown style gives
    // "full" even when that flag is "0".
    if (!style)
        return legacySeparator == QLatin1String("0") ? QStringLiteral("blank")
                                                     : QStringLiteral("full");
    return known.contains(*style) ? *style : QStringLiteral("full");
}
