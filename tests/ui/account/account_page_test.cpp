/*
 * Exercises the account screen on two levels: the static AccountView helpers, which turn plain
 * arguments into menus, texts and column counts, and AccountPage itself, shown in a real window
 * over the signed-in fixture's container. The fixture swaps the sign-out steps for counters and a
 * promise held by the test, so a test decides when a logout ends and whether it fails. What a page
 * starts with is put in place before show() builds it. Later changes reach it through the session
 * notifier, the window size or that promise.
 */
#include "ui/account/account_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_menu_view.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "data/local/loyalty_pending_exception.h"
#include "ui/auth/sign_out_flow.h"
#include "ui/backup/exit_backup_dialog.h"
#include "application/settings/settings_providers.h"
#include "support/signed_in_fixture.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Flattens the groups in their order, so a comparison fixes the order of groups and items but not
// where one group ends and the next begins.
QStringList labelsOf(const QList<AccountMenuGroup> &groups)
{
    QStringList labels;
    for (const AccountMenuGroup &group : groups)
        for (const AccountMenuItem &item : group.items)
            labels << item.label;
    return labels;
}

QString textOf(const QWidget *root, const char *name)
{
    if (const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name)))
        return label->text();
    const auto *elided = root->findChild<BdElidedLabel *>(QString::fromLatin1(name));
    return elided ? elided->text() : QStringLiteral("<none>");
}

// The detail values of the tablet overview, in order.
QStringList detailValues(const QWidget *root)
{
    QStringList values;
    // Two label types share this object name, so the search goes by QWidget and the casts below
    // pick the text. isVisibleTo() leaves out values hidden inside the page without requiring the
    // window itself to be on screen.
    for (const QWidget *value : root->findChildren<QWidget *>(QStringLiteral("accountDetailValue")))
        if (value->isVisibleTo(root->window())) {
            if (const auto *label = qobject_cast<const QLabel *>(value))
                values << label->text();
            else if (const auto *elided = qobject_cast<const BdElidedLabel *>(value))
                values << elided->text();
        }
    return values;
}

// The first line a one-line text shows at its width; "<none>" without such a text.
QString shownLine(const QWidget *root, const QString &name, const QString &text)
{
    const QString none = QStringLiteral("<none>");
    for (const BdElidedLabel *label : root->findChildren<BdElidedLabel *>(name))
        if (label->text() == text && label->isVisibleTo(root->window()))
            return label->linesAt(label->width()).value(0, none);
    return none;
}

// Adds to the signed-in fixture a replaceable business name, a sign-out that waits for the test,
// and a window to hold the page.
class AccountPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // A factory rather than a fixed value: the member is read when the provider is built, so a
        // test can still put another notifier in businessName after SetUp, provided it does so
        // before show().
        container.overrideWith<std::shared_ptr<SettingValueNotifier>>(
            businessNameProvider, [this](ProviderRef &) { return businessName; });
        container.overrideWith<SignOutSteps>(signOutStepsProvider, [this](ProviderRef &) {
            SignOutSteps steps;
            // Counts the check for unsent data and goes on at once, so the sequence reaches logout
            // without a further question.
            steps.checkUnsent = [this](QWidget *, std::function<void()> proceed) {
                ++unsentChecks;
                proceed();
            };
            steps.logout = [this] {
                ++logouts;
                // A fresh promise for each logout. Its future stays unfinished until the test
                // finishes it, which keeps the page in its busy state long enough to be examined.
                logoutPromise = std::make_shared<QPromise<void>>();
                logoutPromise->start();
                return logoutPromise->future();
            };
            return steps;
        });
    }

    // The window gets its size before the page exists, so the first layout is already the phone or
    // tablet one asked for. Call it once per test, as it installs the window's layout; the layout
    // makes the page a child of the window.
    AccountPage *show(QSize size)
    {
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new AccountPage(container);
        column->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return page;
    }

    BdConfirmDialog *confirmDialog()
    {
        // Stays null when the wait runs out, so callers assert on the result before using it.
        BdConfirmDialog *found = nullptr;
        (void)waitUntil([&] {
            // The dialog may be a window of its own or a child of the test window, so both places
            // are searched. Only a visible one counts, which passes over a dialog that is closed
            // but not yet deleted.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<BdConfirmDialog *>(widget);
                    dialog && dialog->isVisible())
                    found = dialog;
            if (!found)
                for (auto *dialog : window.findChildren<BdConfirmDialog *>())
                    if (dialog->isVisible())
                        found = dialog;
            return found != nullptr;
        });
        return found;
    }

    // Blanks only, which has to count as no business name: the tablet test expects "Belum
    // dilengkapi" from this default.
    std::shared_ptr<SettingValueNotifier> businessName = std::make_shared<SettingValueNotifier>(
        AsyncValue<std::optional<QString>>::data(QStringLiteral("  ")));
    // Null until the fake logout runs, so tests wait for logouts == 1 before they touch it.
    std::shared_ptr<QPromise<void>> logoutPromise;
    int logouts = 0;
    int unsentChecks = 0;
    // Declared last and therefore destroyed first: the page inside it goes while the notifier, the
    // promise and the inherited container still exist.
    QWidget window;
};

} // namespace

