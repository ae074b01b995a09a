/*
 * Shows the settings hub in one of three forms: a workspace menu for cashiers, a summary on
 * tablets and a sectioned menu on phones. render() chooses the form and runs again when a watched
 * provider changes or the window crosses the tablet limit. Phone rows open a page through open(),
 * flip a feature through setModule() or show the theme picker. pushSettingsPage() turns a route
 * into a page: some are built here and pushed with a title bar, the rest go to the router.
 */
#include "ui/settings/settings_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "foundation/l10n/app_text.h"
#include "foundation/models/staff_role.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/cashier_workspace_menu.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "application/loyalty/loyalty_manager_provider.h"
#include "application/onboarding/main_navigation_tour_controller.h"
#include "application/settings/feature_flags.h"
#include "application/common/locale_controller.h"
#include "application/settings/theme_mode_controller.h"
#include "ui/settings/app_update_page.h"
#include "ui/settings/language_page.h"
#include "ui/settings/notification_settings_page.h"
#include "ui/settings/payment_methods_page.h"
#include "ui/settings/receipt_format_page.h"
#include "ui/settings/restaurant_settings_page.h"
#include "ui/settings/tablet_settings_summary.h"
#include "ui/settings/theme_settings_page.h"
#include "ui/settings/widgets/tap_switch.h"
#include "ui/units/units_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Both icons are cast from plain numbers, so the compiler does not check that BdIcon has named
// values for them.
constexpr BdIcon rulerIcon = static_cast<BdIcon>(0xe41c);
constexpr BdIcon compassIcon = static_cast<BdIcon>(0xe87a);

// The picker of the theme mode, over the hub.
class ThemePickerDialog final : public BdDialog
{
public:
    // A frame around content made by the caller. The choice is handled by the radio group's
    // callback in pickTheme(), not here.
    ThemePickerDialog(QWidget *context, QWidget *content)
        : BdDialog(context, QStringLiteral("Tampilan"))
    {
        setObjectName(QStringLiteral("themePickerDialog"));
        body()->addWidget(content);
    }
};

// The locale state may be empty, in which case the texts use "id".
QString languageOf(ProviderContainer &container)
{
    return container.read(localeControllerProvider)->state().value_or(QStringLiteral("id"));
}

} // namespace

SettingsPage::SettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ignores the value it is given: render() reads the providers itself, so one callback can
    // serve listeners of different types.
    const auto redraw = [this](const auto &) { render(); };
    m_container.listen<StaffRole>(effectiveRoleProvider, this, redraw);
    m_container.listen<bool>(loyaltyManagerProvider, this, redraw);
    m_container.listen<std::shared_ptr<FeatureFlagsNotifier>>(featureFlagsProvider, this, redraw);
    m_container.listen<std::shared_ptr<ThemeModeController>>(themeModeProvider, this, redraw);
    m_container.listen<std::shared_ptr<LocaleController>>(localeControllerProvider, this, redraw);
    // At this point a page without a parent is its own window, so the tablet check may see a size
    // that does not last. resizeEvent() corrects the form once the real size arrives.
    render();
}

// The role and the language are read once, when the shell is built. The titles do not follow later
// changes, unlike the page inside, which listens to both.
QWidget *SettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    ProviderContainer &container = context.container;
    const bool cashier = container.read(effectiveRoleProvider) == StaffRole::Kasir;
    const QString language = languageOf(container);
    AppShellOptions options;
    // Cashiers get a fixed title, others a translated one. The separate title view below carries
    // its own text whatever the role.
    options.title =
        cashier ? QStringLiteral("Pengaturan") : appText(language, QStringLiteral("Ringkasan"));
    auto *phoneTitle = new QLabel(appText(language, QStringLiteral("Pengaturan")));
    AppTheme::setTextRole(phoneTitle, AppTextRole::TitleLarge);
    options.titleView = phoneTitle;
    options.body = new SettingsPage(container);
    return new AppShell(container, context.location, context.pushed, std::move(options), parent);
}

QString SettingsPage::themeLabel(const QString &language, ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return appText(language, QStringLiteral("Terang"));
    case ThemeMode::Dark:
        return appText(language, QStringLiteral("Gelap"));
    // Leaves the switch for the shared return below, so a value outside the three named modes is
    // also labelled as following the system.
    case ThemeMode::System:
        break;
    }
    return appText(language, QStringLiteral("Ikuti sistem"));
}

void SettingsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compares with the form drawn last, so dragging a window rebuilds the page only when it
    // crosses the limit and not on each resize step.
    if (BreakpointX::isTablet(window()->size()) != m_tablet)
        render();
}

