/*
 * Tests the payment method list and its form over the settings store of an in-memory database, so
 * what a page saves is read back from the table. The list is opened as a child of a phone-sized
 * host, while a form is pushed onto that host and reports through a callback whether it was saved.
 * Changes made beside the list must reach it without a manual refresh. Store work ends later than
 * the click that starts it, so tests wait for a row, a closed form or a snackbar before they read
 * the result.
 */
#include "ui/settings/payment_method_form_page.h"
#include "ui/settings/payment_methods_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_picker_field.h"
#include "ui/core/widgets/bd_segmented.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "application/settings/payment_methods.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "ui/settings/widgets/tap_switch.h"
#include "support/signed_in_fixture.h"
#include "support/worker_settings.h"
#include "support/wait.h"
#include "support/window_fit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The pages over the real settings store of the in-memory database.
class PaymentMethodsPageTest : public SignedInFixture
{
protected:
    // Adds the built-in cash row after the base setup, because the container that gives the
    // database comes from there.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        host.resize(390, 844);
        host.show();
        // The built-in cash method as the default data names it.
        const auto db = container.read(appDatabaseProvider);
        // The script runs as an asynchronous task, and waiting for it ensures the cash row exists
        // before a test opens a page or reads the table.
        runAsync([db] {
            db->connection().executeScript(
                QStringLiteral("INSERT INTO setting_payment_methods (name, label, type, status) "
                               "VALUES ('cash', 'Tunai', 'cash', 'Active');"));
        }).waitForFinished();
    }
    WorkerSettings settings() { return WorkerSettings(container); }
    // Searches by the method's name, which is its key, not by the label the user sees: "GoPay" is
    // stored under "gopay". It reads the store again on each call and gives nothing for an absent
    // method, which is how deletion is checked.
    std::optional<SettingPaymentMethod> stored(const QString &name)
    {
        for (const SettingPaymentMethod &method : settings().paymentMethods())
            if (method.name == name)
                return method;
        return std::nullopt;
    }
    // Returns once the list has its data. The host owns the page as its parent, so callers do not
    // delete it.
    PaymentMethodsPage *openList()
    {
        auto *page = new PaymentMethodsPage(container, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(
            waitUntil([&] { return page->asyncView()->mode() == BdAsyncView::Mode::Data; }));
        return page;
    }
    // An empty method opens the form for a new entry, a given one opens it for editing. The
    // callback sets closedWith when the form leaves, so a test that opens several forms must reset
    // that member in between, or its next wait ends at once on the old result.
    PaymentMethodFormPage *openForm(std::optional<SettingPaymentMethod> method)
    {
        auto *form = new PaymentMethodFormPage(container, std::move(method));
        PushedPage::push(&host, form, [this](bool result) { closedWith = result; });
        return form;
    }
    static QString textIn(QWidget *root, const char *name)
    {
        auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }

    const QString cash = QStringLiteral("cash");
    // Empty while a form is open, true after a save, and false when the form was left without
    // saving.
    std::optional<bool> closedWith;
    // Declared last so that it is destroyed first, while closedWith, which the form's callback
    // writes to, still exists.
    QWidget host;
};

} // namespace