// The table pins the exact labels and their order. The cashier's list is the same in both modes,
// the admin gains "Cabang" and "Staf" in Pro, and the owner also has the business profile and
// backup, with the cloud migration added in Pro.
TEST(AccountViewTest, MenuFollowsRoleAndMode)
{
    const QString profile = QStringLiteral("Ubah Profil");
    const QString password = QStringLiteral("Kata Sandi");
    const QString help = QStringLiteral("Bantuan Brindo");
    const struct
    {
        const char *name;
        StaffRole role;
        AppMode mode;
        QStringList labels;
    } cases[] = {
        {"kasir pro", StaffRole::Kasir, AppMode::Pro, {profile, password, help}},
        {"kasir lite", StaffRole::Kasir, AppMode::Lite, {profile, password, help}},
        {"admin lite", StaffRole::Admin, AppMode::Lite, {profile, password, help}},
        {"admin pro",
         StaffRole::Admin,
         AppMode::Pro,
         {profile, password, QStringLiteral("Cabang"), QStringLiteral("Staf"), help}},
        {"owner lite",
         StaffRole::Owner,
         AppMode::Lite,
         {QStringLiteral("Profil Bisnis"), profile, password, QStringLiteral("Backup Data"), help}},
        {"owner pro",
         StaffRole::Owner,
         AppMode::Pro,
         {QStringLiteral("Profil Bisnis"), profile, password, QStringLiteral("Cabang"),
          QStringLiteral("Staf"), QStringLiteral("Backup Data"), QStringLiteral("Migrasi ke Cloud"),
          help}},
    };
    for (const auto &c : cases) {
        // Puts the case's name into a failure message, since all cases share one expectation line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelsOf(AccountView::menu(c.role, c.mode, false)), c.labels);
    }
    // Only pro staff above the cashier see the branch section, and an admin picks, not manages.
    const QList<AccountMenuGroup> admin = AccountView::menu(StaffRole::Admin, AppMode::Pro, false);
    // An assertion, because the indexes below would run past the end of a shorter list. The
    // admin's five Pro labels are spread over three groups, with the branch section in the middle.
    ASSERT_EQ(admin.size(), 3);
    EXPECT_EQ(admin[1].title, QStringLiteral("Cabang & staf"));
    EXPECT_EQ(admin[1].items[0].subtitle, QStringLiteral("Pilih cabang yang ditugaskan"));
    // The same menu with the third argument true: the first item of the owner's third group now
    // says that the Pro data is synced to the cloud.
    EXPECT_EQ(AccountView::menu(StaffRole::Owner, AppMode::Pro, true)[2].items[0].subtitle,
              QStringLiteral("Data Pro tersinkron ke cloud"));
}

