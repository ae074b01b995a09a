/*
 * Answers which workspace a location belongs to and which sidebar sections that workspace shows,
 * as plain values without widgets. tabletWorkspaceForLocation picks the workspace from fixed route
 * lists, and tabletSidebarSections then builds its sections from the role, mode, feature flags and
 * counters in SidebarInputs. The order of sections and entries built here is the order on screen.
 * Nothing is kept between calls but constant tables. The same routes are written out in several
 * places here, so a renamed or added page has to be changed in each of them.
 */
#include "ui/core/navigation/tablet_workspace.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "application/settings/feature_flags.h"

#include <QStringList>

namespace {

// The label is decoded as UTF-8 but the route as Latin-1, so a route has to stay within Latin-1 to
// compare equal to the location. A badge of 0 stands for a tile without a count.
SidebarEntry entry(BdIcon icon, const char *label, const char *route, int badge = 0)
{
    return {icon, QString::fromUtf8(label), QString::fromLatin1(route), badge};
}

// The empty label is what marks this section as untitled. The operations workspace appends its
// other tiles to this same section instead of starting a new one.
SidebarSection overview(const char *route)
{
    return {QString(), {entry(BdIcon::Dashboard, "Ringkasan", route)}};
}

// An unset featureEnabled counts as every feature being off; calling an empty std::function would
// throw std::bad_function_call.
bool on(const SidebarInputs &inputs, QLatin1StringView key)
{
    return inputs.featureEnabled && inputs.featureEnabled(QString(key));
}

// Both cashier lists have the same shape: the overview tile, then one titled section filled from
// cashierMenuEntries, so a change to that list reaches the sidebar too.
QList<SidebarSection> cashierSections(bool settings)
{
    return {overview(settings ? "/settingsPage" : "/managePage"),
            {settings ? QStringLiteral("Umum") : QStringLiteral("Kelola usaha"),
             cashierMenuEntries(settings)}};
}

} // namespace

// The comparison is exact and case-sensitive: "/stockPage" is found in the manage list, while
// "/stockPage?id=1" gives nullopt. No route is in two lists, so the order of the checks doesn't
// matter. The role plays no part, so a cashier at "/stockPage" is still in the manage workspace,
// where the short sidebar has no tile for that page.
std::optional<TabletWorkspace> tabletWorkspaceForLocation(const QString &location)
{
    static const QStringList operations{"/operationsPage", "/selfOrderInboxPage",
                                        "/diningTablesPage", "/jobsPage", "/savedOrdersPage"};
    static const QStringList manage{
        "/managePage",  "/customersPage",       "/productPage",      "/categoriesPage",
        "/stockPage",   "/productionPage",      "/purchasePage",     "/suppliersPage",
        "/financePage", "/financeAccountsPage", "/branchPricesPage", "/branchesPage",
        "/staffPage"};
    static const QStringList settings{"/settingsPage",
                                      "/settingsLoyaltyPage",
                                      "/settingsReceiptPage",
                                      "/settingsPaymentMethodsPage",
                                      "/settingsPrinterPage",
                                      "/settingsLanguagePage",
                                      "/settingsNotificationsPage",
                                      "/settingsUpdatesPage",
                                      "/settingsThemePage",
                                      "/settingsRestaurantPage",
                                      "/settingsTablesPage",
                                      "/settingsSelfOrderPage",
                                      "/settingsJobsPage",
                                      "/settingsAttachmentsPage"};
    static const QStringList account{"/accountPage",        "/accountBusinessProfilePage",
                                     "/accountProfilePage", "/accountPasswordPage",
                                     "/accountBackupPage",  "/accountMigrationPage",
                                     "/accountHelpPage"};
    if (operations.contains(location))
        return TabletWorkspace::Operations;
    if (manage.contains(location))
        return TabletWorkspace::Manage;
    if (settings.contains(location))
        return TabletWorkspace::Settings;
    if (account.contains(location))
        return TabletWorkspace::Account;
    return std::nullopt;
}

QString tabletWorkspaceName(TabletWorkspace workspace)
{
    switch (workspace) {
    case TabletWorkspace::Operations:
        return QStringLiteral("Operasional");
    case TabletWorkspace::Manage:
        return QStringLiteral("Kelola");
    case TabletWorkspace::Settings:
        return QStringLiteral("Pengaturan");
    case TabletWorkspace::Account:
        return QStringLiteral("Akun");
    }
    // Reached only with a value outside the enum, as each enumerator returns above.
    return {};
}

