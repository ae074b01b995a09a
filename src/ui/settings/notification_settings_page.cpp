/*
 * Switches push notifications for this account and device, and tells the user where the desktop
 * keeps its own permission. The switch position is the preference controller's state, while m_busy
 * belongs to the page and marks a change under way. setEnabled() raises m_busy, hands the change
 * to the controller and lets the use-case callbacks lower it again; render() joins the two states,
 * drawing the position from one and allowing taps by the other.
 */
#include "ui/settings/notification_settings_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/common/settings_detail_layout.h"
#include "application/core/notifications/push_notification_providers.h"
#include "application/core/notifications/push_preference_controller.h"

#include <QVBoxLayout>

NotificationSettingsPage::NotificationSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("notificationSettingsPage"));
    m_switch = new BdSwitchTile(QStringLiteral("Aktifkan notifikasi"));
    m_switch->setObjectName(QStringLiteral("pushSwitch"));
    m_device =
        new BdButton(QStringLiteral("Buka Pengaturan Perangkat"), BdButtonVariant::Secondary);
    m_device->setObjectName(QStringLiteral("deviceSettingsButton"));
    m_device->setIcon(BdIcons::icon(BdIcon::Settings));
    // A Linux desktop has no settings page per application to open.
    m_device->setOnPressed([this] {
        BdSnackbar::info(this,
                         QStringLiteral("Atur izin notifikasi melalui pengaturan desktop Anda."));
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsDetailBody(
        {new SettingsSectionCard(BdIcons::icon(BdIcon::NotificationsActive),
                                 QStringLiteral("Push notification"),
                                 QStringLiteral("Dapatkan informasi penting seperti pesanan baru, "
                                                "status akun, dan pengumuman Brindo."),
                                 m_switch),
         new SettingsSectionCard(BdIcons::icon(BdIcon::Phone),
                                 QStringLiteral("Pengaturan perangkat"),
                                 QStringLiteral("Mode Fokus, penghemat baterai, atau izin sistem "
                                                "dapat membatasi notifikasi yang masuk."),
                                 m_device)}));
    m_container.listen<std::shared_ptr<PushPreferenceController>>(
        pushPreferenceProvider, this, [this](const auto &) { render(); });
    render();
}

QWidget *NotificationSettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Notifikasi");
    options.body = new NotificationSettingsPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// The position comes from the controller and not from the tap. If a change from off to on is
// refused and the state stays false, the next render() puts the switch back to off.
void NotificationSettingsPage::render()
{
    const bool on = m_container.read(pushPreferenceProvider)->state();
    m_switch->setValue(on);
    m_switch->setSubtitle(on ? QStringLiteral("Aktif untuk akun dan perangkat ini.")
                             : QStringLiteral("Notifikasi aplikasi sedang nonaktif."));
    // While a change runs the switch has an empty handler, so a second tap starts nothing.
    m_switch->setOnChanged(m_busy ? BdSwitchTile::Handler()
                                  : BdSwitchTile::Handler([this](bool next) { setEnabled(next); }));
}

void NotificationSettingsPage::setEnabled(bool enabled)
{
    // The switch loses its handler while busy, but this method is public and can be called
    // directly, so it needs its own test.
    if (m_busy)
        return;
    // Set before the request starts, so that the render() below takes the handler away at once and
    // does not wait for the first busy callback.
    m_busy = true;
    render();
    // One text serves two endings: a change that finishes with false, and one that fails and is
    // described by bdSays().
    const QString refused = QStringLiteral("Izin notifikasi belum diberikan. Anda dapat "
                                           "mengaktifkannya dari pengaturan perangkat.");
    bdRunUseCase(this, m_container.read(pushPreferenceProvider)->setEnabled(enabled),
                 BdOutcome<bool>{.busy =
                                     [this](bool busy) {
                                         // This is the only place that can clear m_busy after a
                                         // change. The render() that follows gives the switch its
                                         // handler back and shows the state the controller ended
                                         // with.
                                         m_busy = busy;
                                         render();
                                     },
                                 .done =
                                     [this, refused](bool tookEffect) {
                                         // A refusal is a normal result here and not an exception,
                                         // so it has to be told apart by the value.
                                         if (!tookEffect)
                                             BdSnackbar::error(this, refused);
                                     },
                                 .describe = bdSays(refused)});
}
