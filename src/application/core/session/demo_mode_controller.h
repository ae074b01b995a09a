#pragma once

#include "foundation/utils/change_notifier.h"

#include <QString>

#include <memory>
#include <optional>

class Preferences;

enum class DemoPackage { Lite, Pro };

// "lite" / "pro", as the preferences keep it.
[[nodiscard]] QString demoPackageName(DemoPackage package);
// "Lite" / "Pro", as texts show it.
[[nodiscard]] QString demoPackageLabel(DemoPackage package);

// The active demo package, or none, kept in the device preferences so a demo survives a restart.
class DemoModeController final : public ValueNotifier<std::optional<DemoPackage>>
{
public:
    explicit DemoModeController(std::shared_ptr<Preferences> preferences);

    void enter(DemoPackage package);
    void exit();

private:
    std::shared_ptr<Preferences> m_preferences;
};
