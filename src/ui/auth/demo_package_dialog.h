#pragma once

#include "application/core/session/demo_mode_controller.h"
#include "ui/core/widgets/bd_dialog.h"

#include <optional>

// Lets the user pick the demo package; finished() reports Accepted once a tile was chosen.
class DemoPackageDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoPackageDialog)

public:
    static constexpr int maxWidth = 420;

    DemoPackageDialog(QWidget *context, const QString &language);

    [[nodiscard]] std::optional<DemoPackage> chosen() const { return m_chosen; }
    void choose(DemoPackage package);

private:
    std::optional<DemoPackage> m_chosen;
};
