// Renders the account area, the settings hub and the settings pages through the router at phone
// and desktop size to PNG files for review by eye.
// Usage: brindo_settings_gallery [output folder]   (run under xvfb-run)

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/app_router_view.h"
#include "application/core/app/app_providers.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/json.h"
#include "ui/account/account_page.h"
#include "ui/auth/sign_out_flow.h"
#include "application/core/database/database_providers.h"
#include "application/settings/settings_providers.h"
#include "data/local/app_database.h"
#include "data/local/database_connection.h"
#include "foundation/utils/run_async.h"
#include "ui/settings/payment_method_form_page.h"
#include "ui/settings/payment_methods_page.h"
#include "ui/settings/settings_page.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "support/fake_http_transport.h"
#include "support/signed_in_fixture.h"
#include "ui/gallery/gallery_support.h"

#include <QApplication>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using Gallery::settle;

// Describes one picture of a settings or account route: where to go, in which mode and theme, and
// which extra steps to take before the grab. The flags default to off, so a plain page needs only
// a name and a route. shoot reads them in a fixed order after the route has settled, and main
// renders each entry at both phone and desktop size.
struct Shot
{
    const char *name;
    const char *route;
    AppMode mode = AppMode::Lite;
    bool signingOut = false;
    bool pushProfile = false;
    // Each shoot applies the light or the dark theme itself, so a dark entry does not colour the
    // ones after it.
    bool dark = false;
    // A custom payment method with a long name, and with sheet its form's account picker open.
    bool customMethod = false;
    bool sheet = false;
    // The phone hub scrolled to its end, then its "Self Order" module switched off.
    bool switched = false;
};

