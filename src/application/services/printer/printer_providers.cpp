/*
 * Keeps the chosen printer in the preferences and derives the printing objects from it. The choice
 * provider is the single source: address, name and driver are views of it, the transport depends
 * on the driver, and the service combines all of these. The save functions write the preferences
 * and then set the notifier, which is how dependents learn of the change.
 */
#include "application/services/printer/printer_providers.h"

#include "application/core/app/app_providers.h"
#include "foundation/storage/preferences.h"
#include "application/services/printer/desktop_printer_transport.h"
#include "application/services/printer/thermal_printer_service.h"

namespace {

// These strings name data already saved on devices; changing one would lose the stored printer.
const QString macKey = QStringLiteral("printer_mac");
const QString nameKey = QStringLiteral("printer_name");
const QString driverKey = QStringLiteral("printer_driver");
// Read only as a fallback; saving writes driverKey instead.
const QString olderDriverKey = QStringLiteral("printer_kind");

} // namespace

const NotifierProvider<PrinterChoiceNotifier>
    printerChoiceProvider(QStringLiteral("printerChoiceProvider"), [](ProviderRef &ref) {
        const std::shared_ptr<Preferences> prefs = ref.read(sharedPrefsProvider);
        std::optional<QString> driver = prefs->getString(driverKey);
        // The older key counts only when the newer one is absent. With neither present, fromKey
        // receives no value and gives Classic.
        if (!driver)
            driver = prefs->getString(olderDriverKey);
        return std::make_shared<PrinterChoiceNotifier>(PrinterChoice{
            prefs->getString(macKey), prefs->getString(nameKey), PrinterDriverX::fromKey(driver)});
    });

// This and the next two providers each expose one field, so users need not depend on the whole
// choice.
const Provider<std::optional<QString>>
    printerMacProvider(QStringLiteral("printerMacProvider"), [](ProviderRef &ref) {
        return ref.watch(printerChoiceProvider)->state().address;
    });

const Provider<std::optional<QString>>
    printerNameProvider(QStringLiteral("printerNameProvider"), [](ProviderRef &ref) {
        return ref.watch(printerChoiceProvider)->state().name;
    });

const Provider<PrinterDriver>
    printerDriverProvider(QStringLiteral("printerDriverProvider"), [](ProviderRef &ref) {
        return ref.watch(printerChoiceProvider)->state().driver;
    });

const Provider<std::shared_ptr<PrinterTransport>>
    blePrinterProvider(QStringLiteral("blePrinterProvider"),
                       [](ProviderRef &ref) -> std::shared_ptr<PrinterTransport> {
                           (void)ref.watch(printerDriverProvider);
                           // The driver value is not used; watching it is what ties the
                           // transport's lifetime to the driver. A new transport remembers no
                           // address, so connect must be called again before sending.
                           return std::make_shared<DesktopPrinterTransport>();
                       });

const Provider<std::shared_ptr<ThermalPrinterService>> thermalPrinterServiceProvider(
    QStringLiteral("thermalPrinterServiceProvider"), [](ProviderRef &ref) {
        std::shared_ptr<PrinterTransport> transport = ref.watch(blePrinterProvider);
        // Gives the service a transport even when the provider yields null, because the service
        // uses the pointer without checking it.
        if (!transport)
            transport = std::make_shared<DesktopPrinterTransport>();
        return std::make_shared<ThermalPrinterService>(
            ref.watch(printerDriverProvider), std::move(transport), ref.watch(printerMacProvider));
    });

void savePrinter(ProviderContainer &container, PrinterDriver driver, const QString &address,
                 const QString &name)
{
    const std::shared_ptr<Preferences> prefs = container.read(sharedPrefsProvider);
    prefs->setString(macKey, address);
    prefs->setString(driverKey, PrinterDriverX::key(driver));
    prefs->setString(nameKey, name);
    // Published last, so that code reacting to the change finds the new values in the preferences.
    // The fields follow the order of PrinterChoice: address, name, driver.
    container.read(printerChoiceProvider)->set({address, name, driver});
}

void savePrinterDriver(ProviderContainer &container, PrinterDriver driver)
{
    const std::shared_ptr<Preferences> prefs = container.read(sharedPrefsProvider);
    prefs->setString(driverKey, PrinterDriverX::key(driver));
    const auto choice = container.read(printerChoiceProvider);
    // Starts from the current choice so that the address and name survive a change of driver.
    PrinterChoice next = choice->state();
    next.driver = driver;
    choice->set(next);
}
