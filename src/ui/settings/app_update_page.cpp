/*
 * Shows the installed version and how far the update check has got, with a button that starts a
 * check. Two separate sources feed the page: the version arrives once from an asynchronous lookup
 * and goes straight into its label, while the phase belongs to the update controller and is drawn
 * by render() each time the listener fires. The button only asks the controller to check; what
 * follows comes back as a new phase.
 */
#include "ui/settings/app_update_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/settings/settings_actions.h"
#include "ui/common/settings_detail_layout.h"
#include "application/services/update/app_update_controller.h"
#include "application/services/update/app_update_providers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr BdIcon verifiedIcon = static_cast<BdIcon>(0xef76);
constexpr BdIcon newBadgeIcon = static_cast<BdIcon>(0xe031);

// Picks the icon for a phase. The default branch takes the phases with no outcome to show, which
// are Idle, Checking, Applying and Dismissed, so a phase added later gets the general update icon
// until it has a case here.
BdIcon iconOfPhase(AppUpdatePhase phase)
{
    switch (phase) {
    case AppUpdatePhase::UpToDate:
    case AppUpdatePhase::Completed:
        return verifiedIcon;
    case AppUpdatePhase::Available:
        return newBadgeIcon;
    case AppUpdatePhase::Failed:
        return BdIcon::CloudOff;
    default:
        return BdIcon::SystemUpdate;
    }
}

} // namespace

AppUpdatePage::AppUpdatePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("appUpdatePage"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("updatePhaseIcon"));
    // The icon is drawn as text: render() puts a character from BdIcons::text() in this label, and
    // that character only looks like the icon in the icon font, so the style sheet has to name the
    // family.
    m_icon->setStyleSheet(QStringLiteral("font-family: '%1'; font-size: 28px;")
                              .arg(QString::fromLatin1(BdIcons::fontFamily)));
    column->addWidget(m_icon);
    column->addSpacing(8);
    m_version = new QLabel(QStringLiteral("Memuat versi aplikasi…"));
    m_version->setObjectName(QStringLiteral("updateVersion"));
    AppTheme::setTextRole(m_version, AppTextRole::TitleSmall);
    m_version->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(m_version);
    column->addSpacing(8);
    m_phase = new QLabel;
    m_phase->setObjectName(QStringLiteral("updatePhaseText"));
    m_phase->setWordWrap(true);
    AppTheme::setTextRole(m_phase, AppTextRole::BodyMedium);
    AppTheme::setTextTone(m_phase, AppTextTone::Muted);
    column->addWidget(m_phase);
    column->addSpacing(24);
    m_check = new BdButton(QStringLiteral("Periksa Pembaruan"), BdButtonVariant::Primary);
    m_check->setObjectName(QStringLiteral("updateCheckButton"));
    m_check->setIcon(BdIcons::icon(BdIcon::SystemUpdate));
    // The result of check() is dropped on purpose, since progress and failure both reach the page
    // as phases through the listener below.
    m_check->setOnPressed([this] {
        // The controller refuses while a check or an update runs.
        (void)m_container.read(appUpdateControllerProvider)->check(true);
    });
    column->addWidget(m_check);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsDetailBody({new SettingsSectionCard(
        BdIcons::icon(BdIcon::SystemUpdate), QStringLiteral("Versi Brindo"),
        QStringLiteral("Pastikan aplikasi selalu diperbarui untuk mendapat perbaikan stabilitas "
                       "dan fitur terbaru."),
        inner)}));
    // The listener brings later phases; the render() after it draws the phase that holds now, for
    // instance Checking when a check was already running as the page opened.
    m_container.listen<std::shared_ptr<AppUpdateController>>(appUpdateControllerProvider, this,
                                                             [this](const auto &) { render(); });
    render();
    // The lookup does not hold up the page, which opens with the loading text in this label.
    // render() never touches the label, so a phase change cannot overwrite the version.
    whenFinished(SettingsActions::installedVersion(), this, [this](QFuture<QString> version) {
        m_version->setText(QStringLiteral("Versi terpasang: ") + resultOf(version));
    });
}

QWidget *AppUpdatePage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Pembaruan Aplikasi");
    options.body = new AppUpdatePage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// phase without a text. The empty string after it is for a value that matches no case.
QString AppUpdatePage::phaseText(AppUpdatePhase phase)
{
    switch (phase) {
    case AppUpdatePhase::Idle:
        return QStringLiteral("Brindo akan memeriksa pembaruan tanpa menghambat mode offline.");
    case AppUpdatePhase::Checking:
        return QStringLiteral("Sedang memeriksa pembaruan…");
    case AppUpdatePhase::UpToDate:
        return QStringLiteral("Brindo sudah menggunakan versi terbaru.");
    case AppUpdatePhase::Available:
        return QStringLiteral("Versi baru tersedia.");
    case AppUpdatePhase::Applying:
        return QStringLiteral("Pembaruan sedang diproses…");
    case AppUpdatePhase::Completed:
        return QStringLiteral("Store telah dibuka atau pembaruan siap diselesaikan.");
    case AppUpdatePhase::Dismissed:
        return QStringLiteral("Pembaruan akan diingatkan kembali nanti.");
    case AppUpdatePhase::Failed:
        return QStringLiteral("Pembaruan belum dapat diperiksa. Coba lagi saat online.");
    }
    return {};
}

void AppUpdatePage::render()
{
    const AppUpdatePhase phase = m_container.read(appUpdateControllerProvider)->state().phase;
    m_icon->setText(BdIcons::text(iconOfPhase(phase)));
    // The icon's number is kept as a dynamic property too, so the icon shown can be read back
    // without comparing glyphs.
    m_icon->setProperty("phaseIcon", int(iconOfPhase(phase)));
    m_phase->setText(phaseText(phase));
    // Only Checking puts the button in its loading state. In Applying the button looks ready, and
    // a press is left for the controller to refuse.
    m_check->setLoading(phase == AppUpdatePhase::Checking);
}
