/*
 * Checks the sign-in page and its reset and demo dialogs against a scripted HTTP transport. The
 * fixture builds the stores, a controller working on its own thread pool and the page; a test sets
 * the flags that steer the server's answers, fills fields and clicks. The request travels through
 * the controller to the handler, and the outcome returns as a loading button, a snackbar or a
 * dialog text. Those outcomes are waited for, while form errors are checked straight after the
 * click. Flags must be set before the click whose request they are to affect.
 */
#include "ui/auth/login_page.h"

#include "foundation/utils/json.h"
#include "application/core/app/app_providers.h"
#include "application/core/session/auth_controller.h"
#include "application/core/database/local_reset_providers.h"
#include "application/core/session/session_providers.h"
#include "application/core/database/sync_database_providers.h"
#include "foundation/utils/app_exception.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/sync/local_reset_service.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "ui/auth/demo_package_dialog.h"
#include "ui/auth/forgot_password_dialog.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "application/common/locale_controller.h"
#include "support/auth_stores.h"
#include "support/dialog_fit.h"
#include "support/fake_http_transport.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// Plays a request that gets no answer, by throwing the connection failure in place of a response.
// The attribute tells the compiler that control does not come back to the handler.
[[noreturn]] HttpResponse offline()
{
    throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("Tidak ada koneksi."));
}

// A signed-out device over a scripted server, with the sign-in page on screen.
struct LoginFixture : AuthStores<FakeHttpTransport>
{
    explicit LoginFixture(const char *language = "id", QSize size = {1280, 800},
                          const char *supportNumber = "6281200001111")
    {
        // Starts from the build's settings and replaces just the support number, so the chat tests
        // do not depend on how the build was configured.
        CloudSettings settings = CloudSettings::fromBuild();
        settings.supportChatNumber = QString::fromLatin1(supportNumber);
        container.overrideWithValue(cloudSettingsProvider, settings);
        // Picks the answer by path and reads the flags at each request, so a test can change the
        // server's behaviour after the page is up.
        transport.setHandler([this](const HttpRequest &request) -> HttpResponse {
            if (request.path == QStringLiteral("/auth/login")) {
                // Being unreachable wins over the credentials flag: with both set, the request
                // fails before any password is judged.
                if (unreachable)
                    throw HttpException(*unreachable, QStringLiteral("Server tidak terjangkau."));
                // A refusal is a proper answer with status 401, unlike the exception above; the
                // page words the two differently.
                if (!credentialsAccepted)
                    return jsonResponse(401, Json{{"errors", Json::array()}});
                return jsonResponse(200, Json{{"data",
                                               {{"access_token", "access"},
                                                {"refresh_token", "refresh"},
                                                {"expires", 900000}}}});
            }
            if (request.path == QStringLiteral("/auth/password/request")) {
                if (!online)
                    offline();
                // A reset is acknowledged without a body, so success has to be read from the
                // status.
                return rawResponse(204, {});
            }
            // A path not matched above is answered with this user, which lets requests that follow
            // a sign-in succeed without being scripted one by one.
            DirectusUser user;
            user.id = QStringLiteral("u1");
            user.email = QStringLiteral("kasir@toko.id");
            return jsonResponse(200, Json{{"data", user.toJson()}});
        });
        auto locale = std::make_shared<LocaleController>(prefs);
        locale->setLocale(QString::fromLatin1(language));
        hooks.demoAccount = [](DemoPackage package) {
            return std::make_pair(demoPackageName(package) + QStringLiteral("@demo.id"),
                                  QStringLiteral("demo-pass"));
        };
        container.overrideWithValue(localeControllerProvider, locale);
        container.overrideWithValue(sharedPrefsProvider, std::shared_ptr<Preferences>(prefs));
        // The pointer shares ownership with an empty one, so it refers to the member without
        // owning it. The container must not delete the store, which lives and dies with the
        // fixture.
        container.overrideWithValue(syncStoreProvider,
                                    std::shared_ptr<SyncStore>(std::shared_ptr<void>(), &store));
        container.overrideWithValue(
            localResetServiceProvider,
            std::shared_ptr<LocalResetService>(std::shared_ptr<void>(), &reset));
        // The controller gets the fixture's own pool, so its background work can be waited for
        // here and in the destructor. The hooks have been filled in above by this point.
        container.overrideWith<std::shared_ptr<AuthSessionNotifier>>(
            authControllerProvider,
            [this](ProviderRef &) { return startController(hooks, &pool); });
        // Built after the overrides, so the page finds the scripted services from its first read.
        page = std::make_unique<LoginPage>(container);
        page->resize(size);
        page->show();
        // Nothing is stored: once restored, the start-up restore has run and found nothing.
        EXPECT_TRUE(waitUntil([this] { return container.read(bootstrappedProvider); }));
        // Leaves no start-up task running, so what a test sees afterwards comes from its own
        // actions.
        pool.waitForDone();
    }