// Each root is also in its own workspace's list in tabletWorkspaceForLocation, so looking up a
// root leads back to the same workspace. It equals the route of that workspace's overview tile as
// well.
QString tabletWorkspaceRoot(TabletWorkspace workspace)
{
    switch (workspace) {
    case TabletWorkspace::Operations:
        return QStringLiteral("/operationsPage");
    case TabletWorkspace::Manage:
        return QStringLiteral("/managePage");
    case TabletWorkspace::Settings:
        return QStringLiteral("/settingsPage");
    case TabletWorkspace::Account:
        return QStringLiteral("/accountPage");
    }
    return {};
}

// Only the width counts, not the orientation or the height: 1024x500 gives 232, while 1000x1400
// gives 208.
int tabletContextSidebarWidth(QSize window)
{
    return BreakpointX::isExpanded(window) ? 232 : 208;
}

// These lists depend on neither the feature flags nor the app mode. Each route here has a row in
// cashierMenuSubtitle; an entry added without one gets an empty subtitle.
QList<SidebarEntry> cashierMenuEntries(bool settings)
{
    if (settings)
        return {entry(BdIcon::Print, "Printer", "/settingsPrinterPage"),
                entry(BdIcon::Notifications, "Notifikasi", "/settingsNotificationsPage"),
                entry(BdIcon::SystemUpdate, "Pembaruan", "/settingsUpdatesPage"),
                entry(BdIcon::Brightness, "Tampilan", "/settingsThemePage")};
    return {entry(BdIcon::People, "Pelanggan", "/customersPage"),
            entry(BdIcon::Inventory, "Produk", "/productPage"),
            entry(BdIcon::Category, "Kategori", "/categoriesPage")};
}

QString cashierMenuSubtitle(const QString &route)
{
    static const QList<std::pair<const char *, const char *>> subtitles{
        {"/customersPage", "Data pelanggan dan loyalitas"},
        {"/productPage", "Katalog produk dan harga"},
        {"/categoriesPage", "Kelompok dan susunan produk"},
        {"/settingsPrinterPage", "Printer thermal Bluetooth"},
        {"/settingsNotificationsPage", "Pesanan, akun & pengumuman"},
        {"/settingsUpdatesPage", "Versi terbaru Brindo"},
        {"/settingsThemePage", "Tema tampilan aplikasi"},
    };
    for (const auto &[path, subtitle] : subtitles) {
        if (route == QLatin1String(path))
            return QString::fromUtf8(subtitle);
    }
    return {};
}

