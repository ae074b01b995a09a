/*
 * Runs the settings and printer screens' work as futures. An action that needs a repository or the
 * printer service reads it from the container on the calling thread, then passes runAsync a
 * closure that holds it by shared pointer. The worker therefore never touches the container, and
 * the object stays alive until the work is done. Plain key writes go through writeSettingsInOrder,
 * and the printer actions ask for permission before any device work.
 */
#include "application/settings/settings_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_info.h"
#include "foundation/utils/run_async.h"
#include "application/finance/finance_providers.h"
#include "application/finance/data/account_repository.h"
#include "application/settings/settings_providers.h"
#include "application/settings/settings_writes.h"
#include "application/settings/data/settings_repository.h"
#include "application/services/printer/printer_providers.h"
#include "application/services/printer/thermal_printer_service.h"

#include <QHash>

#include <memory>
#include <utility>

namespace SettingsActions {

QFuture<void> store(ProviderContainer &container, QList<QPair<QString, QString>> writes)
{
    return writeSettingsInOrder(container.read(settingsRepositoryProvider), std::move(writes));
}

QFuture<ReceiptFormat> receiptFormat(ProviderContainer &container)
{
    const std::shared_ptr<SettingsRepository> settings = container.read(settingsRepositoryProvider);
    return runAsync([settings] {
        // Every key gets an entry, with an empty optional where get returned none, so fromValues
        // receives the complete key set.
        QHash<QString, std::optional<QString>> values;
        for (const QString &key : ReceiptFormat::keys())
            values.insert(key, settings->get(key));
        return ReceiptFormat::fromValues(values);
    });
}

QFuture<void> savePaymentMethod(ProviderContainer &container,
                                std::optional<SettingPaymentMethod> method, QString label,
                                QString type, std::optional<QString> receiptAccount)
{
    const std::shared_ptr<SettingsRepository> settings = container.read(settingsRepositoryProvider);
    // The arguments are moved into the closure because the worker may run after this function has
    // returned.
    return runAsync([settings, method = std::move(method), label = std::move(label),
                     type = std::move(type), chosen = std::move(receiptAccount)] {
        // No method means a new one. It takes its receipt account in the same call, so the
        // comparison below concerns edits only.
        if (!method) {
            (void)settings->addPaymentMethod(label, chosen, type);
            return;
        }
        // The name is the key of the row and is not edited here; only the label and type change.
        settings->updatePaymentMethodInfo(method->name, label, type);
        // A stored empty account counts as none. Otherwise an edit that leaves the account
        // unchosen would differ from the stored empty string and cause a needless write.
        const std::optional<QString> before =
            method->receiptAccount && !method->receiptAccount->isEmpty() ? method->receiptAccount
                                                                         : std::nullopt;
        // The account is written only when it changed, after the label and type. From "a1" to none
        // calls the setter with none; from "a1" to "a1" calls nothing.
        if (chosen != before)
            settings->setPaymentReceiptAccount(method->name, chosen);
    });
}

QFuture<void> setPaymentActive(ProviderContainer &container, QString name, bool active)
{
    const std::shared_ptr<SettingsRepository> settings = container.read(settingsRepositoryProvider);
    return runAsync(
        [settings, name = std::move(name), active] { settings->setPaymentActive(name, active); });
}

QFuture<void> deletePaymentMethod(ProviderContainer &container, QString name)
{
    const std::shared_ptr<SettingsRepository> settings = container.read(settingsRepositoryProvider);
    return runAsync([settings, name = std::move(name)] { settings->deletePaymentMethod(name); });
}

QFuture<QList<Account>> receiptAccounts(ProviderContainer &container)
{
    const std::shared_ptr<AccountRepository> repository = container.read(accountRepositoryProvider);
    return runAsync([repository] { return repository->getAll(); });
}

QFuture<QString> installedVersion()
{
    return runAsync([] {
        // For example, version 1.2.0 with build 45 reads "1.2.0 (45)".
        return AppInfo::versionName() + QStringLiteral(" (") + AppInfo::buildNumber()
               + QStringLiteral(")");
    });
}

} // namespace SettingsActions

namespace PrinterActions {

QFuture<PrinterScan> scan(ProviderContainer &container)
{
    const std::shared_ptr<ThermalPrinterService> service =
        container.read(thermalPrinterServiceProvider);
    return runAsync([service] {
        PrinterScan scan;
        scan.permitted = service->ensurePermission();
        // Without permission no scan is started. An empty list with permitted set means that the
        // scan ran and found nothing.
        if (scan.permitted)
            scan.devices = service->scanDevices();
        return scan;
    });
}

QFuture<PrinterTestOutcome> testPrint(ProviderContainer &container)
{
    const std::shared_ptr<ThermalPrinterService> service =
        container.read(thermalPrinterServiceProvider);
    return runAsync([service] {
        // Each step needs the one before it, and the first that fails decides the outcome: a
        // refused permission never reaches connect, and a failed connection never reaches the
        // print.
        if (!service->ensurePermission())
            return PrinterTestOutcome::Refused;
        if (!service->connect())
            return PrinterTestOutcome::NotConnected;
        return service->testPrint() ? PrinterTestOutcome::Sent : PrinterTestOutcome::NotSent;
    });
}

} // namespace PrinterActions
