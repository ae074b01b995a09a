/*
 * Keeps the active demo package as a notifier value and mirrors it in the preferences. The
 * constructor reads the stored pair back, and enter and exit write the preferences before they set
 * the value.
 */
#include "application/core/session/demo_mode_controller.h"

#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"

namespace {

std::optional<DemoPackage> storedPackage(const Preferences &preferences)
{
    if (!preferences.getBool(StorageKey::DemoMode).value_or(false))
        return std::nullopt;
    // A demo flag without a readable package is the lite demo.
    return preferences.getString(StorageKey::DemoPackage) == QStringLiteral("pro")
               ? DemoPackage::Pro
               : DemoPackage::Lite;
}

} // namespace

QString demoPackageName(DemoPackage package)
{
    return package == DemoPackage::Pro ? QStringLiteral("pro") : QStringLiteral("lite");
}

QString demoPackageLabel(DemoPackage package)
{
    return package == DemoPackage::Pro ? QStringLiteral("Pro") : QStringLiteral("Lite");
}

// The base class is initialised before m_preferences, so the pointer is read before it is moved
// from.
DemoModeController::DemoModeController(std::shared_ptr<Preferences> preferences)
    : ValueNotifier<std::optional<DemoPackage>>(storedPackage(*preferences))
    , m_preferences(std::move(preferences))
{}

void DemoModeController::enter(DemoPackage package)
{
    // The name goes first: if the writes stop here outside a demo, the flag is unset and
    // storedPackage still reports none.
    m_preferences->setString(StorageKey::DemoPackage, demoPackageName(package));
    m_preferences->setBool(StorageKey::DemoMode, true);
    set(package);
}

void DemoModeController::exit()
{
    m_preferences->setBool(StorageKey::DemoMode, false);
    m_preferences->remove(StorageKey::DemoPackage);
    set(std::nullopt);
}
