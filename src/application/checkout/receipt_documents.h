#pragma once

#include "application/checkout/data/order_detail.h"
#include "domain/checkout/receipt_separator.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// What a customer receipt carries of the business.
struct ReceiptBusiness
{
    QString name;                // never empty: "Brindo" when the tenant has none
    std::optional<QString> logo; // Base64 image text
};

// The receipt documents of a loaded order detail, with the business texts read afresh from the
// tenant settings store.
namespace ReceiptDocuments {

// The business name and logo. For print the logo follows "receipt_print_logo" (only "0" leaves
// it out); a shared receipt always carries it. Settles on the container's thread; a failed
// settings read fails the future.
[[nodiscard]] QFuture<ReceiptBusiness> business(ProviderContainer &container, bool forPrint);
// The customer receipt. Blocks; run it off the GUI thread.
[[nodiscard]] QByteArray receipt(const ReceiptBusiness &business, const OrderDetail &detail);
[[nodiscard]] QByteArray orderTicket(const OrderDetail &detail);
// The same two, built off the GUI thread.
[[nodiscard]] QFuture<QByteArray> buildReceipt(ReceiptBusiness business, OrderDetail detail);
[[nodiscard]] QFuture<QByteArray> buildOrderTicket(OrderDetail detail);
// The stored divider style, else the older "receipt_separator" switch.
[[nodiscard]] QFuture<ReceiptSeparator> readSeparator(ProviderContainer &container);
// "Struk-" + the order number + ".pdf".
[[nodiscard]] QString shareFileName(const OrderRow &order);

} // namespace ReceiptDocuments
