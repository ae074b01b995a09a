/*
 * Supplies the default behaviour behind several window-level services: the backup question on
 * exit, its progress flag, the alert sound, closing the application and the navigation tour.
 */
#include "core/navigation/shell_services.h"

#include <QApplication>
#include <QWidget>

const Provider<ExitBackupDialog>
    exitBackupDialogProvider(QStringLiteral("exitBackupDialogProvider"), [](ProviderRef &) {
        // Shows nothing and answers true at once through a finished future, so a caller waiting on
        // it carries on without delay.
        return ExitBackupDialog([](QWidget *) { return QtFuture::makeReadyFuture(true); });
    });

const NotifierProvider<ValueNotifier<bool>>
    exitBackupInProgressProvider(QStringLiteral("exitBackupInProgressProvider"), [](ProviderRef &) {
        return std::make_shared<ValueNotifier<bool>>(false);
    });

const Provider<std::function<void()>>
    alertSoundProvider(QStringLiteral("alertSoundProvider"), [](ProviderRef &) {
        return std::function<void()>([] { QApplication::beep(); });
    });

const Provider<std::function<void(QWidget *)>>
    closeApplicationProvider(QStringLiteral("closeApplicationProvider"), [](ProviderRef &) {
        return std::function<void(QWidget *)>([](QWidget *context) {
            // Any widget inside the window will do, since window() finds its top-level ancestor;
            // null does nothing.
            if (context)
                context->window()->close();
        });
    });

const Provider<NavigationTourRunner>
    navigationTourRunnerProvider(QStringLiteral("navigationTourRunnerProvider"),
                                 [](ProviderRef &) { return NavigationTourRunner{}; });
