/*
 * Ties route paths to the functions that build their pages, and gives features a table of
 * factories for views that belong to other features. The first provider makes a registry, fills it
 * through registerAppPages() and returns it; the second does the same for the view table. Callers
 * go through these two objects, so the includes of the concrete pages gather here. A route factory
 * works from a context holding the container, the location and the pushed flag, while a view
 * factory gets the container and at most a few plain values.
 */
#include "ui/core/navigation/router/route_page_registry.h"

#include "ui/app/splash_page.h"
#include "ui/core/navigation/app_nav_shell.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/jobs/job_detail_page.h"
#include "ui/loyalty/loyalty_member_card.h"
#include "ui/loyalty/loyalty_members_page.h"
#include "ui/production/product_production_page.h"
#include "ui/transactions/transaction_detail_page.h"
#include "ui/account/account_page.h"
#include "ui/account/business_profile_page.h"
#include "ui/account/password_change_page.h"
#include "ui/account/profile_change_page.h"
#include "ui/backup/backup_page.h"
#include "ui/auth/login_page.h"
#include "ui/branches/pro_branch_page.h"
#include "ui/branches/pro_branch_price_page.h"
#include "ui/categories/categories_page.h"
#include "ui/checkout/order_completed_page.h"
#include "ui/checkout/payment_page.h"
#include "ui/transactions/saved_orders_page.h"
#include "ui/customers/customers_page.h"
#include "ui/dining_tables/dining_table_settings_page.h"
#include "ui/dining_tables/dining_tables_page.h"
#include "ui/finance/accounts_manage_page.h"
#include "ui/finance/finance_page.h"
#include "ui/help/help_center_page.h"
#include "ui/home/home_page.h"
#include "ui/onboarding/intro_language_page.h"
#include "ui/jobs/job_status_page.h"
#include "ui/jobs/jobs_page.h"
#include "ui/loyalty/loyalty_settings_page.h"
#include "ui/manage/manage_page.h"
#include "ui/operations/operations_page.h"
#include "ui/pos/pos_catalog_view.h"
#include "ui/pos/pos_page.h"
#include "ui/production/production_page.h"
#include "ui/pro/pro_upgrade_wizard_page.h"
#include "ui/products/products_page.h"
#include "ui/purchase/purchase_page.h"
#include "ui/reports/report_page.h"
#include "ui/self_order/self_order_inbox_page.h"
#include "ui/self_order/self_order_qr_sheet.h"
#include "ui/self_order/self_order_settings_page.h"
#include "ui/onboarding/onboarding_carousel_page.h"
#include "ui/settings/app_update_page.h"
#include "ui/settings/language_page.h"
#include "ui/settings/notification_settings_page.h"
#include "ui/attachments/order_attachment_page.h"
#include "ui/settings/payment_methods_page.h"
#include "ui/settings/printer_page.h"
#include "ui/settings/receipt_format_page.h"
#include "ui/settings/restaurant_settings_page.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/theme_settings_page.h"
#include "ui/settings/sync_status_page.h"
#include "ui/staff/pro_staff_page.h"
#include "ui/stock/stock_page.h"
#include "ui/suppliers/suppliers_page.h"
#include "ui/transactions/transactions_page.h"
#include "ui/units/units_page.h"

