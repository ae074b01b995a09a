/*
 * Tests how receipt settings are read from stored values and how the page saves them to the
 * in-memory database. Reading is checked on plain maps, without a page. The page tests then open
 * it over stored values, edit the fields, press the button and read the keys back. The page writes
 * its keys one after another and not as a single unit, so a failure partway leaves the earlier
 * ones stored.
 */
#include "ui/settings/receipt_format_page.h"

#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_radio_group.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_switch_tile.h"
#include "ui/core/widgets/bd_text_field.h"
#include "data/local/app_database.h"
#include "application/settings/settings_providers.h"
#include "application/settings/data/settings_repository.h"
#include "support/signed_in_fixture.h"
#include "support/worker_settings.h"
#include "support/wait.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Values = QHash<QString, std::optional<QString>>;

// The page over the real settings store on the fixture's in-memory database.
class ReceiptFormatPageTest : public SignedInFixture
{
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        host.resize(390, 844);
        host.show();
    }
    WorkerSettings settings() { return WorkerSettings(container); }
    // Waits until the stored values have been loaded, so a test must write any starting values
    // before calling this.
    std::unique_ptr<ReceiptFormatPage> open()
    {
        auto page = std::make_unique<ReceiptFormatPage>(container, &host);
        page->resize(host.size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }
    // Makes the database refuse one key while others are still accepted. A save may add a row or
    // change one, so both events get a trigger, named refuse_INSERT and refuse_UPDATE. The names
    // do not contain the key, so a second call on the same database would clash with the first.
    void refuseKey(const QString &key)
    {
        const auto db = container.read(appDatabaseProvider);
        runAsync([db, key] {
            for (const char *event : {"INSERT", "UPDATE"})
                db->connection().executeScript(
                    QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON setting_general WHEN "
                                   "NEW.name = '%2' BEGIN SELECT RAISE(ABORT, 'disk penuh'); END;")
                        .arg(QLatin1String(event), key));
        }).waitForFinished();
    }

    QWidget host;
};

} // namespace