// Reads role, window size, language, flags and theme afresh, then replaces the body or, on a phone
// whose menu is already up, just its entries.
void SettingsPage::render()
{
    // Stored for the comparison in resizeEvent(), and so set for cashiers too, although their menu
    // does not depend on it.
    m_tablet = BreakpointX::isTablet(window()->size());
    const bool cashier = m_container.read(effectiveRoleProvider) == StaffRole::Kasir;
    // The phone menu takes new entries in place, so a switch flipped half way down the list
    // leaves the list where it was.
    const bool keepMenu = m_phoneMenu && !cashier && !m_tablet;
    // Going from tablet to phone, for example, m_phoneMenu is still false, so keepMenu is false
    // and the summary is removed. Phone to phone keeps the menu.
    if (m_body && !keepMenu) {
        // deleteLater() lets handlers of the old body that are still running finish first. Until
        // the deletion happens hide() keeps it from showing beside the new one.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
        // The menu is either the body itself or belongs to the cashier menu, so its pointer must
        // not outlive the body.
        m_menu = nullptr;
    }
    // Set to true again only at the end of the phone path. The early returns below leave it false,
    // so the next render() builds a new body. It must come after keepMenu has used the old value.
    m_phoneMenu = false;
    m_cashier = cashier;
    // Tested before the tablet case, so a cashier gets this menu at any window size.
    if (m_cashier) {
        auto *menu = new CashierWorkspaceMenu(m_container, true);
        m_menu = menu->menu();
        m_body = menu;
        layout()->addWidget(m_body);
        return;
    }
    if (m_tablet) {
        m_body = new TabletSettingsSummary(m_container);
        layout()->addWidget(m_body);
        return;
    }
    const QString language = languageOf(m_container);
    // Captures the language by reference, which works because the lambda is used only during this
    // call and not kept in any entry.
    const auto tr = [&language](const char *text) {
        return appText(language, QString::fromUtf8(text));
    };
    const FeatureFlags flags = m_container.read(featureFlagsProvider)->state();
    const ThemeMode theme = m_container.read(themeModeProvider)->state();

    // Makes a row that opens a route. The tap handler copies route and title, because it runs long
    // after this call has ended.
    const auto page = [this](const QIcon &icon, const QString &title, const QString &subtitle,
                             const QString &route) {
        BdMenuEntry entry;
        entry.icon = icon;
        entry.label = title;
        entry.subtitle = subtitle;
        entry.onTap = [this, route, title] { open({route, title}); };
        return entry;
    };
    // Makes a row for a feature that can be switched on and off. A row with a route opens its page
    // on tap and leaves the change to the switch at its end; without a route, the tap flips the
    // feature as well.
    const auto module = [&](BdIcon icon, const char *title, const char *hint, QLatin1StringView key,
                            const QString &route) {
        // A key missing from the map counts as off.
        const bool on = flags.value(QString(key), false);
        BdMenuEntry entry;
        entry.icon = BdIcons::icon(icon);
        entry.label = tr(title);
        // For the tables row with its feature off, this joins "Nonaktif" and "Pesanan per meja"
        // with a dot between them, each part translated on its own.
        entry.subtitle = tr(on ? "Aktif" : "Nonaktif") + QStringLiteral(" · ") + tr(hint);
        const QString keyText(key);
        if (route.isEmpty())
            entry.onTap = [this, keyText, on] { setModule(keyText, !on); };
        else
            entry.onTap = [this, route, label = entry.label] { open({route, label}); };
        // A factory, not a widget: each call makes a new switch. It holds the state from this
        // render, so for a feature that is on the switch asks for off. The flags listener then
        // redraws the menu, and the new entries carry the new state.
        entry.trailing = [this, keyText, on] {
            return new TapSwitch(on, [this, keyText, on] { setModule(keyText, !on); });
        };
        return entry;
    };

    BdMenuSection general{tr("Umum"), {}};
    // The loyalty row appears only when this provider reads true. The listener set in the
    // constructor adds or removes the row when that changes.
    if (m_container.read(loyaltyManagerProvider))
        general.entries << page(BdIcons::icon(BdIcon::Loyalty), QStringLiteral("Loyalty"),
                                tr("Program poin pelanggan"),
                                QStringLiteral("/settingsLoyaltyPage"));
    general.entries << page(BdIcons::icon(BdIcon::ReceiptLong), tr("Format Struk"),
                            tr("Header & footer struk"), QStringLiteral("/settingsReceiptPage"))
                    << page(BdIcons::icon(BdIcon::Payments), tr("Metode Pembayaran"),
                            tr("Aktif/nonaktif & akun penerima"),
                            QStringLiteral("/settingsPaymentMethodsPage"))
                    // Phones have no settings sidebar: the printer page is reached from here.
                    << page(BdIcons::icon(BdIcon::Print), tr("Printer"),
                            tr("Printer thermal Bluetooth"), QStringLiteral("/settingsPrinterPage"))
                    << page(BdIcons::icon(rulerIcon), QStringLiteral("Satuan"),
                            QStringLiteral("Master satuan produk & konversi stok"),
                            QStringLiteral("/settingsUnitsPage"))
                    << page(BdIcons::icon(BdIcon::Language), tr("Bahasa"), tr("Bahasa aplikasi"),
                            QStringLiteral("/settingsLanguagePage"))
                    << page(BdIcons::icon(BdIcon::Notifications), tr("Notifikasi"),
                            tr("Pesanan, akun & pengumuman"),
                            QStringLiteral("/settingsNotificationsPage"))
                    << page(BdIcons::icon(BdIcon::SystemUpdate), tr("Pembaruan Aplikasi"),
                            tr("Versi terbaru Brindo"), QStringLiteral("/settingsUpdatesPage"));
    // Built by hand because it opens a dialog over the hub and not a route. Its subtitle is the
    // current mode, which stays right because the theme provider triggers a redraw.
    BdMenuEntry themeEntry;
    themeEntry.icon = BdIcons::icon(BdIcon::Brightness);
    themeEntry.label = tr("Tampilan");
    themeEntry.subtitle = themeLabel(language, theme);
    themeEntry.onTap = [this] { pickTheme(); };
    general.entries << themeEntry;
    {
        BdMenuEntry tour;
        tour.icon = BdIcons::icon(compassIcon);
        tour.label = tr("Lihat Panduan Menu");
        tour.subtitle = tr("Kenali kembali fungsi menu utama");
        // Asks the tour controller for a replay and opens nothing itself.
        tour.onTap = [this] {
            m_container.read(mainNavigationTourControllerProvider)->requestReplay();
        };
        general.entries << tour;
    }
    // The first row is a plain page and has no switch. Tables has both a page and a switch, while
    // Self Order passes an empty route, so a tap on its row flips it.
    BdMenuSection restaurant{tr("Fitur Restoran"), {}};
    restaurant.entries << page(BdIcons::icon(BdIcon::RestaurantMenu), tr("Operasional Restoran"),
                               tr("Tipe order, PB1, service charge & printer dapur"),
                               QStringLiteral("/settingsRestaurantPage"))
                       << module(BdIcon::TableRestaurant, "Daftar Meja", "Pesanan per meja",
                                 FeatureKeys::Tables, QStringLiteral("/settingsTablesPage"))
                       << module(BdIcon::QrCode, "Self Order", "Pelanggan pesan sendiri lewat QR",
                                 FeatureKeys::SelfOrder, QString());
    // Its single row has a route, so a tap opens the jobs page even while the feature is off.
    BdMenuSection services{tr("Fitur Jasa"),
                           {module(BdIcon::AssignmentTurnedIn, "Daftar Pekerjaan",
                                   "Tahapan servis, laundry & sejenisnya", FeatureKeys::JobStatus,
                                   QStringLiteral("/settingsJobsPage"))}};
    // Without a route here, tapping the row and using its switch do the same thing.
    BdMenuSection production{
        QStringLiteral("Fitur Produksi"),
        {module(BdIcon::PrecisionManufacturing, "Produksi & Bahan Baku",
                "Resep BOM dan konversi stok", FeatureKeys::Production, QString())}};
    BdMenuSection advanced{
        tr("Fitur Lanjutan"),
        {module(BdIcon::AttachFile, "Lampiran Order", "Foto & berkas pada pesanan",
                FeatureKeys::OrderAttachment, QStringLiteral("/settingsAttachmentsPage"))}};

    // A kept menu is already in the layout, so only a new one is added.
    if (!keepMenu) {
        m_menu = new BdMenuView;
        m_menu->setAutoFillBackground(true);
        m_body = m_menu;
        layout()->addWidget(m_body);
    }
    // Lets the next render() reuse this menu as long as the role and the window size still call
    // for it.
    m_phoneMenu = true;
    m_menu->setSections({general, restaurant, services, production, advanced});
    // Set on each render and not just at creation, so a kept menu takes the new surface colour
    // after a theme change. The colour is painted because the menu fills its own background.
    QPalette surface = m_menu->palette();
    surface.setColor(QPalette::Window, QColor::fromRgba(AppTheme::current().colors.surface));
    m_menu->setPalette(surface);
}

