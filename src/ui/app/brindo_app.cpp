/*
 * Sets up the application's root widget in order: theme, language, push lifecycle, page wrappers,
 * and last the router view that fills it. Theme and language are first read from their controllers
 * and then followed through listeners bound to this widget.
 */
#include "ui/app/brindo_app.h"

#include "ui/app/page_wrappers.h"
#include "ui/app/push_notification_lifecycle_provider.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "ui/core/theme/app_theme_host.h"
#include "application/common/locale_controller.h"
#include "application/settings/theme_mode_controller.h"

#include <QLocale>
#include <QVBoxLayout>

BrindoApp::BrindoApp(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    m_themeHost = new AppThemeHost(container.read(themeModeProvider)->state(), this);
    container.listen<std::shared_ptr<ThemeModeController>>(
        themeModeProvider, this, [this](const std::shared_ptr<ThemeModeController> &theme) {
            m_themeHost->setMode(theme->state());
        });

    // Applied before the router view exists, so that its pages are made under the chosen locale
    // and not switched to it afterwards.
    applyLanguage(container.read(localeControllerProvider)->state());
    container.listen<std::shared_ptr<LocaleController>>(
        localeControllerProvider, this, [this](const std::shared_ptr<LocaleController> &locale) {
            applyLanguage(locale->state());
        });

    (void)container.read(pushNotificationLifecycleProvider);
    // The wrappers run before the router view is made, so what they set up is in place when the
    // first page appears.
    for (const PageWrapperFactory &wrap : appPageWrappers())
        wrap(container, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_routerView = new AppRouterView(container, this);
    layout->addWidget(m_routerView);
}

void BrindoApp::applyLanguage(const std::optional<QString> &languageCode)
{
    // The pages inherit it; none means the system's language.
    setLocale(languageCode ? QLocale(*languageCode) : QLocale::system());
}