namespace {

// Fills the registry with one factory per route. Where a page or its header offers a function
// taking the context and the parent, that function is passed as it is; lambdas adapt the pages
// whose constructors want the context's parts one by one. A new page needs its include above and
// an entry here.
void registerAppPages(RoutePageRegistry &registry)
{
    // The splash needs nothing from the context, so its factory ignores it and passes on the
    // parent alone.
    registry.add(QStringLiteral("/"),
                 [](const RoutePageContext &, QWidget *parent) { return new SplashPage(parent); });
    // This page and the next two take only the container and the parent. The location and the
    // pushed flag are dropped, so they cannot react to how they were reached.
    registry.add(QStringLiteral("/introLanguage"), [](const RoutePageContext &c, QWidget *p) {
        return new IntroLanguagePage(c.container, p);
    });
    registry.add(QStringLiteral("/onboardingPage"), [](const RoutePageContext &c, QWidget *p) {
        return new OnboardingCarouselPage(c.container, p);
    });
    registry.add(QStringLiteral("/loginPage"), [](const RoutePageContext &c, QWidget *p) {
        return new LoginPage(c.container, p);
    });
    registry.add(QStringLiteral("/syncStatusPage"), syncStatusShellPage);
    // Where a page has a route constant, the path is taken from it, so the page and this table
    // cannot drift apart. Paths written out as literals have no such link: changing one here means
    // changing every place that navigates to it. The constant is converted at run time because
    // QStringLiteral accepts only a literal.
    registry.add(QString::fromLatin1(StockPage::route), stockShellPage);
    registry.add(QStringLiteral("/settingsUnitsPage"), unitsShellPage);
    registry.add(QStringLiteral("/categoriesPage"), categoriesRoutePage);
    registry.add(QStringLiteral("/suppliersPage"), suppliersShellPage);
    registry.add(QStringLiteral("/customersPage"), customersShellPage);
    registry.add(QString::fromLatin1(ProductsPage::route), productsShellPage);
    registry.add(QString::fromLatin1(PurchasePage::route), purchaseShellPage);
    // A static shellPage has the same parameters as the lambdas, a context and a parent, and can
    // therefore be registered without a wrapper.
    registry.add(QStringLiteral("/financePage"), FinancePage::shellPage);
    registry.add(QStringLiteral("/accountBackupPage"), BackupPage::shellPage);
    // The path and the class differ in name here: the migration path opens the upgrade wizard.
    // Search for the class as well as the path when tracing a link.
    registry.add(QStringLiteral("/accountMigrationPage"), ProUpgradeWizardPage::shellPage);
    registry.add(QStringLiteral("/accountPage"), AccountPage::shellPage);
    registry.add(QStringLiteral("/branchesPage"), ProBranchPage::shellPage);
    registry.add(QStringLiteral("/staffPage"), ProStaffPage::shellPage);
    registry.add(QStringLiteral("/branchPricesPage"), ProBranchPricePage::shellPage);
    registry.add(QStringLiteral("/accountBusinessProfilePage"), BusinessProfilePage::shellPage);
    // This shellPage builds the form with inShell set to true, so a saved profile leaves the page
    // open; made with false, the page would pop itself after saving.
    registry.add(QStringLiteral("/accountProfilePage"), ProfileChangePage::shellPage);
    registry.add(QStringLiteral("/accountPasswordPage"), PasswordChangePage::shellPage);
    registry.add(QStringLiteral("/settingsPage"), SettingsPage::shellPage);
    registry.add(QStringLiteral("/settingsLanguagePage"), LanguagePage::shellPage);
    registry.add(QStringLiteral("/settingsThemePage"), ThemeSettingsPage::shellPage);
    registry.add(QStringLiteral("/settingsNotificationsPage"), NotificationSettingsPage::shellPage);
    registry.add(QStringLiteral("/settingsUpdatesPage"), AppUpdatePage::shellPage);
    registry.add(QStringLiteral("/settingsReceiptPage"), ReceiptFormatPage::shellPage);
    registry.add(QStringLiteral("/settingsRestaurantPage"), RestaurantSettingsPage::shellPage);
    registry.add(QStringLiteral("/settingsPaymentMethodsPage"), PaymentMethodsPage::shellPage);
    registry.add(QStringLiteral("/settingsPrinterPage"), PrinterPage::shellPage);
    registry.add(QStringLiteral("/financeAccountsPage"), AccountsManagePage::shellPage);
    registry.add(QString::fromLatin1(OrderAttachmentPage::route), OrderAttachmentPage::shellPage);
    registry.add(QString::fromLatin1(ProductionPage::route), ProductionPage::shellPage);
    registry.add(QStringLiteral("/accountHelpPage"), HelpCenterPage::shellPage);
    registry.add(QStringLiteral("/reportPage"), ReportPage::shellPage);
    registry.add(QStringLiteral("/homePage"), HomePage::shellPage);
    // The shell is kept apart from the routes. Its factory gets no location, only the container,
    // the widget that holds the pages and the parent.
    registry.setShell([](ProviderContainer &container, QWidget *pageArea, QWidget *parent) {
        return new AppNavShell(container, pageArea, parent);
    });
    // The context has no field for an order id, so the page's own static function reads it out of
    // the location. The whole location is passed along too.
    registry.add(
        QString::fromLatin1(OrderCompletedPage::route), [](const RoutePageContext &c, QWidget *p) {
            return new OrderCompletedPage(c.container, OrderCompletedPage::orderIdOf(c.location),
                                          c.location, c.pushed, p);
        });
    // This route, the payment page and the saved orders page hand the location and the pushed flag
    // straight to the page's constructor, with no shellPage step between.
    registry.add(QString::fromLatin1(PosPage::route), [](const RoutePageContext &c, QWidget *p) {
        return new PosPage(c.container, c.location, c.pushed, p);
    });
    registry.add(QString::fromLatin1(PaymentPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     return new PaymentPage(c.container, c.location, c.pushed, p);
                 });
    // Goes through a named static function instead of a constructor, although the arguments are
    // the same as for the routes around it.
    registry.add(QString::fromLatin1(TransactionsPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     return TransactionsPage::inShell(c.container, c.location, c.pushed, p);
                 });
    registry.add(QString::fromLatin1(SavedOrdersPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     return new SavedOrdersPage(c.container, c.location, c.pushed, p);
                 });
    registry.add(QString::fromLatin1(OperationsPage::route), OperationsPage::shellPage);
    registry.add(QString::fromLatin1(ManagePage::route), ManagePage::shellPage);
    registry.add(QString::fromLatin1(JobsPage::route), JobsPage::shellPage);
    registry.add(QString::fromLatin1(JobStatusPage::route), JobStatusPage::shellPage);
    registry.add(QString::fromLatin1(DiningTablesPage::route), DiningTablesPage::shellPage);
    registry.add(QString::fromLatin1(DiningTableSettingsPage::route),
                 DiningTableSettingsPage::shellPage);
    registry.add(QString::fromLatin1(SelfOrderInboxPage::route), SelfOrderInboxPage::shellPage);
    registry.add(QString::fromLatin1(LoyaltySettingsPage::route), LoyaltySettingsPage::shellPage);
    registry.add(QString::fromLatin1(SelfOrderSettingsPage::route),
                 SelfOrderSettingsPage::shellPage);
}

} // namespace