    ~LoginFixture()
    {
        // The page goes first so that nothing new is started from it, then running tasks end while
        // the stores and the transport still exist.
        page.reset();
        pool.waitForDone();
    }

    void fill(const QString &email, const QString &password)
    {
        page->emailField()->setText(email);
        page->passwordField()->setText(password);
    }

    [[nodiscard]] QString snackbarText() const
    {
        // No bar gives an empty string, so tests use the same call to wait for a message and to
        // check that none was shown.
        const BdSnackbar *bar = BdSnackbar::shownOn(page.get());
        return bar ? bar->message() : QString();
    }

    [[nodiscard]] ForgotPasswordDialog *openForgot()
    {
        // The dialog must exist as a child of the page as soon as the click returns; otherwise the
        // result is null, which callers assert on.
        page->forgotButton()->click();
        return page->findChild<ForgotPasswordDialog *>();
    }

    // Declared before the container and therefore destroyed after it, so the controller does not
    // outlive its pool.
    QThreadPool pool;
    AuthControllerHooks hooks;
    // Written by the test on the GUI thread and read by the handler on a worker, hence atomic. It
    // affects the reset request only; sign-in looks at the two flags below.
    std::atomic<bool> online = true;
    std::atomic<bool> credentialsAccepted = true;
    // Set before the first request: how the server cannot be reached, if it cannot.
    std::optional<HttpFailureKind> unreachable;
    // An empty device: a demo start has nothing of a shop to replace.
    TestDatabase mainDb;
    // Each of these is built from the one before: database, store, reset service. Their order of
    // declaration must stay as it is.
    SyncDatabase syncDb{std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"))};
    SyncStore store{syncDb};
    LocalResetService reset{mainDb, store};
    // Comes after the stores it points to without owning them, so it is destroyed before they are.
    ProviderContainer container;
    std::unique_ptr<LoginPage> page;
};

} // namespace

TEST(LoginPageTest, InvalidFormShowsTheFieldMessagesAndSendsNothing)
{
    struct Case
    {
        QString email;
        QString password;
        QString emailError;
        QString passwordError;
    };
    // Each case breaks one field and keeps the other valid, so exactly one message is expected and
    // the other must be empty. The third password has five characters, one below the minimum of
    // six.
    const QList<Case> cases = {
        {{}, QStringLiteral("rahasia"), QStringLiteral("Email wajib diisi"), {}},
        {QStringLiteral("ab"),
         QStringLiteral("rahasia"),
         QStringLiteral("Format email tidak valid"),
         {}},
        {QStringLiteral("kasir@toko.id"),
         QStringLiteral("12345"),
         {},
         QStringLiteral("Kata sandi minimal 6 karakter")},
    };
    for (const Case &c : cases) {
        // A fresh device for each case, so no message or request is carried over from the one
        // before.
        LoginFixture device;
        device.fill(c.email, c.password);
        device.page->signInButton()->click();
        EXPECT_EQ(device.page->emailField()->errorText(), c.emailError) << c.email.toStdString();
        EXPECT_EQ(device.page->passwordField()->errorText(), c.passwordError);
        // The list covers all paths since the page was built, so it also shows that starting up
        // signed out sends nothing.
        EXPECT_TRUE(device.transport.requests().isEmpty());
    }
}

