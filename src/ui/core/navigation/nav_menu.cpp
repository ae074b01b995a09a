/*
 * Holds the constant menu tables and cuts them down to what a role may see. The full menu and the
 * primary destinations are written out by hand; the phone row and the map of module switches are
 * derived from them, so an edit to a table carries through. Each table is a function-local static,
 * built on first call and handed out by const reference, and the role filters return fresh lists.
 * The location lookups at the end read the same tables with no role test.
 */
#include "ui/core/navigation/nav_menu.h"

#include "ui/core/navigation/router/app_routes.h"

namespace {

// Path, route name and switch key are read as Latin-1, labels as UTF-8. The defaulted texts become
// empty strings, and an empty featureKey is what the filters below take as "no switch".
NavItem item(const char *path, const char *routeName, BdIcon icon, const char *label,
             const char *shortLabel = "", const char *featureKey = "")
{
    return {
        QString::fromLatin1(path), QString::fromLatin1(routeName), icon,
        QString::fromUtf8(label),  QString::fromUtf8(shortLabel),  QString::fromLatin1(featureKey)};
}

PrimaryNavItem primary(const char *path, const char *routeName, BdIcon icon, const char *label,
                       QStringList children = {})
{
    return {QString::fromLatin1(path), QString::fromLatin1(routeName), icon,
            QString::fromUtf8(label), std::move(children)};
}

} // namespace

// Arguments are not stripped: "/productPage" matches "Kelola" through its child paths, but
// "/productPage?id=1" matches nothing. Pass the bare path.
bool PrimaryNavItem::matches(const QString &location) const
{
    return location == path || childPaths.contains(location);
}

const QList<NavGroup> &navMenuGroups()
{
    static const QList<NavGroup> groups{
        {QString(), {item("/homePage", "HomePage", BdIcon::Home, "Beranda")}},
        {QStringLiteral("Penjualan"),
         {
             item("/pOSPage", "POSPage", BdIcon::PointOfSale, "Kasir (POS)", "Kasir"),
             item("/diningTablesPage", "DiningTablesPage", BdIcon::TableRestaurant, "Daftar Meja",
                  "Meja", "feature_tables_enabled"),
             item("/selfOrderInboxPage", "SelfOrderInboxPage", BdIcon::MarkUnreadChat,
                  "Pesanan Masuk", "Masuk", "feature_self_order_enabled"),
             item("/transactionsPage", "TransactionsPage", BdIcon::ReceiptLong, "Riwayat Order",
                  "Riwayat"),
             item("/jobsPage", "JobsPage", BdIcon::AssignmentTurnedIn, "Daftar Pekerjaan",
                  "Pekerjaan", "feature_job_status_enabled"),
             item("/customersPage", "CustomersPage", BdIcon::People, "Pelanggan"),
         }},
        {QStringLiteral("Inventori"),
         {
             item("/productPage", "ProductPage", BdIcon::Inventory, "Produk"),
             item("/stockPage", "StockPage", BdIcon::Warehouse, "Stok"),
             item("/productionPage", "ProductionPage", BdIcon::PrecisionManufacturing, "Produksi",
                  "", "feature_production_enabled"),
         }},
        {QStringLiteral("Pembelian"),
         {
             item("/purchasePage", "PurchasePage", BdIcon::LocalShipping, "Pembelian"),
             item("/suppliersPage", "SuppliersPage", BdIcon::Storefront, "Supplier"),
         }},
        {QStringLiteral("Transaksi"),
         {
             item("/financePage", "FinancePage", BdIcon::AccountBalanceWallet, "Keuangan"),
             item("/reportPage", "ReportPage", BdIcon::BarChart, "Laporan"),
         }},
        {QStringLiteral("Opsi"),
         {item("/settingsPage", "SettingsPage", BdIcon::Settings, "Pengaturan")}},
    };
    return groups;
}

const QList<PrimaryNavItem> &primaryNavItems()
{
    // The order matters, since mobileNavItems() takes entries by position. "Akun" has to stay
    // eighth and last: an entry inserted before "Pengaturan" would push "Pengaturan" out of the
    // phone row.
    static const QList<PrimaryNavItem> items{
        primary("/homePage", "HomePage", BdIcon::Home, "Beranda"),
        primary("/pOSPage", "POSPage", BdIcon::PointOfSale, "Kasir"),
        primary("/operationsPage", "OperationsPage", BdIcon::Hub, "Operasional",
                {"/selfOrderInboxPage", "/diningTablesPage", "/jobsPage", "/savedOrdersPage"}),
        primary("/transactionsPage", "TransactionsPage", BdIcon::ReceiptLong, "Riwayat"),
        primary("/managePage", "ManagePage", BdIcon::Work, "Kelola",
                {"/customersPage", "/productPage", "/categoriesPage", "/stockPage", "/purchasePage",
                 "/suppliersPage", "/financePage", "/financeAccountsPage", "/branchPricesPage",
                 "/branchesPage", "/staffPage"}),
        primary("/reportPage", "ReportPage", BdIcon::BarChart, "Laporan"),
        primary("/settingsPage", "SettingsPage", BdIcon::Settings, "Pengaturan",
                {"/settingsLoyaltyPage", "/settingsReceiptPage", "/settingsPaymentMethodsPage",
                 "/settingsUnitsPage", "/settingsPrinterPage", "/settingsLanguagePage",
                 "/settingsNotificationsPage", "/settingsUpdatesPage", "/settingsThemePage",
                 "/settingsRestaurantPage", "/settingsTablesPage", "/settingsSelfOrderPage",
                 "/settingsJobsPage", "/settingsAttachmentsPage"}),
        primary("/accountPage", "AccountPage", BdIcon::AccountCircle, "Akun",
                {"/accountBusinessProfilePage", "/accountProfilePage", "/accountPasswordPage",
                 "/accountBackupPage", "/accountMigrationPage", "/accountHelpPage"}),
    };
    return items;
}

