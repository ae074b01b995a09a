/*
 * Checks the profile, password and business profile pages by filling their fields, clicking save
 * and reading the result. The first two send through a real API object over a fake transport,
 * whose recorded PATCH bodies are compared; the third writes to the local settings, which are read
 * back through WorkerSettings. Saving is asynchronous, so the tests wait for the page's snackbar
 * or its closing before they judge the outcome. Starting values go into the session or the
 * settings before the page is built.
 */
#include "ui/account/business_profile_page.h"
#include "foundation/utils/json.h"
#include "ui/account/image_picker.h"
#include "ui/account/password_change_page.h"
#include "ui/account/profile_change_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "application/core/app/app_providers.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "foundation/utils/run_async.h"
#include "data/local/app_database.h"
#include "data/remote/directus_account_api.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/signed_in_fixture.h"
#include "support/worker_settings.h"
#include "support/wait.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The account API over a scripted transport.
struct FakeAccountServer
{
    FakeAccountServer()
    {
        // The status is read when a request arrives, so a test can change it after SetUp. 200
        // answers with an empty data object, anything else with an empty errors list.
        transport.setHandler([this](const HttpRequest &) {
            return jsonResponse(status, status == 200 ? Json{{"data", Json::object()}}
                                                      : Json{{"errors", Json::array()}});
        });
    }
    QList<Json> bodies() const
    {
        QList<Json> sent;
        // Requests to the same path with another method, such as a read of the account, are left
        // out, so the size counts saves alone.
        for (const HttpRequest &request : transport.requestsTo(QStringLiteral("/users/me")))
            if (request.method == "PATCH")
                sent << requestJson(request);
        return sent;
    }

    int status = 200;
    // The order of these members matters: tokens is built from storage and queue, client from
    // transport and tokens, and api from client, and members are initialised in the order they are
    // declared.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
    std::shared_ptr<DirectusAccountApi> api = std::make_shared<DirectusAccountApi>(client);
};

class AccountFormsTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the override needs its container, and the override has to be
        // in place before a page reads the provider.
        SignedInFixture::SetUp();
        container.overrideWithValue(directusAccountApiProvider, server.api);
        host.resize(390, 844);
        host.show();
    }

    FakeAccountServer server;
    QWidget host;
};

// Offline: a missing business name is not fetched from the account record.
class BusinessProfileTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        connectivity->setOnline(false);
        host.resize(390, 844);
        host.show();
    }
    // No value and an empty text stay distinct, which the removed-logo test relies on.
    std::optional<QString> stored(const QString &key) { return WorkerSettings(container).get(key); }

    QWidget host;
};

bool waitIdle(const std::function<bool()> &busy)
{
    return waitUntil([&] { return !busy(); });
}

// A save's snackbar, shown once its outcome is handled. Waiting for "not saving" is not enough:
// a save that ends before the page looks is never busy, and its outcome still comes later.
BdSnackbar *saveOutcome(const QWidget &page)
{
    BdSnackbar *bar = nullptr;
    // The assignment inside the condition keeps the bar that ended the wait; after a timeout the
    // result is null, so callers assert on it first.
    waitUntil([&] { return (bar = BdSnackbar::shownOn(&page)) != nullptr; });
    return bar;
}

} // namespace

TEST(PasswordRulesTest, ConfirmationAndLength)
{
    // The six blanks pass because nothing is trimmed: length and equality are judged on the text
    // as typed, case included.
    const struct
    {
        const char *name;
        QString password;
        QString confirmation;
        std::optional<QString> error;
    } cases[] = {
        {"six blanks", QStringLiteral("      "), QStringLiteral("      "), std::nullopt},
        {"five characters", QStringLiteral("abcde"), QStringLiteral("abcde"),
         QStringLiteral("Kata sandi minimal 6 karakter")},
        {"case differs", QStringLiteral("Rahasia"), QStringLiteral("rahasia"),
         QStringLiteral("Konfirmasi sandi tidak cocok")},
        {"trailing blank differs", QStringLiteral("rahasia"), QStringLiteral("rahasia "),
         QStringLiteral("Konfirmasi sandi tidak cocok")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PasswordChangePage::confirmationError(c.password, c.confirmation), c.error);
    }
}