// The registry is filled before it is returned, so a reader does not meet a half-filled one. The
// builder ignores its ProviderRef and so depends on no other provider. A const at namespace scope
// can be used from other source files only if it was declared extern beforehand, so the include
// that declares it has to stay.
const Provider<std::shared_ptr<RoutePageRegistry>>
    routePageRegistryProvider(QStringLiteral("routePageRegistryProvider"), [](ProviderRef &) {
        auto registry = std::make_shared<RoutePageRegistry>();
        registerAppPages(*registry);
        return registry;
    });

// Each assignment fills one member of the table. A member without an assignment here keeps its
// default, so a new one has to be set before the table is returned.
const Provider<std::shared_ptr<FeatureViews>>
    featureViewsProvider(QStringLiteral("featureViewsProvider"), [](ProviderRef &) {
        auto views = std::make_shared<FeatureViews>();
        // The caller's flag is turned round for the options: canEnrol true gives readOnly false,
        // and canEnrol false gives a read-only card.
        views->loyaltyMemberCard = [](ProviderContainer &container, const QString &customerId,
                                      bool canEnrol) -> QWidget * {
            LoyaltyMemberCardOptions options;
            options.customerId = customerId;
            options.readOnly = !canEnrol;
            return new LoyaltyMemberCard(container, options);
        };
        // This factory and the ones like it pass no parent, which leaves it to the caller to place
        // the new widget.
        views->loyaltyMembersPage = [](ProviderContainer &container) {
            return new LoyaltyMembersPage(container);
        };
        views->transactionDetailPage = [](ProviderContainer &container, const QString &orderId) {
            return new TransactionDetailPage(container, orderId);
        };
        // Takes an order id, as the transaction page above does; the job is looked up by its order
        // and not by an id of its own.
        views->jobDetailPage = [](ProviderContainer &container, const QString &orderId) {
            return new JobDetailPage(container, orderId);
        };
        views->productProductionPage = [](ProviderContainer &container, const QString &productId) {
            return new ProductProductionPage(container, productId);
        };
        views->categoryBar = [](ProviderContainer &container) {
            return new PosCategoryBar(container, false);
        };
        // Assigned without a wrapper, so the function's signature has to stay compatible with the
        // member's type.
        views->selfOrderQrSheet = showSelfOrderQrSheet;
        return views;
    });