TEST(AccountViewTest, DerivedTextsAndWidths)
{
    // Without a user the name and the address each have their own placeholder; a user who has only
    // an address is shown by that address instead.
    EXPECT_EQ(AccountView::nameOf(std::nullopt), QStringLiteral("Pengguna"));
    EXPECT_EQ(AccountView::emailOf(std::nullopt), QStringLiteral("-"));
    DirectusUser nameless;
    nameless.email = QStringLiteral("sari@toko.id");
    EXPECT_EQ(AccountView::nameOf(nameless), QStringLiteral("sari@toko.id"));
    // The first name wins unless it is blank after trimming. Here " " is passed over and " Toko "
    // comes back trimmed as "Toko"; with no second name the result is empty, not a blank string.
    EXPECT_EQ(AccountView::businessName(QStringLiteral(" "), QStringLiteral(" Toko ")),
              QStringLiteral("Toko"));
    EXPECT_EQ(AccountView::businessName(QStringLiteral(" "), std::nullopt), std::nullopt);
    // The mode is decided before the flag: in Lite a migration is not needed even when the flag is
    // true.
    EXPECT_EQ(AccountView::migrationLabel(AppMode::Lite, true), QStringLiteral("Tidak diperlukan"));
    EXPECT_EQ(AccountView::migrationLabel(AppMode::Pro, false),
              QStringLiteral("Belum dimigrasikan"));
    // The widths sit on both sides of the two limits: 479 gives one column and 480 two, 719 still
    // two and 720 four. Each limit belongs to the wider layout.
    const struct
    {
        int width;
        int columns;
    } widths[] = {{719, 2}, {720, 4}, {479, 1}, {480, 2}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.width);
        EXPECT_EQ(AccountView::metricColumns(w.width), w.columns);
    }
}

TEST_F(AccountPageTest, PhoneWithoutUserShowsPlaceholders)
{
    // A finished restore that found nobody: no user, but the second field is true.
    session->set({std::nullopt, true});
    AccountPage *page = show({390, 844});
    EXPECT_FALSE(page->showsTablet());
    EXPECT_EQ(textOf(page, "accountName"), QStringLiteral("Pengguna"));
    EXPECT_EQ(textOf(page, "accountEmail"), QStringLiteral("-"));
    // Without a user the page falls back to the owner role, and the menu below has to agree with
    // that text by starting with the owner's business profile.
    EXPECT_EQ(textOf(page, "accountRoleMode"), QStringLiteral("Owner · Lite"));
    // The phone layout has a menu; it is dereferenced next, so a missing one ends the test here.
    ASSERT_TRUE(page->menu());
    EXPECT_EQ(page->menu()->shownSections().first().entries.first().label,
              QStringLiteral("Profil Bisnis"));
}

TEST_F(AccountPageTest, TabletOverviewOfALiteTenantWithoutBusinessName)
{
    AccountPage *page = show({1280, 800});
    EXPECT_TRUE(page->showsTablet());
    // The page draws again when the tenant record's fetch ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detailValues(page).size() == 6; }, 10000));
    // The blank default name is treated as missing, and the header and the third detail value must
    // both say so.
    EXPECT_EQ(textOf(page, "accountBusinessName"), QStringLiteral("Belum dilengkapi"));
    // Joining the six values checks their order as well as their text. "Tidak diperlukan" is the
    // migration label for Lite, the same one the helper test expects.
    EXPECT_EQ(detailValues(page).join(QLatin1Char('|')).toStdString(),
              "Sari Dewi|sari@toko.id|Belum dilengkapi|Owner|Data lokal|Tidak diperlukan");
    for (const QWidget *value : page->findChildren<QWidget *>(QStringLiteral("accountDetailValue")))
        EXPECT_FALSE(value->property("highlighted").toBool());
    // Short values with room to spare are shown whole.
    for (const BdElidedLabel *value :
         page->findChildren<BdElidedLabel *>(QStringLiteral("accountDetailValue")))
        EXPECT_EQ(value->linesAt(value->width()).value(0), value->text());
    // Narrowed below the tablet line the same page becomes the phone menu.
    window.resize(390, 844);
    // The switch of layout may come only after resize events have been handled, so it is polled
    // rather than read right after the resize.
    EXPECT_TRUE(waitUntil([&] { return !page->showsTablet(); }));
    EXPECT_TRUE(page->menu());
}

