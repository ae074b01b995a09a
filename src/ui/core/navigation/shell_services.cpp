/*
 * Supplies the shell's default services through providers: a backup flag that starts as false, the
 * system beep, and a function that closes the window a widget belongs to. Tests or start-up code
 * reach them by provider rather than by direct call.
 */
#include "ui/core/navigation/shell_services.h"

#include <QApplication>
#include <QWidget>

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
        // The mark goes on the top-level window and must come before close(), which delivers the
        // close event before it returns. A null context closes nothing.
        return std::function<void(QWidget *)>([](QWidget *context) {
            if (!context)
                return;
            // Already answered: the window's own close guard lets it through.
            context->window()->setProperty(exitConfirmedKey, true);
            context->window()->close();
        });
    });
