/*
 * Checks and message texts for checkout, each worked out from its arguments alone with no shared
 * state. An empty optional is an answer in its own right: nothing to announce, no objection to the
 * value, or no usable number in the text.
 */
#include "domain/checkout/checkout_rules.h"

#include "foundation/utils/money.h"
#include "domain/production/insufficient_production_materials_exception.h"

#include <QStringList>

namespace CheckoutRules {

std::optional<QString> stockAdjustedNotice(const CartLoadResult &result)
{
    QStringList parts;
    if (result.adjusted > 0)
        parts << QString::number(result.adjusted) + QStringLiteral(" item disesuaikan");
    if (result.removed > 0)
        parts << QString::number(result.removed) + QStringLiteral(" item dihapus");
    // A zero count added no part, so the comma appears only between two: 2 adjusted and 1 removed
    // give "2 item disesuaikan, 1 item dihapus."
    if (parts.isEmpty())
        return std::nullopt;
    return QStringLiteral("Stok terbaru diterapkan: ") + parts.join(QStringLiteral(", "))
           + QLatin1Char('.');
}

QString tableTakenText(const std::optional<QString> &tableName)
{
    // A missing name and one made of spaces both end up empty here and fall back to the generic
    // word.
    const QString name = tableName.value_or(QString()).trimmed();
    return (name.isEmpty() ? QStringLiteral("Meja") : name)
           + QStringLiteral(" sudah digunakan pesanan lain. Pilih meja berbeda.");
}

QString shortageText(const QList<MaterialShortage> &shortages)
{
    QStringList entries;
    for (const MaterialShortage &s : shortages) {
        entries << QStringLiteral("%1 (stok %2, perlu %3)")
                       .arg(s.materialName)
                       .arg(s.available)
                       .arg(s.requested);
    }
    return QStringLiteral("Bahan baku tidak cukup: ") + entries.join(QStringLiteral(", "));
}

std::optional<QString> adjustError(AdjustType type, qint64 value, bool isDiscount, qint64 subtotal)
{
    if (type == AdjustType::Percentage && value > 100)
        return QStringLiteral("Masukkan persentase 0–100");
    // The limit is inclusive: with a subtotal of 50000, a discount of 50000 passes and 50001 is
    // refused. An extra cost given as an amount has no upper limit here.
    if (isDiscount && type == AdjustType::Amount && value > subtotal)
        return QStringLiteral("Diskon maksimal ") + Money::format(subtotal);
    return std::nullopt;
}

std::optional<int> parsePercentage(const QString &text)
{
    bool ok = false;
    // toInt has to use up the whole text, so an empty field, "12.5" and "10%" all leave ok false,
    // while " +15 " gives 15.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

} // namespace CheckoutRules