void SettingsPage::open(const SettingsHubTarget &target)
{
    pushSettingsPage(m_container, this, target.route, target.title);
}

// Passes the wish on to the notifier and drops the result. No row is changed here: the redraw
// comes from the flags listener.
void SettingsPage::setModule(const QString &key, bool on)
{
    // The outcome shows through the module map; a refused or failed switch leaves it as it was.
    (void)m_container.read(featureFlagsProvider)->setEnabled(key, on);
}

// Opens the picker with the current mode selected. A choice is applied at once and closes the
// dialog, so there is no separate confirm step.
void SettingsPage::pickTheme()
{
    const QString language = languageOf(m_container);
    const ThemeMode current = m_container.read(themeModeProvider)->state();
    auto *group = new BdRadioGroup;
    // The modes travel as int inside the QVariant, and the handler casts them back. The value set
    // below must be an int as well to match one of the options.
    group->setOptions(
        {{QVariant::fromValue(int(ThemeMode::System)), themeLabel(language, ThemeMode::System), {}},
         {QVariant::fromValue(int(ThemeMode::Light)), themeLabel(language, ThemeMode::Light), {}},
         {QVariant::fromValue(int(ThemeMode::Dark)), themeLabel(language, ThemeMode::Dark), {}}});
    group->setValue(int(current));
    auto *dialog = new ThemePickerDialog(this, group);
    // The handler captures the container and a guarded dialog pointer instead of the page, so it
    // does not rely on this page while the mode changes.
    ProviderContainer &container = m_container;
    const QPointer<BdDialog> shown(dialog);
    group->setOnChanged([&container, shown](const QVariant &value) {
        try {
            container.read(themeModeProvider)->setMode(static_cast<ThemeMode>(value.toInt()));
        } catch (const std::exception &) {
            // The stored choice could not be written; the mode stays as it was.
        }
        // The pointer turns null if the dialog has been destroyed in the meantime, for instance as
        // a result of the mode change. The dialog also closes after a failed write.
        if (shown)
            shown->accept();
    });
    dialog->open();
}

