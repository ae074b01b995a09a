#pragma once

#include "application/checkout/data/order_detail.h"

#include <QFuture>

class ProviderContainer;
class QObject;

// A stored order on paper or as a file: each builds its document off the GUI thread from a
// loaded detail that has its order, and hands it to the print or share dialog of the
// application. Nothing is handed over once `owner` is gone (the answer is then cancelled); any
// other failure (a settings read, the document, the dialog) fails the answer. A cancelled
// dialog is no failure.
namespace ReceiptActions {

// The customer receipt to the print dialog, with the logo unless "receipt_print_logo" is "0".
[[nodiscard]] QFuture<void> printNota(ProviderContainer &container, QObject *owner,
                                      OrderDetail detail);
// The same receipt, always with the logo, shared as "Struk-" + the order number + ".pdf".
[[nodiscard]] QFuture<void> shareReceipt(ProviderContainer &container, QObject *owner,
                                         OrderDetail detail);
// The kitchen order ticket to the print dialog.
[[nodiscard]] QFuture<void> printOrder(ProviderContainer &container, QObject *owner,
                                       OrderDetail detail);

} // namespace ReceiptActions
