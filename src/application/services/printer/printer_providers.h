#pragma once

#include "application/core/providers/provider_container.h"
#include "foundation/utils/change_notifier.h"
#include "application/services/printer/printer_driver.h"

#include <memory>
#include <optional>

class PrinterTransport;
class ThermalPrinterService;

// The printer chosen on this device, as kept in the preferences.
struct PrinterChoice
{
    std::optional<QString> address;
    std::optional<QString> name;
    PrinterDriver driver = PrinterDriver::Classic;

    bool operator==(const PrinterChoice &) const = default;
};

using PrinterChoiceNotifier = ValueNotifier<PrinterChoice>;

// Read from the preferences when first used, then changed only by savePrinter and
// savePrinterDriver.
extern const NotifierProvider<PrinterChoiceNotifier> printerChoiceProvider;
extern const Provider<std::optional<QString>> printerMacProvider;
extern const Provider<std::optional<QString>> printerNameProvider;
extern const Provider<PrinterDriver> printerDriverProvider;
// A new transport whenever the driver changes.
extern const Provider<std::shared_ptr<PrinterTransport>> blePrinterProvider;
extern const Provider<std::shared_ptr<ThermalPrinterService>> thermalPrinterServiceProvider;

// Writes "printer_mac", "printer_driver" and "printer_name", then publishes the new choice.
void savePrinter(ProviderContainer &container, PrinterDriver driver, const QString &address,
                 const QString &name);
void savePrinterDriver(ProviderContainer &container, PrinterDriver driver);