TEST(LoginPageTest, ValidFormSignsInWithTheTrimmedEmailAndTheExactPassword)
{
    LoginFixture device;
    // Spaces around an address are typing slips, but in a password they may be part of the secret,
    // so only the email is trimmed.
    device.fill(QStringLiteral("  kasir@toko.id "), QStringLiteral(" rahasia "));
    device.page->signInButton()->click();
    // The controller works off the GUI thread; the page shows the run at once.
    EXPECT_TRUE(device.page->signInButton()->isLoading());
    EXPECT_FALSE(device.page->forgotButton()->isEnabled());
    EXPECT_FALSE(device.page->demoButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !device.page->signInButton()->isLoading(); }));

    // Filtered by path because a successful sign-in may be followed by other requests; exactly one
    // login must be among them.
    const QList<HttpRequest> logins = device.transport.requestsTo(QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    const Json body = requestJson(logins.first());
    EXPECT_EQ(body.at("email").get<std::string>(), "kasir@toko.id");
    EXPECT_EQ(body.at("password").get<std::string>(), " rahasia ");
    EXPECT_FALSE(device.page->signInButton()->isLoading());
    EXPECT_TRUE(device.page->forgotButton()->isEnabled());
    EXPECT_TRUE(device.snackbarText().isEmpty());
}

TEST(LoginPageTest, FailedSignInShowsOneTextAndKeepsTheFields)
{
    LoginFixture device;
    // The handler now answers 401, so this is a refusal by a server that was reached.
    device.credentialsAccepted = false;
    device.fill(QStringLiteral("kasir@toko.id"), QStringLiteral("salah123"));
    device.page->signInButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !device.snackbarText().isEmpty(); }));
    EXPECT_EQ(device.snackbarText(),
              QStringLiteral("Login gagal. Periksa email & kata sandi Anda."));
    // Both entries stay, so the user can correct a typing error without starting over.
    EXPECT_EQ(device.page->emailField()->text(), QStringLiteral("kasir@toko.id"));
    EXPECT_EQ(device.page->passwordField()->text(), QStringLiteral("salah123"));
}

TEST(LoginPageTest, ForgotPasswordSendsTheResetForTheTypedEmailAndConfirms)
{
    LoginFixture device;
    device.page->emailField()->setText(QStringLiteral("  pemilik@toko.id "));
    ForgotPasswordDialog *dialog = device.openForgot();
    ASSERT_NE(dialog, nullptr);
    // The dialog takes over the address from the page with the spaces already removed.
    EXPECT_EQ(dialog->emailField()->text(), QStringLiteral("pemilik@toko.id"));

    dialog->sendButton()->click();
    // Checked without waiting: the dialog must lock itself within the click, before the request
    // has been answered.
    EXPECT_TRUE(dialog->sendButton()->isLoading());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // Accepted once the request went out, then deleted.
    ASSERT_TRUE(
        waitUntil([&] { return device.page->findChild<ForgotPasswordDialog *>() == nullptr; }));

    const QList<HttpRequest> resets =
        device.transport.requestsTo(QStringLiteral("/auth/password/request"));
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(requestJson(resets.first()).at("email").get<std::string>(), "pemilik@toko.id");
    // The confirmation is a separate dialog under the page, found by its title because other
    // dialogs may be children at the same time.
    bool confirmed = false;
    for (const QDialog *open : device.page->findChildren<QDialog *>())
        confirmed = confirmed || open->windowTitle() == QStringLiteral("Periksa email Anda");
    EXPECT_TRUE(confirmed);
}

TEST(LoginPageTest, ForgotPasswordKeepsTheDialogOpenWhenOfflineOrInvalid)
{
    LoginFixture device;
    // Makes the reset request throw; the empty form is refused earlier, before this flag matters.
    device.online = false;
    ForgotPasswordDialog *dialog = device.openForgot();
    ASSERT_NE(dialog, nullptr);

    dialog->sendButton()->click(); // empty address: nothing is sent
    EXPECT_EQ(dialog->emailField()->errorText(), QStringLiteral("Email wajib diisi"));
    EXPECT_TRUE(device.transport.requests().isEmpty());

    dialog->emailField()->setText(QStringLiteral("pemilik@toko.id"));
    dialog->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().isEmpty(); }));
    // Comparing pointers shows that the same dialog stayed open, not that a new one took its
    // place.
    ASSERT_EQ(device.page->findChild<ForgotPasswordDialog *>(), dialog);
    EXPECT_EQ(dialog->errorText(),
              QStringLiteral("Permintaan belum dapat dikirim. Periksa koneksi lalu coba lagi."));
    // Both buttons were locked while sending and must be usable again, so the user can retry or
    // leave.
    EXPECT_TRUE(dialog->sendButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());

    dialog->cancelButton()->click();
    EXPECT_TRUE(
        waitUntil([&] { return device.page->findChild<ForgotPasswordDialog *>() == nullptr; }));
}

