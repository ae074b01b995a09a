/*
 * Builds the update prompt from an offer and reduces the user's choice to the dialog's accept or
 * reject. Whether the offer is required decides the title, the fallback text, the buttons and
 * whether reject() has an effect.
 */
#include "ui/app/app_update_dialog.h"

#include "ui/core/theme/app_theme.h"
#include "application/services/update/app_update_service.h"

#include <QLabel>
#include <QVBoxLayout>

// The title is computed while the base class is still being constructed, so titleFor() has to stay
// static and work from the offer alone.
AppUpdateDialog::AppUpdateDialog(QWidget *context, const AppUpdateOffer &offer)
    : BdDialog(context, titleFor(offer))
    , m_required(offer.required)
{
    auto *text = new QLabel(messageFor(offer), this);
    AppTheme::setTextRole(text, AppTextRole::BodyMedium);
    text->setWordWrap(true);
    body()->addWidget(text);
    // For a required offer this button is not made and laterButton() returns null.
    if (!m_required) {
        m_later = addAction(QStringLiteral("Nanti"), BdButtonVariant::Text);
        m_later->setOnPressed([this] { reject(); });
    }
    m_update = addAction(QStringLiteral("Perbarui"), BdButtonVariant::Primary);
    m_update->setOnPressed([this] { accept(); });
}

QString AppUpdateDialog::titleFor(const AppUpdateOffer &offer)
{
    return offer.required ? QStringLiteral("Pembaruan diperlukan")
                          : QStringLiteral("Pembaruan tersedia");
}

QString AppUpdateDialog::messageFor(const AppUpdateOffer &offer)
{
    // A message sent with the offer replaces either default text, required or not.
    if (offer.message)
        return *offer.message;
    return offer.required ? QStringLiteral("Perbarui Brindo agar aplikasi tetap aman dan dapat "
                                           "digunakan dengan layanan terbaru.")
                          : QStringLiteral("Versi baru Brindo sudah tersedia.");
}

void AppUpdateDialog::reject()
{
    // Escape, the window's close button and a click beside it all end here.
    if (!m_required)
        BdDialog::reject();
}