// Builds the sections anew on each call from its arguments alone, so equal inputs, with the same
// answers from featureEnabled, give equal sections.
QList<SidebarSection> tabletSidebarSections(TabletWorkspace workspace, const SidebarInputs &inputs)
{
    const bool pro = inputs.mode == AppMode::Pro;
    switch (workspace) {
    case TabletWorkspace::Operations: {
        const OperationsCounters &c = inputs.counters;
        // Operations has one untitled section. With its three features off it still holds two
        // tiles, the overview and "Order Pending", which depends on no flag.
        SidebarSection list = overview("/operationsPage");
        if (on(inputs, FeatureKeys::SelfOrder))
            list.entries.append(entry(BdIcon::MarkUnreadChat, "Pesanan Masuk",
                                      "/selfOrderInboxPage", c.incomingSelfOrders));
        if (on(inputs, FeatureKeys::Tables))
            list.entries.append(
                entry(BdIcon::TableRestaurant, "Meja", "/diningTablesPage", c.occupiedTables));
        if (on(inputs, FeatureKeys::JobStatus))
            list.entries.append(
                entry(BdIcon::AssignmentTurnedIn, "Pekerjaan", "/jobsPage", c.activeJobs));
        list.entries.append(
            entry(BdIcon::BookmarkBorder, "Order Pending", "/savedOrdersPage", c.pendingOrders));
        return {list};
    }
    case TabletWorkspace::Manage: {
        // Returning here keeps the feature and mode checks below from adding tiles for a cashier.
        // Any role other than Kasir gets the full list.
        if (inputs.role == StaffRole::Kasir)
            return cashierSections(false);
        SidebarSection business{QStringLiteral("Kelola usaha"),
                                {entry(BdIcon::People, "Pelanggan", "/customersPage"),
                                 entry(BdIcon::Inventory, "Produk", "/productPage"),
                                 entry(BdIcon::Category, "Kategori", "/categoriesPage"),
                                 entry(BdIcon::Warehouse, "Stok", "/stockPage")}};
        // The optional tiles have to be appended before the sections list is built below, as that
        // list takes a copy of business and would miss later additions.
        if (on(inputs, FeatureKeys::Production))
            business.entries.append(entry(BdIcon::Factory, "Produksi", "/productionPage"));
        if (pro)
            business.entries.append(entry(BdIcon::Sell, "Harga Cabang", "/branchPricesPage"));
        QList<SidebarSection> sections{
            overview("/managePage"),
            business,
            {QStringLiteral("Pembelian"),
             {entry(BdIcon::LocalShipping, "Pembelian", "/purchasePage"),
              entry(BdIcon::Store, "Supplier", "/suppliersPage")}},
            {QStringLiteral("Keuangan"),
             {entry(BdIcon::AccountBalanceWallet, "Transaksi", "/financePage"),
              entry(BdIcon::AccountBalance, "Akun Kas & Bank", "/financeAccountsPage")}}};
        // In Pro mode this makes a fifth section, at the end; in the other case there are four.
        if (pro)
            sections.append({QStringLiteral("Administrasi Pro"),
                             {entry(BdIcon::AccountTree, "Cabang", "/branchesPage"),
                              entry(BdIcon::Badge, "Staf", "/staffPage")}});
        return sections;
    }
    case TabletWorkspace::Settings: {
        if (inputs.role == StaffRole::Kasir)
            return cashierSections(true);
        // The section starts empty so that the loyalty tile, when shown, comes before the fixed
        // ones.
        SidebarSection general{QStringLiteral("Umum"), {}};
        if (inputs.loyaltyManager)
            general.entries.append(entry(BdIcon::Loyalty, "Loyalty", "/settingsLoyaltyPage"));
        general.entries << entry(BdIcon::ReceiptLong, "Format Struk", "/settingsReceiptPage")
                        << entry(BdIcon::Payments, "Metode Bayar", "/settingsPaymentMethodsPage")
                        << entry(BdIcon::Print, "Printer", "/settingsPrinterPage")
                        << entry(BdIcon::Language, "Bahasa", "/settingsLanguagePage")
                        << entry(BdIcon::Notifications, "Notifikasi", "/settingsNotificationsPage")
                        << entry(BdIcon::SystemUpdate, "Pembaruan", "/settingsUpdatesPage")
                        << entry(BdIcon::Brightness, "Tampilan", "/settingsThemePage");
        // The tiles of the three feature sections are listed whether or not those features are on,
        // unlike the ones in the operations workspace.
        return {overview("/settingsPage"),
                general,
                {QStringLiteral("Fitur restoran"),
                 {entry(BdIcon::RestaurantMenu, "Operasional Resto", "/settingsRestaurantPage"),
                  entry(BdIcon::TableRestaurant, "Daftar Meja", "/settingsTablesPage"),
                  entry(BdIcon::QrCode, "Self Order", "/settingsSelfOrderPage")}},
                {QStringLiteral("Fitur jasa"),
                 {entry(BdIcon::AssignmentTurnedIn, "Daftar Pekerjaan", "/settingsJobsPage")}},
                {QStringLiteral("Fitur lanjutan"),
                 {entry(BdIcon::AttachFile, "Lampiran Order", "/settingsAttachmentsPage")}}};
    }
    // A cashier has no separate list here; the tiles depend on being the owner. The owner in Pro
    // mode sees all of them, the owner in Lite mode all but "Migrasi Cloud", and any other role
    // the overview, "Profil Pengguna", "Kata Sandi" and "Bantuan".
    case TabletWorkspace::Account: {
        const bool owner = inputs.role == StaffRole::Owner;
        SidebarSection security{QStringLiteral("Akun & keamanan"), {}};
        if (owner)
            security.entries.append(
                entry(BdIcon::Storefront, "Profil Bisnis", "/accountBusinessProfilePage"));
        security.entries << entry(BdIcon::Person, "Profil Pengguna", "/accountProfilePage")
                         << entry(BdIcon::Lock, "Kata Sandi", "/accountPasswordPage");
        SidebarSection data{QStringLiteral("Data & dukungan"), {}};
        if (owner)
            data.entries.append(entry(BdIcon::Backup, "Backup Data", "/accountBackupPage"));
        if (owner && pro)
            data.entries.append(
                entry(BdIcon::CloudUpload, "Migrasi Cloud", "/accountMigrationPage"));
        // Added for every role, so the section's label never stands without a tile below it.
        data.entries.append(entry(BdIcon::Help, "Bantuan", "/accountHelpPage"));
        return {overview("/accountPage"), security, data};
    }
    }
    return {};
}
