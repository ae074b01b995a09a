/*
 * Converts the receipt options between stored key and value text and a ReceiptFormat. fromValues
 * fills gaps with defaults and leaves the divider to receiptSeparatorStyleOf, while writes
 * produces the pairs to store.
 */
#include "domain/settings/receipt_format.h"

#include "domain/settings/restaurant_settings.h"

const QStringList &ReceiptFormat::keys()
{
    static const QStringList all{
        QStringLiteral("receipt_header"),     QStringLiteral("receipt_footer"),
        QStringLiteral("receipt_print_logo"), QStringLiteral("receipt_separator_style"),
        QStringLiteral("receipt_separator"),  QStringLiteral("cash_drawer_on_cash")};
    return all;
}

ReceiptFormat ReceiptFormat::fromValues(const QHash<QString, std::optional<QString>> &values)
{
    ReceiptFormat format;
    format.header = values.value(QStringLiteral("receipt_header")).value_or(QString());
    format.footer = values.value(QStringLiteral("receipt_footer")).value_or(QString());
    // A missing key yields an empty optional, which differs from "0", so the logo stays on. The
    // drawer test below uses equality, so there a missing key means off.
    format.printLogo = values.value(QStringLiteral("receipt_print_logo")) != QLatin1String("0");
    // The older flag matters only while no style is stored. Since writes stores a style, a saved
    // format no longer depends on that flag.
    format.separator =
        receiptSeparatorStyleOf(values.value(QStringLiteral("receipt_separator_style")),
                                values.value(QStringLiteral("receipt_separator")));
    format.cashDrawer = values.value(QStringLiteral("cash_drawer_on_cash")) == QLatin1String("1");
    return format;
}

QList<QPair<QString, QString>> ReceiptFormat::writes() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Only header and footer are trimmed, so reading back a saved format can differ from the
    // original in outer spaces.
    return {{QStringLiteral("receipt_header"), header.trimmed()},
            {QStringLiteral("receipt_footer"), footer.trimmed()},
            {QStringLiteral("receipt_print_logo"), flag(printLogo)},
            {QStringLiteral("receipt_separator_style"), separator},
            {QStringLiteral("cash_drawer_on_cash"), flag(cashDrawer)}};
}
