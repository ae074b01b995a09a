/*
 * Offers the three theme modes as radio options and keeps them in step with the
 * ThemeModeController. A choice goes to the controller, and the listener on themeModeProvider
 * brings the controller's state back into the radio group, also when the mode was changed
 * elsewhere.
 */
#include "ui/settings/theme_settings_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "application/settings/theme_mode_controller.h"
#include "ui/common/settings_detail_layout.h"

#include <QVBoxLayout>

ThemeSettingsPage::ThemeSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("themeSettingsPage"));
    m_options = new BdRadioGroup;
    // Each option's value is the enum as an int, which the change handler casts back, so the two
    // must use the same enum.
    m_options->setOptions({{int(ThemeMode::System), QStringLiteral("Ikuti sistem"), {}},
                           {int(ThemeMode::Light), QStringLiteral("Terang"), {}},
                           {int(ThemeMode::Dark), QStringLiteral("Gelap"), {}}});
    m_options->setOnChanged([this](const QVariant &value) {
        const std::shared_ptr<ThemeModeController> theme = m_container.read(themeModeProvider);
        try {
            theme->setMode(static_cast<ThemeMode>(value.toInt()));
        } catch (const std::exception &) {
            // The group may already show the refused choice, so it is set back to the mode the
            // controller still holds.
            m_options->setValue(int(theme->state()));
        }
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsDetailBody({new SettingsSectionCard(
        BdIcons::icon(BdIcon::Brightness), QStringLiteral("Tema aplikasi"),
        QStringLiteral("Pilih tampilan yang nyaman atau ikuti pengaturan terang dan gelap dari "
                       "perangkat."),
        m_options)}));
    m_container.listen<std::shared_ptr<ThemeModeController>>(
        themeModeProvider, this,
        [this](const std::shared_ptr<ThemeModeController> &theme) {
            m_options->setValue(int(theme->state()));
        },
        true);
}

// Wraps the page in an AppShell, which supplies the title and takes the page as its body.
QWidget *ThemeSettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Tampilan");
    options.body = new ThemeSettingsPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