const QList<PrimaryNavItem> &mobileNavItems()
{
    // Indexes 0 to 6 of the eight entries, "Beranda" to "Pengaturan". Adjust the 7 when the
    // primary table gains or loses a phone destination.
    static const QList<PrimaryNavItem> items = primaryNavItems().mid(0, 7);
    return items;
}

const QMap<QString, QString> &kFeatureRouteKeys()
{
    // Runs once and collects keys only, not whether a switch is on, so the map stays valid when
    // switches change. One entry is "/productionPage" with "feature_production_enabled". QMap
    // sorts by key, so iteration goes by path.
    static const QMap<QString, QString> keys = [] {
        QMap<QString, QString> map;
        for (const NavGroup &group : navMenuGroups()) {
            for (const NavItem &entry : group.items) {
                if (!entry.featureKey.isEmpty())
                    map.insert(entry.path, entry.featureKey);
            }
        }
        return map;
    }();
    return keys;
}

// Walks the constant table and copies over what passes, keeping the order of groups and pages.
// `enabled` is called during this call only and is not stored, so it may capture references to the
// caller's locals.
QList<NavGroup> visibleNavGroups(StaffRole role,
                                 const std::function<bool(const QString &)> &enabled)
{
    QList<NavGroup> visible;
    for (const NavGroup &group : navMenuGroups()) {
        NavGroup kept{group.title, {}};
        for (const NavItem &entry : group.items) {
            // The role is tested first and the empty key second, so `enabled` is asked just for
            // module pages the role may open. A caller that watches the switches therefore depends
            // on no others.
            if (roleAllows(role, entry.path)
                && (entry.featureKey.isEmpty() || enabled(entry.featureKey)))
                kept.items.append(entry);
        }
        // Without this test a role allowed neither "/purchasePage" nor "/suppliersPage" would
        // still see the bare heading "Pembelian".
        if (!kept.items.isEmpty())
            visible.append(kept);
    }
    return visible;
}

namespace {

// Tests the hub's own path only. A kept entry carries its full childPaths, including pages the
// role may not open, so childPaths must not be taken as a list of permitted pages.
QList<PrimaryNavItem> allowed(const QList<PrimaryNavItem> &items, StaffRole role)
{
    QList<PrimaryNavItem> kept;
    for (const PrimaryNavItem &entry : items) {
        if (roleAllows(role, entry.path))
            kept.append(entry);
    }
    return kept;
}

} // namespace

QList<PrimaryNavItem> visiblePrimaryNavItems(StaffRole role)
{
    QList<PrimaryNavItem> kept = allowed(primaryNavItems(), role);
    // Taken out after the role filter because roleAllows() would let it through. The phone list
    // needs no such step, as its table has no "/accountPage".
    if (role == StaffRole::Kasir)
        kept.removeIf([](const PrimaryNavItem &entry) {
            return entry.path == QLatin1String("/accountPage");
        });
    return kept;
}

QList<PrimaryNavItem> visibleMobileNavItems(StaffRole role)
{
    return allowed(mobileNavItems(), role);
}

bool isMobilePrimaryLocation(const QString &location)
{
    // "/stockPage" gives true through the child paths of "Kelola". "/pOSPage" gives false by the
    // exception, and "/accountPage" gives false because it is not in the phone table.
    for (const PrimaryNavItem &entry : mobileNavItems()) {
        if (entry.path != QLatin1String("/pOSPage") && entry.matches(location))
            return true;
    }
    return false;
}

// For "/stockPage" the first round finds it among the children of "/managePage" and returns that
// hub. "/jobsPage" yields nothing, because its hub "/operationsPage" is not one of the two tried
// here.
std::optional<QString> mobileParentRouteForLocation(const QString &location)
{
    for (const char *hub : {"/managePage", "/settingsPage"}) {
        const QString path = QString::fromLatin1(hub);
        // A hub is itself a top destination, so it has no parent to go back to.
        if (location == path)
            return std::nullopt;
        for (const PrimaryNavItem &entry : primaryNavItems()) {
            if (entry.path == path && entry.childPaths.contains(location))
                return path;
        }
    }
    return std::nullopt;
}