// Opens a settings route over the given widget. A new page that should get the title bar needs a
// branch in the chain below; without one its route goes to the router.
void pushSettingsPage(ProviderContainer &container, QWidget *from, const QString &route,
                      const QString &title)
{
    // Stays null for a route that matches no branch, such as the printer or tables page, and that
    // is the sign to use the router.
    QWidget *body = nullptr;
    if (route == QLatin1String("/settingsUnitsPage"))
        body = new UnitsPage(container);
    else if (route == QLatin1String("/settingsLanguagePage"))
        body = new LanguagePage(container);
    else if (route == QLatin1String("/settingsThemePage"))
        body = new ThemeSettingsPage(container);
    else if (route == QLatin1String("/settingsNotificationsPage"))
        body = new NotificationSettingsPage(container);
    else if (route == QLatin1String("/settingsUpdatesPage"))
        body = new AppUpdatePage(container);
    else if (route == QLatin1String("/settingsReceiptPage"))
        body = new ReceiptFormatPage(container);
    else if (route == QLatin1String("/settingsRestaurantPage"))
        body = new RestaurantSettingsPage(container);
    else if (route == QLatin1String("/settingsPaymentMethodsPage"))
        body = new PaymentMethodsPage(container);
    if (!body) {
        // A page of its own feature: opened through its route, over this one.
        container.read(routerProvider)->push(route);
        return;
    }
    // Wraps the body with a bar on top, since the pages built here bring no title bar from this
    // function's caller. The wrapper paints its own background so the page below does not show
    // through.
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new PushedPageBar(title);
    // The cast gives null for other pages, so the add button appears on the payment methods page
    // alone. Its handler opens the form with no existing method.
    if (auto *methods = qobject_cast<PaymentMethodsPage *>(body)) {
        auto *add = new BdButton(QStringLiteral("+ Tambah"), BdButtonVariant::Text);
        add->setExpand(false);
        add->setOnPressed([methods] { methods->openForm(std::nullopt); });
        bar->addAction(add);
    }
    column->addWidget(bar);
    // The stretch factor gives the body all the height the bar leaves over.
    column->addWidget(body, 1);
    PushedPage::push(from, page);
}
