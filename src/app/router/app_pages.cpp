/*
 * Fills a route registry with pairs of a path and a factory, plus one factory for the navigation
 * shell. No page is built here: a factory runs when the registry calls it, and takes what it needs
 * from the route context, such as the container, the location and the pushed flag, along with the
 * parent widget. Some routes use a lambda that calls a constructor, others pass a ready function
 * that accepts the context and parent itself. The lambdas capture nothing, so they hold no state
 * between calls and do not depend on the lifetime of this function's locals.
 */
#include "app/router/route_page_registry.h"

#include "app/splash_page.h"
#include "core/navigation/app_nav_shell.h"
#include "features/backup/presentation/backup_page.h"
#include "features/auth/presentation/login_page.h"
#include "features/categories/presentation/categories_page.h"
#include "features/checkout/presentation/order_completed_page.h"
#include "features/checkout/presentation/payment_page.h"
#include "features/checkout/presentation/saved_orders_page.h"
#include "features/customers/presentation/customers_page.h"
#include "features/dining_tables/presentation/dining_table_settings_page.h"
#include "features/dining_tables/presentation/dining_tables_page.h"
#include "features/finance/presentation/accounts_manage_page.h"
#include "features/finance/presentation/finance_page.h"
#include "features/onboarding/presentation/intro_language_page.h"
#include "features/pos/presentation/pos_page.h"
#include "features/self_order/presentation/self_order_inbox_page.h"
#include "features/self_order/presentation/self_order_settings_page.h"
#include "features/onboarding/presentation/onboarding_carousel_page.h"
#include "features/settings/presentation/sync_status_page.h"
#include "features/stock/presentation/stock_page.h"
#include "features/suppliers/presentation/suppliers_page.h"
#include "features/transactions/presentation/transactions_page.h"
#include "features/units/presentation/units_page.h"

void registerAppPages(RoutePageRegistry &registry)
{
    // The splash ignores the context, since it needs no container; BrindoBootstrap shows the same
    // page while the preferences load, before a container exists.
    registry.add(QStringLiteral("/"),
                 [](const RoutePageContext &, QWidget *parent) { return new SplashPage(parent); });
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
    // The path comes from the page's own constant, so changing it there moves the registration
    // too. It is a narrow string, hence the conversion, where the literal paths use
    // QStringLiteral.
    registry.add(QString::fromLatin1(StockPage::route), stockShellPage);
    registry.add(QStringLiteral("/settingsUnitsPage"), unitsShellPage);
    registry.add(QStringLiteral("/categoriesPage"), categoriesRoutePage);
    registry.add(QStringLiteral("/suppliersPage"), suppliersShellPage);
    registry.add(QStringLiteral("/customersPage"), customersShellPage);
    registry.add(QStringLiteral("/financePage"), FinancePage::shellPage);
    registry.add(QStringLiteral("/accountBackupPage"), BackupPage::shellPage);
    registry.add(QStringLiteral("/financeAccountsPage"), AccountsManagePage::shellPage);
    // The shell is set without a path and its factory gets no route context: it receives the page
    // area as an existing widget and hands it to AppNavShell.
    registry.setShell([](ProviderContainer &container, QWidget *pageArea, QWidget *parent) {
        return new AppNavShell(container, pageArea, parent);
    });
    registry.add(
        QString::fromLatin1(OrderCompletedPage::route), [](const RoutePageContext &c, QWidget *p) {
            // The order id is derived from the location by the page's static helper, so the route
            // itself must carry it; the full location is passed along as well.
            return new OrderCompletedPage(c.container, OrderCompletedPage::orderIdOf(c.location),
                                          c.location, c.pushed, p);
        });
    registry.add(QString::fromLatin1(PosPage::route), [](const RoutePageContext &c, QWidget *p) {
        return new PosPage(c.container, c.location, c.pushed, p);
    });
    registry.add(QString::fromLatin1(PaymentPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     return new PaymentPage(c.container, c.location, c.pushed, p);
                 });
    registry.add(QString::fromLatin1(TransactionsPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     // inShell takes the context's fields one by one, so it needs this lambda,
                     // while the shellPage functions below are registered directly.
                     return TransactionsPage::inShell(c.container, c.location, c.pushed, p);
                 });
    registry.add(QString::fromLatin1(SavedOrdersPage::route),
                 [](const RoutePageContext &c, QWidget *p) {
                     return new SavedOrdersPage(c.container, c.location, c.pushed, p);
                 });
    registry.add(QString::fromLatin1(DiningTablesPage::route), DiningTablesPage::shellPage);
    registry.add(QString::fromLatin1(DiningTableSettingsPage::route),
                 DiningTableSettingsPage::shellPage);
    registry.add(QString::fromLatin1(SelfOrderInboxPage::route), SelfOrderInboxPage::shellPage);
    registry.add(QString::fromLatin1(SelfOrderSettingsPage::route),
                 SelfOrderSettingsPage::shellPage);
    // The pages of the other routes register here as they are built; until then a shell route
    // shows its title in the page scaffold.
}
