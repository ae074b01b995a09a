/*
 * Connects the update controller to the user. Once the session is restored a single-shot timer
 * starts the check; a later state with an available offer opens the dialog, and the answer goes
 * back to the controller as accept or dismiss. The state handler only queues the prompt, so the
 * dialog is made after the notification has returned.
 */
#include "ui/app/app_update_coordinator.h"

#include "ui/app/app_update_dialog.h"
#include "ui/core/navigation/router/app_router.h"
#include "foundation/analytics/analytics_service.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "application/services/update/app_update_controller.h"
#include "application/services/update/app_update_providers.h"

#include <QTimer>

AppUpdateCoordinator::AppUpdateCoordinator(ProviderContainer &container, QObject *parent,
                                           int checkDelayMs)
    : QObject(parent)
    , m_container(container)
    , m_controller(container.read(appUpdateControllerProvider))
    , m_rootKey(container.read(rootNavigatorKeyProvider))
{
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(checkDelayMs);
    connect(m_checkTimer, &QTimer::timeout, this, [this] { m_controller->check(); });

    container.listen<bool>(
        bootstrappedProvider, this, [this](const bool &restored) { onRestored(restored); }, true);
    container.listen<std::shared_ptr<AppUpdateController>>(
        appUpdateControllerProvider, this,
        [this](const std::shared_ptr<AppUpdateController> &controller) {
            onState(controller->state());
        });
}

AppUpdateCoordinator::~AppUpdateCoordinator() = default;

AppUpdateDialog *AppUpdateCoordinator::dialog() const
{
    return m_dialog;
}

// m_checkScheduled is not reset, so a provider that goes from true to false and back to true
// starts no second check.
void AppUpdateCoordinator::onRestored(bool restored)
{
    if (!restored || m_checkScheduled)
        return;
    m_checkScheduled = true;
    m_checkTimer->start();
}

void AppUpdateCoordinator::onState(const AppUpdateState &state)
{
    if (state.phase != AppUpdatePhase::Available)
        return;
    // After the change has settled, as the end of the current frame.
    QTimer::singleShot(0, this, [this, state] { prompt(state); });
}

void AppUpdateCoordinator::prompt(const AppUpdateState &state)
{
    // Tested here and not in onState(), because prompts are queued: if two available states arrive
    // in one turn, the second prompt finds the dialog of the first. The QPointer clears itself
    // when the dialog is destroyed.
    if (m_dialog || !state.offer)
        return;
    const bool required = state.offer->required;
    m_container.read(analyticsProvider)
        ->log(QStringLiteral("update_prompted"), {{QStringLiteral("required"), required}});
    QWidget *context = m_rootKey->context;
    if (!context)
        return; // nothing mounted to show it over; the next offer may try again
    m_dialog = new AppUpdateDialog(context, *state.offer);
    // A required dialog ignores reject(), so dismiss() is the answer to an optional offer.
    connect(m_dialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_controller->accept();
        else
            m_controller->dismiss();
    });
    m_dialog->open();
}