TEST(LoginPageTest, EnglishTextsWhenTheLanguageIsEnglish)
{
    LoginFixture device("en");
    EXPECT_EQ(device.page->signInButton()->label(), QStringLiteral("Sign In"));
    EXPECT_EQ(device.page->demoButton()->label(), QStringLiteral("Try Demo Account"));
    EXPECT_EQ(device.page->forgotButton()->label(), QStringLiteral("Forgot password?"));
    EXPECT_EQ(device.page->chatButton()->toolTip(), QStringLiteral("Contact Us via WhatsApp"));
    // The greeting is looked for among all labels of the page, wherever the layout puts it.
    bool welcome = false;
    for (const QLabel *label : device.page->findChildren<QLabel *>())
        welcome = welcome || label->text() == QStringLiteral("Welcome");
    EXPECT_TRUE(welcome);

    // Both fields are empty, so one click must report both errors together instead of stopping at
    // the first.
    device.page->signInButton()->click();
    EXPECT_EQ(device.page->emailField()->errorText(), QStringLiteral("Email is required"));
    EXPECT_EQ(device.page->passwordField()->errorText(),
              QStringLiteral("Password must be at least 6 characters"));
}

TEST(LoginPageTest, ChatLinkCarriesTheGreetingAndAFailedOpenSaysSo)
{
    LoginFixture device;
    QString opened;
    // Takes the place of the real launcher, so no browser starts. It records the address and
    // reports failure, which makes the page show its message.
    device.page->setUrlLauncher([&opened](const QString &url) {
        opened = url;
        return false;
    });
    // isHidden() tells whether the button itself was hidden, regardless of whether its window is
    // on screen.
    EXPECT_FALSE(device.page->chatButton()->isHidden());
    device.page->chatButton()->click();
    EXPECT_TRUE(opened.startsWith(QStringLiteral("https://wa.me/6281200001111?")));
    // The greeting travels in the query of the address, so its space has to be encoded as %20.
    EXPECT_TRUE(opened.contains(QStringLiteral("text=Halo%20Brindo")));
    EXPECT_EQ(device.snackbarText(), QStringLiteral("Tidak dapat membuka WhatsApp."));
}

TEST(LoginPageTest, WithoutASupportNumberTheChatLinkIsHidden)
{
    LoginFixture device("id", {1280, 800}, "");
    EXPECT_TRUE(device.page->chatButton()->isHidden());
}

TEST(LoginPageTest, DemoStartsOnlyForAChosenPackageAndAFailureShowsTheDemoText)
{
    LoginFixture device;
    // The handler does not tell demo accounts from others, so this refuses the demo sign-in as
    // well.
    device.credentialsAccepted = false;
    device.page->demoButton()->click();
    DemoPackageDialog *dialog = device.page->findChild<DemoPackageDialog *>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // The dismissed dialog has to be gone before the next one opens, or the search by type below
    // could return the old one.
    ASSERT_TRUE(
        waitUntil([&] { return device.page->findChild<DemoPackageDialog *>() == nullptr; }));
    EXPECT_TRUE(device.transport.requests().isEmpty());

    device.page->demoButton()->click();
    dialog = device.page->findChild<DemoPackageDialog *>();
    ASSERT_NE(dialog, nullptr);
    // Found by object name, which does not change with the language as the label would.
    QPushButton *lite = dialog->findChild<QPushButton *>(QStringLiteral("demo_package_lite"));
    ASSERT_NE(lite, nullptr);
    lite->click();
    ASSERT_TRUE(waitUntil([&] { return !device.snackbarText().isEmpty(); }));

    const QList<HttpRequest> logins = device.transport.requestsTo(QStringLiteral("/auth/login"));
    ASSERT_EQ(logins.size(), 1);
    // The address comes from the fixture's hook and proves that the chosen package, not a default
    // one, was started.
    EXPECT_EQ(requestJson(logins.first()).at("email").get<std::string>(), "lite@demo.id");
    // The demo account was refused: nothing about the user's connection.
    EXPECT_EQ(device.snackbarText(),
              QStringLiteral("Gagal memulai Demo Lite. Coba lagi nanti. (kode: HTTP 401)"));
}

