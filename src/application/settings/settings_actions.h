#pragma once

#include "data/local/tables/finance_tables.h"
#include "data/local/tables/settings_tables.h"
#include "domain/settings/receipt_format.h"
#include "application/services/printer/printer_transport.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class ProviderContainer;

// The settings screens' writes and one-off reads, run off the GUI thread. The settings reads
// follow their tables, so none of these refreshes anything by hand.
namespace SettingsActions {

// Stores each key in turn; the first failing write ends the run with its error and the keys
// written before it stay written.
[[nodiscard]] QFuture<void> store(ProviderContainer &container,
                                  QList<QPair<QString, QString>> writes);
// The receipt format as stored, for the form to edit.
[[nodiscard]] QFuture<ReceiptFormat> receiptFormat(ProviderContainer &container);

// A new payment method (method none), or the edited one's label, type and receipt account.
[[nodiscard]] QFuture<void> savePaymentMethod(ProviderContainer &container,
                                              std::optional<SettingPaymentMethod> method,
                                              QString label, QString type,
                                              std::optional<QString> receiptAccount);
[[nodiscard]] QFuture<void> setPaymentActive(ProviderContainer &container, QString name,
                                             bool active);
[[nodiscard]] QFuture<void> deletePaymentMethod(ProviderContainer &container, QString name);
// Every account a payment method may book its receipts to.
[[nodiscard]] QFuture<QList<Account>> receiptAccounts(ProviderContainer &container);

// "name (build)" of the installed application.
[[nodiscard]] QFuture<QString> installedVersion();

} // namespace SettingsActions

// What a printer scan found: nothing when the permission was refused.
struct PrinterScan
{
    bool permitted = false;
    QList<PrinterDeviceInfo> devices;
};

enum class PrinterTestOutcome { Refused, NotConnected, Sent, NotSent };

// The printer screen's device work, off the GUI thread.
namespace PrinterActions {

[[nodiscard]] QFuture<PrinterScan> scan(ProviderContainer &container);
// Asks the permission, connects to the chosen printer and prints the test page.
[[nodiscard]] QFuture<PrinterTestOutcome> testPrint(ProviderContainer &container);

} // namespace PrinterActions
