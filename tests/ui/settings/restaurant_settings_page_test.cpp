/*
 * Drives the restaurant settings page through its widgets and checks what ends up in the database,
 * with a table test for the percentage parser beside it. A page test seeds the rows it needs,
 * opens the page, waits for it to load, edits, saves, and reads the stored keys back through a
 * separate settings reader. The snackbar marks the end of a save, so keys are compared only after
 * its message has been read. The tests cover refused input, a payment method that is hidden or
 * inactive, and a write that fails halfway.
 */
#include "ui/settings/restaurant_settings_page.h"

#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_select.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "support/signed_in_fixture.h"
#include "support/worker_settings.h"
#include "support/wait.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The page over the real settings store and payment methods of the in-memory database.
class RestaurantSettingsPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        host.resize(390, 844);
        host.show();
    }
    WorkerSettings settings() { return WorkerSettings(container); }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The page has
    // both a Qt parent and a unique_ptr; the pointer goes at the end of the test body, before the
    // host, and the destructor takes the page out of the host's children, so it is deleted once.
    std::unique_ptr<RestaurantSettingsPage> open()
    {
        auto page = std::make_unique<RestaurantSettingsPage>(container, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return page->isLoaded(); }));
        return page;
    }
    QString saveAndRead(RestaurantSettingsPage &page)
    {
        page.saveButton()->click();
        (void)waitUntil([&] { return BdSnackbar::shownOn(&page) != nullptr; });
        const BdSnackbar *bar = BdSnackbar::shownOn(&page);
        // Copied out before the bar is deleted. Without a notice the text is empty, which matches
        // none of the expected messages.
        const QString message = bar ? bar->message() : QString();
        delete bar; // the next notice must be a new one
        return message;
    }

    // The index must exist in the popup, since at() does not tolerate one out of range. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void pick(BdSelect *select, int index)
    {
        select->openPopup();
        ASSERT_NE(select->popup(), nullptr);
        // Triggering an action from code does not close its menu, so the popup is closed by hand
        // if it is still there.
        select->popup()->actions().at(index)->trigger();
        if (select->popup())
            select->popup()->close();
    }

    QWidget host;
};

} // namespace

TEST(RestaurantPercentageTest, WholeNumbersFromZeroToHundred)
{
    const struct
    {
        const char *text;
        std::optional<int> value;
    } cases[] = {
        {"100", 100}, {"101", std::nullopt}, {"007", 7},           {"", std::nullopt}, {" 5 ", 5},
        {"0", 0},     {"-1", std::nullopt},  {"1.5", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePercentage(QString::fromLatin1(c.text)), c.value);
    }
}

TEST_F(RestaurantSettingsPageTest, PercentagesAreCheckedWhateverTheSwitches)
{
    const auto page = open();
    EXPECT_FALSE(page->taxSwitch()->value());
    // The tax switch is off here, yet an empty tax field still blocks the save.
    page->taxField()->setText(QString());
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Persentase harus antara 0 sampai 100"));
    // No value at all, not a stored "off": the check comes before the first write.
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_tax_enabled")), std::nullopt);

    // Typing keeps digits only, three at most.
    QTest::mouseClick(page->taxSwitch(), Qt::LeftButton);
    auto *edit = page->taxField()->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    // The field is still empty from above. The "a" is dropped, 1, 0 and 0 fill the three places,
    // and the 7 no longer fits, which leaves 100.
    QTest::keyClicks(edit, QStringLiteral("1a007"));
    EXPECT_EQ(page->taxField()->text(), QStringLiteral("100"));
    // Three digits satisfy the typing rule, so only the range check at saving can refuse 101.
    page->serviceField()->setText(QStringLiteral("101"));
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Persentase harus antara 0 sampai 100"));
    page->serviceField()->setText(QStringLiteral("007"));
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Pengaturan restoran disimpan"));
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_tax_enabled")), QStringLiteral("1"));
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_tax_percentage")), QStringLiteral("100"));
    // The parsed number is stored, not the typed text: 007 becomes 7.
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_service_percentage")), QStringLiteral("7"));
    // A mode nobody touched is written as well, with its default.
    EXPECT_EQ(settings().get(QStringLiteral("self_order_payment_mode")), QStringLiteral("Cashier"));
    EXPECT_EQ(settings().get(QStringLiteral("self_order_receipt_payment_method")), QString());
    // The reload its own save causes leaves the edits on screen.
    EXPECT_EQ(page->serviceField()->text(), QStringLiteral("007"));
}