TEST_F(AccountFormsTest, ProfileValidatesThenSendsTrimmedValues)
{
    DirectusUser user = SignedInContainer::user(kShellRoles.owner);
    // Without a first name the field starts empty, which makes the required-name check fail with
    // no further input.
    user.firstName.reset();
    session->set({user, true});
    ProfileChangePage page(container, true, &host);
    page.show();
    EXPECT_EQ(page.nameField()->text(), QString());
    page.emailField()->setText(QStringLiteral("a@b"));
    page.saveButton()->click();
    // Both errors are there right after one click, without any wait, so validation neither stops
    // at the first bad field nor needs the server.
    EXPECT_EQ(page.nameField()->errorText(), QStringLiteral("Nama wajib diisi"));
    EXPECT_EQ(page.emailField()->errorText(), QStringLiteral("Format email tidak valid"));
    EXPECT_TRUE(server.bodies().isEmpty());

    page.nameField()->setText(QStringLiteral(" Budi "));
    page.emailField()->setText(QStringLiteral(" a@b.co "));
    page.saveButton()->click();
    BdSnackbar *outcome = saveOutcome(page);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(page.isSaving());
    ASSERT_EQ(server.bodies().size(), 1);
    // Trimming applies to what is sent; the field itself keeps the typed blanks.
    EXPECT_EQ(server.bodies().first(), Json({{"first_name", "Budi"}, {"email", "a@b.co"}}));
    EXPECT_EQ(outcome->message(), QStringLiteral("Profil diperbarui"));

    // A later session change does not refill what the user sees.
    session->set({SignedInContainer::user(kShellRoles.owner), true});
    EXPECT_EQ(page.nameField()->text(), QStringLiteral(" Budi "));
}

TEST_F(AccountFormsTest, ProfileFailureKeepsTheForm)
{
    server.status = 500;
    ProfileChangePage page(container, true, &host);
    page.show();
    // The form is filled from the signed-in user and is valid as it stands, so this save reaches
    // the server and gets the 500.
    page.saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(&page) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(&page)->message(), QStringLiteral("Gagal memperbarui profil"));
    EXPECT_FALSE(page.isSaving());
    EXPECT_EQ(page.nameField()->text(), QStringLiteral("Sari"));
}

TEST_F(AccountFormsTest, PasswordInShellStaysOpenAndEmptiesBothFields)
{
    PasswordChangePage page(container, true, &host);
    page.show();
    EXPECT_TRUE(page.passwordField()->obscureText());
    page.passwordToggle()->click();
    EXPECT_FALSE(page.passwordField()->obscureText());
    EXPECT_TRUE(page.confirmField()->obscureText());

    // The leading blank must survive into the request: a password is sent as typed, unlike the
    // trimmed name and email.
    page.passwordField()->setText(QStringLiteral(" rahasia"));
    page.confirmField()->setText(QStringLiteral(" rahasia"));
    page.saveButton()->click();
    BdSnackbar *outcome = saveOutcome(page);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(page.isSaving());
    ASSERT_EQ(server.bodies().size(), 1);
    EXPECT_EQ(server.bodies().first(), Json({{"password", " rahasia"}}));
    EXPECT_EQ(page.passwordField()->text(), QString());
    EXPECT_EQ(page.confirmField()->text(), QString());
    EXPECT_EQ(outcome->message(), QStringLiteral("Kata sandi diperbarui"));
}

