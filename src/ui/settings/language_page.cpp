/*
 * Lets the user choose between Indonesian and English and redraws its own card in the chosen
 * language. A choice goes to the locale controller, and the listener on that controller calls
 * render(), which sets the selection and both card texts from the controller's state. The radio
 * group is therefore never the source of the current language.
 */
#include "ui/settings/language_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "foundation/l10n/app_text.h"
#include "ui/core/navigation/app_shell.h"
#include "application/common/shell_language.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "application/common/locale_controller.h"
#include "ui/common/settings_detail_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// An unset locale counts as "id", so there is a selected option and a language for the texts
// before any choice was made.
QString languageOf(ProviderContainer &container)
{
    return container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));
}

} // namespace

LanguagePage::LanguagePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("languagePage"));
    m_options = new BdRadioGroup;
    // The first value of each option is the locale code: it is what setLocale() receives and what
    // render() selects by, so it has to match the codes the controller holds.
    m_options->setOptions({{QStringLiteral("id"), QStringLiteral("Bahasa Indonesia"), {}},
                           {QStringLiteral("en"), QStringLiteral("English"), {}}});
    m_options->setOnChanged([this](const QVariant &value) {
        try {
            m_container.read(localeControllerProvider)->setLocale(value.toString());
        } catch (const std::exception &) {
            // The preference was not written: the language stays, and so does the selection.
            render();
        }
    });
    const QString language = languageOf(container);
    auto *card = new SettingsSectionCard(
        BdIcons::icon(BdIcon::Language), appText(language, QStringLiteral("Bahasa aplikasi")),
        appText(language, QStringLiteral("Pilih bahasa yang digunakan pada navigasi utama dan "
                                         "pengaturan Brindo.")),
        m_options);
    // The card makes these labels itself, so they are looked up by object name. The names must
    // match those the card sets: findChild() gives null otherwise, and render() uses both pointers
    // without a test.
    m_title = card->findChild<QLabel *>(QStringLiteral("settingsSectionTitle"));
    m_description = card->findChild<QLabel *>(QStringLiteral("settingsSectionDescription"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsDetailBody({card}));
    m_container.listen<std::shared_ptr<LocaleController>>(localeControllerProvider, this,
                                                          [this](const auto &) { render(); });
    render();
}

QWidget *LanguagePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = shellText(context.container, QStringLiteral("Bahasa"));
    options.body = new LanguagePage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// The texts are looked up from the Indonesian wording each time, not from what the labels show, so
// going from "id" to "en" and back restores them.
void LanguagePage::render()
{
    const QString language = languageOf(m_container);
    m_options->setValue(language);
    m_title->setText(appText(language, QStringLiteral("Bahasa aplikasi")));
    m_description->setText(appText(language, QStringLiteral("Pilih bahasa yang digunakan pada "
                                                            "navigasi utama dan pengaturan "
                                                            "Brindo.")));
}
