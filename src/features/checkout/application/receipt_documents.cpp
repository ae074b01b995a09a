/*
 * Gathers settings and a loaded order into the input of ReceiptService, which builds the
 * documents. Settings are read on each call, so a change shows in the next receipt. An order
 * detail without an order row is built with a default OrderRow.
 */
#include "features/checkout/application/receipt_documents.h"

#include "data/local/daos/setting_dao.h"
#include "features/checkout/application/receipt_service.h"

QString ReceiptDocuments::businessNameOrDefault(const SettingDao &settings)
{
    const QString name =
        settings.getValue(QStringLiteral("business_name")).value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Brindo") : name;
}

QByteArray ReceiptDocuments::receipt(const SettingDao &settings, const OrderDetail &detail,
                                     bool forPrint)
{
    std::optional<QString> logo;
    // A shared receipt skips the setting check. For print, a missing setting differs from "0" too,
    // so the logo stays in until it is switched off.
    if (!forPrint
        || settings.getValue(QStringLiteral("receipt_print_logo")) != QStringLiteral("0")) {
        logo = settings.getValue(QStringLiteral("business_logo"));
        // An empty stored logo counts as none.
        if (logo && logo->isEmpty())
            logo.reset();
    }
    return ReceiptService::build({businessNameOrDefault(settings), detail.receiptFooter,
                                  detail.receiptHeader, detail.lines, logo,
                                  detail.order.value_or(OrderRow())});
}

QByteArray ReceiptDocuments::orderTicket(const OrderDetail &detail)
{
    return ReceiptService::buildOrderTicket(detail.customerName, detail.lines,
                                            detail.order.value_or(OrderRow()));
}

ReceiptSeparator ReceiptDocuments::readSeparator(const SettingDao &settings)
{
    // Both values are passed on as stored, a missing one as none, so fromSettings makes the
    // choice.
    return ReceiptSeparatorX::fromSettings(
        settings.getValue(QStringLiteral("receipt_separator_style")),
        settings.getValue(QStringLiteral("receipt_separator")));
}

QString ReceiptDocuments::shareFileName(const OrderRow &order)
{
    return QStringLiteral("Struk-") + order.number + QStringLiteral(".pdf");
}