// Needs no fixture, as the text comes from the method and a map from account id to account name.
TEST(PaymentMethodTextTest, SubtitleOfTypeAndAccount)
{
    SettingPaymentMethod method;
    method.type = QStringLiteral("cash");
    EXPECT_EQ(PaymentMethodText::subtitle(method, {}),
              QStringLiteral("Tunai • Akun terima belum diatur"));
    method.type = QStringLiteral("cashless");
    method.receiptAccount = QStringLiteral("acc-gone");
    // An account that is set but not found in the map reads "-", which differs from the "belum
    // diatur" shown when no account is set.
    EXPECT_EQ(PaymentMethodText::subtitle(method, {}), QStringLiteral("Non-tunai • Akun: -"));
    EXPECT_EQ(
        PaymentMethodText::subtitle(method, {{QStringLiteral("acc-gone"), QStringLiteral("Kas")}}),
        QStringLiteral("Non-tunai • Akun: Kas"));
    // These five names are fixed; the form gives no delete button for such a method, as the cash
    // row shows in a later test.
    for (const char *name : {"cash", "qris", "transfer", "debit", "credit"})
        EXPECT_TRUE(PaymentMethodText::isBuiltIn(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(PaymentMethodText::isBuiltIn(QStringLiteral("gopay")));
}

TEST_F(PaymentMethodsPageTest, NewMethodFormStartsCashlessWithoutAccount)
{
    PaymentMethodFormPage *form = openForm(std::nullopt);
    EXPECT_EQ(form->typeControl()->value().toString(), QStringLiteral("cashless"));
    EXPECT_FALSE(form->chosenAccount());
    EXPECT_TRUE(form->accountField()->isPlaceholder());
    // Checks the line's own hidden flag and not isVisible(), which would also depend on whether
    // its parents are shown.
    EXPECT_FALSE(form->noAccountLine()->isHidden());
    EXPECT_EQ(form->deleteButton(), nullptr);

    // A name of spaces counts as empty. It is refused during the click, so the message is there
    // without a wait.
    form->nameField()->setText(QStringLiteral("   "));
    form->saveButton()->click();
    ASSERT_TRUE(BdSnackbar::shownOn(form));
    EXPECT_EQ(BdSnackbar::shownOn(form)->message(), QStringLiteral("Nama metode wajib diisi"));

    // The one typed text gives two values: the label is trimmed to "GoPay", and the name used as
    // key becomes "gopay".
    form->nameField()->setText(QStringLiteral(" GoPay "));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_TRUE(*closedWith);
    const std::optional<SettingPaymentMethod> added = stored(QStringLiteral("gopay"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->label, QStringLiteral("GoPay"));
    EXPECT_EQ(added->type, QStringLiteral("cashless"));
}

// Adds a method behind the page's back, then switches it off on the page, and checks that it
// leaves the checkout's list but keeps its row here.
TEST_F(PaymentMethodsPageTest, ListSplitsBuiltInAndCustomAndSwitchesInPlace)
{
    // The checkout's list, kept alive as the checkout keeps it.
    container.listen<std::shared_ptr<FutureNotifier<QList<SettingPaymentMethod>>>>(
        activePaymentMethodsProvider, &host, [](const auto &) {});
    PaymentMethodsPage *page = openList();
    EXPECT_EQ(textIn(page->customCard(), "customEmpty"),
              QStringLiteral("Belum ada metode kustom. Tambah lewat tombol \"+ Tambah\" di kanan "
                             "atas."));
    ASSERT_TRUE(page->rowOf(cash));
    EXPECT_FALSE(page->rowOf(cash)->findChild<QLabel *>(QStringLiteral("customBadge")));

    // Returns the stored name, which rowOf() takes as its key. No account has the id "acc-gone",
    // so the subtitle ends in "-".
    const QString gopay = settings().addPaymentMethod(
        QStringLiteral("GoPay"), QStringLiteral("acc-gone"), QStringLiteral("cashless"));
    // The list follows the table: no refresh by hand.
    ASSERT_TRUE(waitUntil([&] { return page->rowOf(gopay) != nullptr; }));
    EXPECT_TRUE(page->rowOf(gopay)->findChild<QLabel *>(QStringLiteral("customBadge")));
    EXPECT_EQ(textIn(page->rowOf(gopay), "methodSubtitle"), QStringLiteral("Non-tunai • Akun: -"));

    // Off: gone from the checkout's list, still here with its switch off.
    page->rowOf(gopay)->findChild<TapSwitch *>()->flip();
    // The row is looked up and tested for null on each poll, because the list may rebuild its rows
    // when the table changes and an older row pointer could be gone.
    ASSERT_TRUE(waitUntil([&] {
        return page->rowOf(gopay) && !page->rowOf(gopay)->findChild<TapSwitch *>()->isOn();
    }));
    // Gives an empty list while the provider is loading or has failed, so an absent name proves
    // nothing until some other name is present.
    const auto offered = [&] {
        QStringList names;
        const auto &state = container.read(activePaymentMethodsProvider)->state();
        if (state.hasValue() && !state.isLoading())
            for (const SettingPaymentMethod &method : state.value())
                names << method.name;
        return names;
    };
    // Waiting for the cash method shows that the list has loaded. After that, the missing GoPay
    // means it was really left out.
    ASSERT_TRUE(waitUntil([&] { return offered().contains(cash); }));
    EXPECT_FALSE(offered().contains(gopay));
}

// A custom method's name too long for a phone ends in an ellipsis before its "Kustom" badge,
// which stays whole beside it.
TEST_F(PaymentMethodsPageTest, LongCustomNameEndsWithAnEllipsisBeforeItsBadge)
{
    PaymentMethodsPage *page = openList();
    // Sizes and shown text are compared below, so the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QString label = QStringLiteral("Dompet Digital Koperasi Karyawan Sejahtera Bersama");
    const QString name =
        settings().addPaymentMethod(label, std::nullopt, QStringLiteral("cashless"));
    ASSERT_TRUE(waitUntil([&] { return page->rowOf(name) != nullptr; }));
    // Lets pending layout work for the new row finish before its geometry is read.
    QApplication::processEvents();
    QWidget *row = page->rowOf(name);
    const QWidget *title = row->findChild<QWidget *>(QStringLiteral("methodLabel"));
    const auto *badge = row->findChild<QLabel *>(QStringLiteral("customBadge"));
    ASSERT_TRUE(title && badge);
    // Takes the line as it is displayed, not the full label, since the shortening is what this
    // test is about.
    const QString shown = shownLine(title);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    // geometry() is relative to the parent widget, so this comparison relies on the label and the
    // badge sharing one parent.
    EXPECT_LT(title->geometry().right(), badge->geometry().left());
    // The badge must get at least its preferred width: the label gives way, not the badge.
    EXPECT_GE(badge->width(), badge->sizeHint().width());
    // Maps the badge's right edge into the host, where it may lie at 390 at most, the width set
    // for the host.
    EXPECT_LE(badge->mapTo(&host, QPoint(badge->width(), 0)).x(), host.width());
}

// Walks through the ways to leave the form in turn: leaving without saving, saving a new label,
// saving without the account, and deleting.
TEST_F(PaymentMethodsPageTest, EditKeepsOrClearsTheAccountAndOnlyCustomCanBeDeleted)
{
    EXPECT_EQ(openForm(stored(cash))->deleteButton(), nullptr);
    PushedPage::pop(PushedPage::top(&host));
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_FALSE(*closedWith); // left without saving
    // Clears the result of the form just left, so the next wait is for the next form.
    closedWith.reset();

    const QString gopay = settings().addPaymentMethod(
        QStringLiteral("GoPay"), QStringLiteral("acc-1"), QStringLiteral("cashless"));
    PaymentMethodFormPage *form = openForm(stored(gopay));
    ASSERT_TRUE(form->deleteButton());
    form->nameField()->setText(QStringLiteral("GoPay Toko"));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    // Still found under "gopay": changing the label does not change the key. The account, which
    // the user did not touch, must survive the save too.
    EXPECT_EQ(stored(gopay)->label, QStringLiteral("GoPay Toko"));
    EXPECT_EQ(stored(gopay)->receiptAccount, QStringLiteral("acc-1"));

    closedWith.reset();
    // Opens a new form from a fresh read of the row, so it starts with the label and account as
    // last saved.
    form = openForm(stored(gopay));
    form->chooseAccount(std::nullopt);
    EXPECT_FALSE(form->noAccountLine()->isHidden());
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    // Accepts both a missing account and an empty string, as either means that no account is set.
    EXPECT_FALSE(stored(gopay)->receiptAccount.value_or(QString()).size() > 0);

    closedWith.reset();
    form = openForm(stored(gopay));
    form->deleteButton()->click();
    BdConfirmDialog *dialog = nullptr;
    // Searches below the top-level windows first. The second loop is needed because findChildren()
    // does not return the widget it is called on, so a dialog that is itself a top-level window
    // would be missed.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *found : top->findChildren<BdConfirmDialog *>())
                if (found->isVisible())
                    dialog = found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<BdConfirmDialog *>(top); found && found->isVisible())
                dialog = found;
        return dialog != nullptr;
    }));
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    // The question names the method by its changed label, which shows that the form works from the
    // saved row.
    EXPECT_TRUE(texts.contains(QStringLiteral("Hapus metode?")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Metode \"GoPay Toko\" akan dihapus. Transaksi lama tidak terpengaruh.")));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_FALSE(stored(gopay));
}

// Makes the database refuse the new row, and checks that the user can read the error and try again
// without typing the name anew.
TEST_F(PaymentMethodsPageTest, FailedSaveKeepsTheFormOpen)
{
    const auto db = container.read(appDatabaseProvider);
    // The trigger aborts inserts into the table. It is created after the setup has added the cash
    // row, which would otherwise be refused too.
    runAsync([db] {
        db->connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse_methods BEFORE INSERT ON setting_payment_methods "
                           "BEGIN SELECT RAISE(ABORT, 'disk penuh'); END;"));
    }).waitForFinished();
    PaymentMethodFormPage *form = openForm(std::nullopt);
    form->nameField()->setText(QStringLiteral("Dana"));
    form->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(form) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(form)->message(),
              QStringLiteral("Gagal menyimpan metode pembayaran"));
    // The form has not reported a result, so it is still open; the typed name and the enabled save
    // button below make a second try possible.
    EXPECT_FALSE(closedWith.has_value());
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Dana"));
    EXPECT_TRUE(form->saveButton()->isEnabled());
}