TEST_F(AccountPageTest, TabletOverviewCutsALongEmailAndBusinessNameAtTheirEnd)
{
    const QString email = QStringLiteral("pemilik.toko.kelontong.sumber.rejeki.makmur.sentosa."
                                         "abadi.jaya.sejahtera.bersama.selamanya@contoh-usaha-"
                                         "keluarga-besar.co.id");
    DirectusUser owner = user(kShellRoles.owner);
    // The address is changed on a copy before the session is set, so the page sees one complete
    // user from its first drawing on.
    owner.email = email;
    session->set({owner, true});
    const QString business = QStringLiteral("Toko Kelontong Sumber Rejeki Makmur Sentosa Abadi "
                                            "Jaya Sejahtera Bersama Keluarga Besar Selamanya");
    // Replaces the whole notifier. This works because the provider's factory reads the member
    // later, when show() builds the page.
    businessName =
        std::make_shared<SettingValueNotifier>(AsyncValue<std::optional<QString>>::data(business));
    AccountPage *page = show({1280, 800});
    ASSERT_TRUE(QTest::qWaitFor([&] { return detailValues(page).size() == 6; }, 10000));
    // Each long text appears twice, once in the header and once among the detail values, and has
    // to fit in both places.
    const struct
    {
        const char *name;
        QString text;
    } shown[] = {{"accountEmail", email},
                 {"accountDetailValue", email},
                 {"accountBusinessName", business},
                 {"accountDetailValue", business}};
    for (const auto &s : shown) {
        SCOPED_TRACE(s.name);
        const QString line = shownLine(page, QString::fromLatin1(s.name), s.text);
        // Whole, or its start followed by an ellipsis.
        EXPECT_TRUE(line == s.text
                    || (line.startsWith(s.text.left(12)) && line.endsWith(QChar(0x2026))))
            << line.toStdString();
    }
}

// On a phone the profile's name and e-mail take two lines at most, the second ending in "…"
// when the text goes on; an address breaks inside where it has no blank.
TEST_F(AccountPageTest, PhoneProfileEndsALongNameAndEmailInAnEllipsis)
{
    const QString email = QStringLiteral("pemilik.toko.kelontong.sumber.rejeki.makmur.sentosa."
                                         "abadi.jaya.sejahtera@contohusahakeluargabesar.co.id");
    DirectusUser owner = user(kShellRoles.owner);
    owner.email = email;
    // Both parts of the name are long, so that together they run past two phone lines and force
    // the cut.
    owner.firstName = QStringLiteral("Bapak Raden Mas Haji Muhammad Abdurrahman");
    owner.lastName = QStringLiteral("Wicaksono Kusumawardhana Prawiranegara Hadiningrat");
    session->set({owner, true});
    AccountPage *page = show({390, 844});
    ASSERT_TRUE(waitUntil([&] { return page->findChild<BdElidedLabel *>("accountEmail"); }));
    for (const char *name : {"accountName", "accountEmail"}) {
        SCOPED_TRACE(name);
        const auto *shown = page->findChild<BdElidedLabel *>(QString::fromLatin1(name));
        ASSERT_NE(shown, nullptr);
        // The line breaks depend on the width, so the label must have been laid out and shown
        // before they are computed.
        ASSERT_TRUE(waitUntil([&] { return shown->width() > 0 && shown->isVisible(); }));
        const QStringList lines = shown->linesAt(shown->width());
        // Exactly two: one line would mean the text was cut too early, three that the limit was
        // not kept.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        // Measures with the label's own text font; another font would give widths that say nothing
        // about what is drawn.
        const QFontMetrics metrics(shown->textFont());
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), shown->width()) << line.toStdString();
        // The label must be at least as tall as its text needs at this width, or the second line
        // would be clipped.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    }
    // Long texts must not push the page wider than the phone window either.
    expectInsideWindow(&window);
}