TEST(ReceiptFormatTest, ReadsDefaultsLegacySeparatorAndUnknownStyles)
{
    // The style key is looked at first: with the unknown "bold" stored the result is "full", even
    // though the older flag is "0". That flag counts when no style is stored, where "0" gives
    // "blank".
    const struct
    {
        const char *name;
        Values values;
        bool logo;
        QString separator;
        bool drawer;
    } cases[] = {
        {"nothing stored", {}, true, QStringLiteral("full"), false},
        {"only the older flag off",
         {{QStringLiteral("receipt_separator"), QStringLiteral("0")}},
         true,
         QStringLiteral("blank"),
         false},
        {"unknown style",
         {{QStringLiteral("receipt_separator_style"), QStringLiteral("bold")},
          {QStringLiteral("receipt_separator"), QStringLiteral("0")}},
         true,
         QStringLiteral("full"),
         false},
        {"logo off, drawer on",
         {{QStringLiteral("receipt_print_logo"), QStringLiteral("0")},
          {QStringLiteral("cash_drawer_on_cash"), QStringLiteral("1")}},
         false,
         QStringLiteral("full"),
         true},
        {"drawer only as exactly 1",
         {{QStringLiteral("cash_drawer_on_cash"), QStringLiteral("true")}},
         true,
         QStringLiteral("full"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The drawer opens for the exact text "1" alone, so "true" counts as off, while the logo
        // is on unless it is stored as "0".
        const ReceiptFormat format = ReceiptFormat::fromValues(c.values);
        EXPECT_EQ(format.printLogo, c.logo);
        EXPECT_EQ(format.separator, c.separator);
        EXPECT_EQ(format.cashDrawer, c.drawer);
    }
    // The first choice offered is the full line, the same style that is used when nothing is
    // stored.
    EXPECT_EQ(std::get<1>(ReceiptFormatPage::separatorChoices().first()),
              QStringLiteral("Garis penuh  ( -------- )"));
}

// Starts from the older separator flag alone and checks that saving writes the new style key and
// leaves the older one as it was.
TEST_F(ReceiptFormatPageTest, LegacySeparatorOpensBlankAndSavesOnlyTheNewKeysInOrder)
{
    // Stored before the page opens, because the page takes its values when it loads.
    settings().set(QStringLiteral("receipt_separator"), QStringLiteral("0"));
    const auto page = open();
    EXPECT_EQ(page->separatorGroup()->value().toString(), QStringLiteral("blank"));
    EXPECT_TRUE(page->logoSwitch()->value());
    EXPECT_FALSE(page->drawerSwitch()->value());

    // Spaces alone are trimmed to an empty header, which is stored as an empty string and not left
    // out. The footer loses its outer spaces in the same way.
    page->headerField()->setText(QStringLiteral("   "));
    page->footerField()->setText(QStringLiteral(" Terima kasih "));
    QTest::mouseClick(page->drawerSwitch(), Qt::LeftButton);
    // Nothing is stored before the button.
    EXPECT_EQ(settings().get(QStringLiteral("cash_drawer_on_cash")), std::nullopt);
    page->saveButton()->click();
    // A save that ends at once is never seen busy: wait for what it stores.
    ASSERT_TRUE(waitUntil([&] {
        // Checks several keys, since they are not written together and one of them alone would not
        // show that the others have arrived.
        return settings().get(QStringLiteral("cash_drawer_on_cash")) == QStringLiteral("1")
               && settings().get(QStringLiteral("receipt_separator_style"))
                      == QStringLiteral("blank")
               && settings().get(QStringLiteral("receipt_footer"))
                      == QStringLiteral("Terima kasih");
    }));
    // The stored values can be seen before the page has finished its save, so the end of the busy
    // state needs its own wait.
    EXPECT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(settings().get(QStringLiteral("receipt_header")), QString());
    EXPECT_EQ(settings().get(QStringLiteral("receipt_footer")), QStringLiteral("Terima kasih"));
    EXPECT_EQ(settings().get(QStringLiteral("receipt_print_logo")), QStringLiteral("1"));
    EXPECT_EQ(settings().get(QStringLiteral("receipt_separator_style")), QStringLiteral("blank"));
    EXPECT_EQ(settings().get(QStringLiteral("cash_drawer_on_cash")), QStringLiteral("1"));
    // The older key still has the value set at the start, so the save has neither changed nor
    // removed it.
    EXPECT_EQ(settings().get(QStringLiteral("receipt_separator")), QStringLiteral("0"));
    ASSERT_TRUE(BdSnackbar::shownOn(page.get()));
    EXPECT_EQ(BdSnackbar::shownOn(page.get())->message(), QStringLiteral("Format struk disimpan"));
}

// Shows the order of saving: header, footer, logo, then separator. The refused logo stops the save
// there.
TEST_F(ReceiptFormatPageTest, AFailedThirdKeyKeepsTheFirstTwo)
{
    const auto page = open();
    // Set up after loading and before the save, so it affects nothing but the writes under test.
    refuseKey(QStringLiteral("receipt_print_logo"));
    page->headerField()->setText(QStringLiteral("Toko Sari"));
    page->footerField()->setText(QStringLiteral("Sampai jumpa"));
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return BdSnackbar::shownOn(page.get()) != nullptr; }));
    EXPECT_EQ(BdSnackbar::shownOn(page.get())->message(),
              QStringLiteral("Gagal menyimpan format struk"));
    // Checked without a wait: by the time the error is shown, the page must be ready for another
    // try.
    EXPECT_FALSE(page->isBusy());
    // The two texts were written before the failure and are not rolled back.
    EXPECT_EQ(settings().get(QStringLiteral("receipt_header")), QStringLiteral("Toko Sari"));
    EXPECT_EQ(settings().get(QStringLiteral("receipt_footer")), QStringLiteral("Sampai jumpa"));
    // Comes after the refused key, so it was not written at all.
    EXPECT_EQ(settings().get(QStringLiteral("receipt_separator_style")), std::nullopt);
}
