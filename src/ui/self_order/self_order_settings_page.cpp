/*
 * Builds the page that turns the self-order module on or off and leads to the table list. The page
 * keeps no copy of the feature flags: render() reads the table flag and the self-order flag from
 * the container and sets the switch, its subtitle, its handler and the tables text from them. A
 * flip of the switch goes out to the flags object and comes back through the listeners set up in
 * the constructor, which call render() again.
 */
#include "ui/self_order/self_order_settings_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "application/settings/feature_flags.h"
#include "ui/common/settings_detail_layout.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr BdIcon kArrowForward = static_cast<BdIcon>(0xe5c8);

} // namespace

SelfOrderSettingsPage::SelfOrderSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("selfOrderSettingsPage"));
    m_switch = new BdSwitchTile(QStringLiteral("Aktifkan Self Order"));
    m_switch->setObjectName(QStringLiteral("selfOrderSwitch"));
    auto *module = new SettingsSectionCard(
        BdIcons::icon(BdIcon::QrCode), QStringLiteral("Pemesanan mandiri"),
        QStringLiteral("Pelanggan memindai QR meja, memilih menu, lalu pesanannya masuk untuk "
                       "ditinjau kasir."),
        m_switch);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_tablesState = new QLabel;
    m_tablesState->setObjectName(QStringLiteral("tablesState"));
    m_tablesState->setWordWrap(true);
    AppTheme::setTextRole(m_tablesState, AppTextRole::BodyMedium);
    column->addWidget(m_tablesState);
    m_tables = new BdButton(QStringLiteral("Buka Daftar Meja"), BdButtonVariant::Secondary);
    m_tables->setObjectName(QStringLiteral("openTables"));
    m_tables->setIcon(BdIcons::icon(kArrowForward));
    m_tables->setOnPressed(
        [this] { m_container.read(routerProvider)->push(QStringLiteral("/settingsTablesPage")); });
    column->addWidget(m_tables);
    auto *tables = new SettingsSectionCard(
        BdIcons::icon(BdIcon::TableRestaurant), QStringLiteral("Prasyarat meja"),
        QStringLiteral("Setiap QR terhubung ke meja dan cabang aktif agar pesanan masuk ke lokasi "
                       "yang benar."),
        content);
    auto *body = new SettingsDetailBody({module, tables});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);

    // Both flags are watched because the subtitle and the handler depend on the table flag and the
    // switch position on the self-order flag. The callback drops the value it gets and lets
    // render() read the pair again. The constructor has no render() call of its own, so the first
    // drawing also comes from here.
    for (const QLatin1StringView key : {FeatureKeys::Tables, FeatureKeys::SelfOrder})
        container.listen<bool>(
            featureEnabledProvider(QString(key)), this, [this](const bool &) { render(); }, true);
}

QWidget *SelfOrderSettingsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    AppShellOptions options;
    options.title = QStringLiteral("Self Order");
    options.body = new SelfOrderSettingsPage(context.container);
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}

// With tables off and self-order on, the switch still shows on, since it mirrors the stored flag,
// but the subtitle asks for the table module first and the switch has no handler.
void SelfOrderSettingsPage::render()
{
    const bool tables = m_container.read(featureEnabledProvider(QString(FeatureKeys::Tables)));
    m_switch->setValue(m_container.read(featureEnabledProvider(QString(FeatureKeys::SelfOrder))));
    if (tables) {
        m_switch->setSubtitle(QStringLiteral("Tampilkan QR Self Order dan antrean Pesanan Masuk."));
        m_switch->setOnChanged([this](bool on) {
            (void)m_container.read(featureFlagsProvider)
                ->setEnabled(QString(FeatureKeys::SelfOrder), on);
        });
    } else {
        m_switch->setSubtitle(QStringLiteral("Aktifkan fitur Meja terlebih dahulu."));
        // Setting an empty handler also drops the one installed while tables were on. The
        // self-order flag itself is not written, so the switch keeps its position through a change
        // of the table flag.
        m_switch->setOnChanged({});
    }
    m_tablesState->setText(tables
                               ? QStringLiteral("Fitur Meja sudah aktif. Kelola meja dan QR dari "
                                                "submenu Daftar Meja.")
                               : QStringLiteral("Fitur Meja belum aktif."));
}