TEST(LoginPageTest, AnUnreachableServerAsksToCheckTheConnectionNotThePassword)
{
    // Three ways of getting no answer that must all lead to the same advice; the name appears in
    // the trace when a case fails.
    const struct
    {
        const char *name;
        HttpFailureKind failure;
    } cases[] = {
        {"no connection or a refused port", HttpFailureKind::ConnectionError},
        {"no answer in time", HttpFailureKind::ConnectionTimeout},
        {"answer stalled", HttpFailureKind::ReceiveTimeout},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoginFixture device;
        // Set before the click; the same failure then also meets the demo start further down.
        device.unreachable = c.failure;
        device.fill(QStringLiteral("kasir@toko.id"), QStringLiteral("rahasia"));
        device.page->signInButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !device.snackbarText().isEmpty(); }));
        EXPECT_EQ(device.snackbarText(),
                  QStringLiteral("Login gagal. Periksa koneksi lalu coba lagi."));

        device.page->demoButton()->click();
        auto *dialog = device.page->findChild<DemoPackageDialog *>();
        ASSERT_NE(dialog, nullptr);
        // The message of the failed sign-in may still be showing, so the wait is for a different
        // text, not merely for any text.
        const QString before = device.snackbarText();
        dialog->findChild<QPushButton *>(QStringLiteral("demo_package_pro"))->click();
        ASSERT_TRUE(waitUntil([&] { return device.snackbarText() != before; }));
        // Only the beginning is compared, because the code after NET is not fixed by this test.
        EXPECT_TRUE(device.snackbarText().startsWith(
            QStringLiteral("Gagal memulai Demo Pro. Periksa koneksi lalu coba lagi. (kode: NET ")))
            << device.snackbarText().toStdString();
    }
}

TEST(LoginPageTest, OpensWithTheEmailFieldFocusedAndTheEyeInTheThemeColour)
{
    for (const AppTheme *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        // Applied before the page is built, so the icon is drawn with this theme from the start.
        theme->apply();
        LoginFixture device;
        // Asks the page for its own focus child, which is known even when the window is not the
        // active one.
        EXPECT_EQ(device.page->focusWidget(), device.page->emailField()->editor());
        // The eye is drawn in the on-surface colour, so it shows on the dark form too.
        const QImage eye = device.page->eyeButton()->grab().toImage();
        const QRgb want = theme->colors.onSurface;
        bool onSurface = false;
        for (int y = 0; y < eye.height() && !onSurface; ++y) {
            for (int x = 0; x < eye.width() && !onSurface; ++x) {
                const QRgb got = eye.pixel(x, y);
                // Adds up the differences of the three channels and accepts up to 24: a pixel off
                // by 8 in each still matches, one off by 9 in each gives 27 and does not. One
                // matching pixel is enough, and both loops stop there.
                onSurface = qAbs(qRed(got) - qRed(want)) + qAbs(qGreen(got) - qGreen(want))
                                + qAbs(qBlue(got) - qBlue(want))
                            <= 24;
            }
        }
        EXPECT_TRUE(onSurface);
    }
    // The theme is shared by the whole program, so the light one is put back for the tests that
    // follow.
    AppTheme::light().apply();
}

TEST(LoginPageTest, ResetDialogFitsWithAndWithoutItsErrorAtPhoneAndDesktopSize)
{
    // A narrow phone size and a wide desktop size, since text that wraps in one may fit on a line
    // in the other.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        LoginFixture device("id", size);
        // The reset request will fail, which is how the dialog comes to show its error line.
        device.online = false;
        device.page->emailField()->setText(QStringLiteral("pemilik@toko.id"));
        ForgotPasswordDialog *dialog = device.openForgot();
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents(); // one layout pass
        expectLaidOutWhole(dialog);
        // The height without the error, measured after layout, is the base for checking that the
        // dialog grows to make room.
        const int plain = dialog->height();

        dialog->sendButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().isEmpty(); }));
        QCoreApplication::processEvents(); // the grown layout
        EXPECT_GT(dialog->height(), plain);
        expectLaidOutWhole(dialog);
        // The error line lies under the field, not inside its border.
        const QRect field(dialog->emailField()->mapTo(dialog, QPoint(0, 0)),
                          dialog->emailField()->size());
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == dialog->errorText()) {
                // Both positions are in the dialog's coordinates, so they can be compared.
                // QRect::bottom() is top plus height minus one: a field at 100 with height 40 ends
                // at 139, and the label has to start there or lower.
                EXPECT_GE(label->mapTo(dialog, QPoint(0, 0)).y(), field.bottom());
            }
        }
    }
}
