#pragma once

#include "ui/core/widgets/bd_dialog.h"

struct AppUpdateOffer;

// Offers an update. Accepted means "Perbarui"; "Nanti" and every dismissal reject. A required
// offer has no "Nanti" and cannot be dismissed.
class AppUpdateDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdateDialog)

public:
    AppUpdateDialog(QWidget *context, const AppUpdateOffer &offer);

    [[nodiscard]] BdButton *laterButton() const { return m_later; }
    [[nodiscard]] BdButton *updateButton() const { return m_update; }

    [[nodiscard]] static QString titleFor(const AppUpdateOffer &offer);
    [[nodiscard]] static QString messageFor(const AppUpdateOffer &offer);

public Q_SLOTS:
    void reject() override;

private:
    bool m_required = false;
    BdButton *m_later = nullptr;
    BdButton *m_update = nullptr;
};