TEST_F(RestaurantSettingsPageTest, SandboxNeedsAMethodAndCashierKeepsIt)
{
    const QString qris = settings().addPaymentMethod(QStringLiteral("QRIS Toko"), std::nullopt,
                                                     QStringLiteral("non_cash"));
    const auto page = open();
    EXPECT_FALSE(page->methodSelect()->isVisibleTo(page.get()));
    pick(page->modeSelect(), 1);
    EXPECT_EQ(page->state().selfOrderPaymentMode, QStringLiteral("Sandbox"));
    EXPECT_TRUE(page->methodSelect()->isVisibleTo(page.get()));
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Pilih akun penerimaan pembayaran Self Order"));
    // A refused save leaves the mode unwritten, although the page already shows Sandbox.
    EXPECT_EQ(settings().get(QStringLiteral("self_order_payment_mode")), std::nullopt);

    // The methods arrive on their own time, and pick() needs the entry to exist before it can
    // choose index 0.
    ASSERT_TRUE(waitUntil([&] { return page->methodSelect()->items().size() == 1; }));
    pick(page->methodSelect(), 0);
    // Back to the cashier: the list hides, the choice stays and is stored.
    pick(page->modeSelect(), 0);
    EXPECT_FALSE(page->methodSelect()->isVisibleTo(page.get()));
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Pengaturan restoran disimpan"));
    EXPECT_EQ(settings().get(QStringLiteral("self_order_payment_mode")), QStringLiteral("Cashier"));
    EXPECT_EQ(settings().get(QStringLiteral("self_order_receipt_payment_method")), qris);
}

TEST_F(RestaurantSettingsPageTest, StoredLiveAndInactiveMethodShowAndSaveAgain)
{
    const QString old = settings().addPaymentMethod(QStringLiteral("Dompet Lama"), std::nullopt,
                                                    QStringLiteral("non_cash"));
    // Deactivated and stored before the page opens, so the page meets a choice it would not offer
    // today.
    settings().setPaymentActive(old, false);
    settings().set(QStringLiteral("self_order_payment_mode"), QStringLiteral("Live"));
    settings().set(QStringLiteral("self_order_receipt_payment_method"), old);
    const auto page = open();
    EXPECT_EQ(page->modeSelect()->value().toString(), QStringLiteral("Live"));
    // The select shows its hint in place of a name, but the stored id survives the save below.
    EXPECT_TRUE(page->methodSelect()->showsHint());
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Pengaturan restoran disimpan"));
    EXPECT_EQ(settings().get(QStringLiteral("self_order_receipt_payment_method")), old);

    // Once changed, Live cannot be chosen again.
    pick(page->modeSelect(), 1);
    // The popup still holds a third entry, as pick() indexes into it; triggering it leaves the
    // mode at Sandbox.
    pick(page->modeSelect(), 2);
    EXPECT_EQ(page->state().selfOrderPaymentMode, QStringLiteral("Sandbox"));
}

TEST_F(RestaurantSettingsPageTest, AFailedWriteStopsAtItsKey)
{
    const auto db = container.read(appDatabaseProvider);
    runAsync([db] {
        // The trigger rejects just this one key, so writes made before it succeed. It has to be in
        // place before the page saves, hence the wait.
        db->connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse_service BEFORE INSERT ON setting_general WHEN "
                           "NEW.name = 'restaurant_service_enabled' BEGIN SELECT RAISE(ABORT, "
                           "'disk penuh'); END;"));
    }).waitForFinished();
    const auto page = open();
    QTest::mouseClick(page->taxSwitch(), Qt::LeftButton);
    EXPECT_EQ(saveAndRead(*page), QStringLiteral("Gagal menyimpan pengaturan"));
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_tax_enabled")), QStringLiteral("1"));
    // The test never types a percentage, so 10 is the value the page started with. It stays stored
    // after the failure: the keys are written one by one and earlier ones are not rolled back.
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_tax_percentage")), QStringLiteral("10"));
    // This key comes after the refused one and is never reached.
    EXPECT_EQ(settings().get(QStringLiteral("restaurant_kitchen_auto_print")), std::nullopt);
}