TEST_F(AccountFormsTest, PushedPasswordPageClosesAfterSaving)
{
    auto *page = new PasswordChangePage(container, false);
    bool closed = false;
    PushedPage::push(&host, page, [&closed](bool) { closed = true; });
    page->passwordField()->setText(QStringLiteral("rahasia"));
    page->confirmField()->setText(QStringLiteral("rahasia"));
    page->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(BusinessProfileTest, RemovedLogoIsStoredEmptyAfterTheName)
{
    WorkerSettings(container).set(QStringLiteral("business_logo"), QStringLiteral("aGVsbG8="));
    BusinessProfilePage page(container, true, &host);
    page.show();
    ASSERT_TRUE(waitIdle([&] { return page.isLoading(); }));
    EXPECT_EQ(page.logo(), QStringLiteral("aGVsbG8="));
    EXPECT_EQ(page.pickButton()->text(), QStringLiteral("Ubah Logo"));
    page.removeButton()->click();
    EXPECT_EQ(page.pickButton()->text(), QStringLiteral("Pilih Logo"));
    // Nothing is stored before "Simpan".
    EXPECT_EQ(stored(QStringLiteral("business_logo")), QStringLiteral("aGVsbG8="));
    page.nameField()->setText(QStringLiteral("  Toko Maju "));
    page.saveButton()->click();
    BdSnackbar *outcome = saveOutcome(page);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(page.isSaving());
    EXPECT_EQ(stored(QStringLiteral("business_name")), QStringLiteral("Toko Maju"));
    // The key must hold an empty text; an optional without a value would not equal QString().
    EXPECT_EQ(stored(QStringLiteral("business_logo")), QString());
    EXPECT_EQ(outcome->message(), QStringLiteral("Profil bisnis disimpan"));
}

TEST_F(BusinessProfileTest, EmptyStoredLogoOfferingPickAndAWideImageIsScaled)
{
    WorkerSettings(container).set(QStringLiteral("business_logo"), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(2000, 400, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(path));
    // Takes the place of the file dialog: the path is handed back at once, within the click on the
    // pick button.
    container.overrideWithValue<ImageFilePicker>(
        imageFilePickerProvider,
        [path](QWidget *, std::function<void(QString)> picked) { picked(path); });

    BusinessProfilePage page(container, true, &host);
    page.show();
    ASSERT_TRUE(waitIdle([&] { return page.isLoading(); }));
    EXPECT_FALSE(page.logo());
    EXPECT_EQ(page.pickButton()->text(), QStringLiteral("Pilih Logo"));
    EXPECT_TRUE(page.removeButton()->isHidden());

    page.pickButton()->click();
    // The picker has already answered, yet the page is still processing, so the scaled logo
    // arrives only later, while events are handled; saving stays disabled until then.
    EXPECT_TRUE(page.isProcessingLogo());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    ASSERT_TRUE(waitIdle([&] { return page.isProcessingLogo(); }));
    ASSERT_TRUE(page.logo());
    QByteArray bytes = QByteArray::fromBase64(page.logo()->toLatin1());
    QBuffer buffer(&bytes);
    // The longer side is brought down to 512, and the height follows: 400 × 512 / 2000 = 102.4,
    // hence 102. The reader opens the buffer itself.
    EXPECT_EQ(QImageReader(&buffer).size(), QSize(512, 102));
    EXPECT_TRUE(page.saveButton()->isEnabled());
}

TEST_F(BusinessProfileTest, AFailedLogoWriteKeepsTheNameWritten)
{
    const auto db = container.read(appDatabaseProvider);
    // The trigger refuses only the business_logo row, so the name can still be written. No logo is
    // picked in this test and the save still fails, so the logo row is written even when there is
    // no logo. Waiting here puts the trigger in place before the page saves.
    runAsync([db] {
        db->connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse_logo BEFORE INSERT ON setting_general WHEN "
                           "NEW.name = 'business_logo' BEGIN SELECT RAISE(ABORT, 'disk penuh'); "
                           "END;"));
    }).waitForFinished();
    BusinessProfilePage page(container, true, &host);
    page.show();
    ASSERT_TRUE(waitIdle([&] { return page.isLoading(); }));
    page.nameField()->setText(QStringLiteral("Warung Sari"));
    page.saveButton()->click();
    BdSnackbar *outcome = saveOutcome(page);
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(page.isSaving());
    // The name must not be rolled back with the failed logo, although the message reports the save
    // as a whole as failed.
    EXPECT_EQ(stored(QStringLiteral("business_name")), QStringLiteral("Warung Sari"));
    EXPECT_EQ(outcome->message(), QStringLiteral("Gagal menyimpan profil bisnis"));
}
