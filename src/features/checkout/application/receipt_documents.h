#pragma once

#include "features/checkout/data/order_detail.h"
#include "features/checkout/domain/receipt_separator.h"

#include <QByteArray>
#include <QString>

class SettingDao;

// The receipt documents of a loaded order detail, with the business texts read afresh from the
// tenant settings. Both block; run them off the GUI thread.
namespace ReceiptDocuments {

// The trimmed business name, or "Brindo" when none is stored or it is blank.
[[nodiscard]] QString businessNameOrDefault(const SettingDao &settings);
// The customer receipt. For print the logo follows "receipt_print_logo" (only "0" leaves it
// out); a shared receipt always carries it.
[[nodiscard]] QByteArray receipt(const SettingDao &settings, const OrderDetail &detail,
                                 bool forPrint);
[[nodiscard]] QByteArray orderTicket(const OrderDetail &detail);
[[nodiscard]] ReceiptSeparator readSeparator(const SettingDao &settings);
// "Struk-" + the order number + ".pdf".
[[nodiscard]] QString shareFileName(const OrderRow &order);

} // namespace ReceiptDocuments