// Prepares the providers first, then the view, then the route, and only then plays the steps the
// shot asks for. Returns false when the sign-out or sheet step finds no page to work on, or when
// saving fails; the profile and switch steps are skipped quietly instead.
bool shoot(const Shot &shot, const QSize &size, const QString &path)
{
    SignedInContainer session;
    session.setUp();
    session.enableAll();
    ProviderContainer &container = session.container;
    // Requests through this provider are answered in the process with status 200 and an empty data
    // object, so the pictures do not depend on a server.
    container.overrideWithValue<std::shared_ptr<HttpTransport>>(
        httpTransportProvider, std::make_shared<FakeHttpTransport>([](const HttpRequest &) {
            return jsonResponse(200, Json{{"data", Json::object()}});
        }));
    session.connectivity->setOnline(false);
    // Started but never finished, so the logout future stays pending and the signing-out state is
    // still on screen at the grab. The lambdas share ownership because a QPromise destroyed before
    // it finishes cancels its future.
    auto pending = std::make_shared<QPromise<void>>();
    pending->start();
    container.overrideWith<SignOutSteps>(signOutStepsProvider, [pending](ProviderRef &) {
        SignOutSteps steps;
        // Goes straight on, as if there were nothing unsent to ask about.
        steps.checkUnsent = [](QWidget *, std::function<void()> proceed) { proceed(); };
        steps.logout = [pending] { return pending->future(); };
        return steps;
    });
    session.setMode(shot.mode);
    (shot.dark ? AppTheme::dark() : AppTheme::light()).apply();
    if (shot.customMethod) {
        const auto db = container.read(appDatabaseProvider);
        // Waited for, so the payment methods page finds the custom row on its first load.
        runAsync([db] {
            db->connection().executeScript(QStringLiteral(
                "INSERT INTO setting_payment_methods (name, label, type, status) VALUES "
                "('koperasi', 'Dompet Digital Koperasi Karyawan Sejahtera Bersama', 'cashless', "
                "'Active');"));
        }).waitForFinished();
    }

    AppRouterView view(container);
    view.resize(size);
    view.move(0, 0);
    view.show();
    container.read(routerProvider)->go(QString::fromLatin1(shot.route));
    settle(700);
    bool overlay = false;
    if (shot.signingOut) {
        auto *page = view.findChild<AccountPage *>();
        if (!page)
            return false;
        // The page lives in this thread, so logout is called at once; the wait after it gives the
        // question time to appear. The question is a window of its own, hence the search through
        // all top-level widgets for a visible button with the matching text.
        QMetaObject::invokeMethod(page, [page] { page->logout(); });
        settle(300);
        // Confirm the question of the pro sign-out.
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QPushButton *button : top->findChildren<QPushButton *>())
                if (button->isVisible() && button->text() == QStringLiteral("Keluar"))
                    button->click();
        overlay = true;
    }
    if (shot.pushProfile) {
        if (auto *page = view.findChild<AccountPage *>())
            page->open(AccountTarget::Profile);
    }
    if (shot.switched) {
        auto *page = view.findChild<SettingsPage *>();
        QScrollArea *list =
            page && page->menu() ? page->menu()->findChild<QScrollArea *>() : nullptr;
        if (list) {
            // The maximum is known only once the list has been laid out, so this relies on the
            // wait after the route was opened.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            settle(300);
            // What the switch's write publishes: the module map without self-ordering.
            FeatureFlags flags = session.flags->state();
            // Changes one key in a copy of the current map and publishes the whole map, so the
            // other modules keep their state.
            flags.insert(QString(FeatureKeys::SelfOrder), false);
            session.flags->set(flags);
        }
    }
    if (shot.sheet) {
        auto *page = view.findChild<PaymentMethodsPage *>();
        if (!page)
            return false;
        // Name, label, type and status repeat the row inserted for customMethod, so the form and
        // the list behind it show the same method.
        page->openForm(SettingPaymentMethod{.name = QStringLiteral("koperasi"),
                                            .label = QStringLiteral("Dompet Digital Koperasi "
                                                                    "Karyawan Sejahtera Bersama"),
                                            .type = QStringLiteral("cashless"),
                                            .status = QStringLiteral("Active")});
        settle(700);
        // The form can be found only after the wait above has let it open. The picker then gets
        // its own time in the last wait.
        if (auto *form = view.findChild<PaymentMethodFormPage *>())
            form->pickAccount();
    }
    settle(700);
    return Gallery::save(view, path, overlay, size);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = Gallery::outputFolder(argc, argv);
    // Values are matched to the fields of Shot by position, so a field added in the middle would
    // shift them. In "theme_dark" the two false values fill signingOut and pushProfile, and the
    // true after them lands on dark.
    const Shot shots[] = {
        {"hub", "/settingsPage"},
        {"account", "/accountPage"},
        {"account_pro", "/accountPage", AppMode::Pro},
        {"signing_out", "/accountPage", AppMode::Pro, true},
        {"profile_pushed", "/accountPage", AppMode::Lite, false, true},
        {"business", "/accountBusinessProfilePage"},
        {"profile", "/accountProfilePage"},
        {"password", "/accountPasswordPage"},
        {"language", "/settingsLanguagePage"},
        {"theme", "/settingsThemePage"},
        {"theme_dark", "/settingsThemePage", AppMode::Lite, false, false, true},
        {"notifications", "/settingsNotificationsPage"},
        {"updates", "/settingsUpdatesPage"},
        {"receipt", "/settingsReceiptPage"},
        {"restaurant", "/settingsRestaurantPage"},
        {"payment_methods", "/settingsPaymentMethodsPage", AppMode::Lite, false, false, false,
         true},
        {"payment_method_account_sheet", "/settingsPaymentMethodsPage", AppMode::Lite, false, false,
         false, true, true},
        {"printer", "/settingsPrinterPage"},
        {"hub_switched", "/settingsPage", AppMode::Lite, false, false, false, false, false, true},
    };
    // Each entry gives two files, for example settings_phone_hub.png and settings_desktop_hub.png.
    // A failure is remembered without stopping the run.
    bool ok = true;
    for (const Shot &s : shots) {
        ok &= shoot(s, {390, 844},
                    folder + QStringLiteral("/settings_phone_%1.png").arg(QLatin1String(s.name)));
        ok &= shoot(s, {1280, 800},
                    folder + QStringLiteral("/settings_desktop_%1.png").arg(QLatin1String(s.name)));
    }
    // Picks entries by index: 1 is "account" and 0 is "hub". Keep those two first in the table, or
    // these file names will no longer match their pictures.
    ok &= shoot(shots[1], {1000, 700}, folder + QStringLiteral("/settings_mid_account.png"));
    ok &= shoot(shots[0], {1000, 700}, folder + QStringLiteral("/settings_mid_hub.png"));
    return ok ? 0 : 1;
}