TEST_F(AccountPageTest, ProSignOutIsBusyOnlyWhileLogoutRuns)
{
    // Set before show(), so that the sign-out starts with the Pro confirmation and not with the
    // backup prompt of Lite.
    setMode(AppMode::Pro);
    AccountPage *page = show({390, 844});
    page->signOutButton()->click();
    BdConfirmDialog *dialog = confirmDialog();
    ASSERT_TRUE(dialog);
    // An open question is not yet a running logout: the overlay may appear only after the
    // confirmation.
    EXPECT_EQ(page->overlay(), nullptr);
    dialog->confirmButton()->click();
    // From here on the promise exists and is unfinished, so the busy state below holds until the
    // test ends it.
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    EXPECT_EQ(unsentChecks, 1);
    EXPECT_TRUE(page->isBusy());
    ASSERT_TRUE(page->overlay());
    EXPECT_EQ(page->overlay()->objectName(), QStringLiteral("logout_loading_overlay"));
    EXPECT_EQ(page->overlay()->accessibleName(), QStringLiteral("Sedang keluar dari akun"));
    EXPECT_EQ(page->signOutButton()->text(), QStringLiteral("Sedang keluar..."));
    // A second request while busy does nothing.
    page->logout();
    EXPECT_TRUE(staysFalse([&] { return confirmDialog() != nullptr; }, 100));

    // Finishing a void promise without an exception is how the fake reports a successful logout.
    logoutPromise->finish();
    EXPECT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(page->overlay(), nullptr);
    // Still one, so the request made while busy did not start a second logout later on.
    EXPECT_EQ(logouts, 1);
}

TEST_F(AccountPageTest, LoyaltyRefusalIsShownAndKeepsTheSession)
{
    setMode(AppMode::Pro);
    AccountPage *page = show({390, 844});
    // Calls logout() directly; it opens the same confirmation as the button does.
    page->logout();
    BdConfirmDialog *dialog = confirmDialog();
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    const LoyaltyPendingException refused(QStringLiteral("ord-7"));
    // The exception has to be stored before finish(), because a finished promise takes no further
    // result.
    logoutPromise->setException(std::make_exception_ptr(refused));
    logoutPromise->finish();
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(page) != nullptr; }));
    // The refusal's own wording is shown, not the general notice for a failed sign-out.
    EXPECT_EQ(BdSnackbar::shownOn(page)->message(), refused.userText());
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(page->overlay(), nullptr);
    // The fake logout leaves the session alone, so this shows that the page does not clear the
    // user by itself after a refusal.
    EXPECT_TRUE(session->state().user.has_value());
}

TEST_F(AccountPageTest, FailedSignOutSequenceShowsTheNoticeOnce)
{
    AccountPage *page = show({390, 844});
    // A copy, because set() replaces the state it is read from.
    const DirectusUser user = *session->state().user;
    // The third field marks a sign-out in progress. The page turns busy from the session alone,
    // without its own logout() having been called.
    session->set({user, true, true});
    EXPECT_TRUE(page->isBusy());
    // Progress ends together with a failure, which has to release the page and bring up the
    // general notice.
    session->set({user, true, false, failure()});
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(page) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(page)->message(),
              QStringLiteral("Gagal keluar. Silakan coba lagi."));
    EXPECT_FALSE(page->isBusy());
}

TEST_F(AccountPageTest, LiteSignOutOffersTheBackupFirst)
{
    AccountPage *page = show({390, 844});
    page->logout();
    ExitBackupPrompt *prompt = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The prompt may be a window itself or sit inside one, so each top-level widget is tested
        // and then searched for visible prompts.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<ExitBackupPrompt *>(top); found && found->isVisible())
                prompt = found;
            for (auto *found : top->findChildren<ExitBackupPrompt *>())
                if (found->isVisible())
                    prompt = found;
        }
        return prompt != nullptr;
    }));
    // Nothing is logged out while the prompt is open; its leave button is what lets the sequence
    // go on.
    EXPECT_EQ(logouts, 0);
    prompt->leaveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    // Past the prompt, Lite shows the same overlay as Pro until the logout's promise is finished.
    EXPECT_TRUE(page->overlay());
    logoutPromise->finish();
    EXPECT_TRUE(waitUntil([&] { return page->overlay() == nullptr; }));
}
