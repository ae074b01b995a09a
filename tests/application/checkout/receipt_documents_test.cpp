/*
 * Checks how the business part of a receipt is read from the settings and how it shows in the
 * finished PDF. Tests write settings rows, wait for the future that reads them and compare the
 * name, logo or separator that comes out. The fixture replaces the providers for settings, sync,
 * connectivity and user, so the rows decide the result.
 */
#include "application/checkout/receipt_documents.h"

#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/database/database_providers.h"
#include "application/core/providers/provider_container.h"
#include "application/core/session/session_providers.h"
#include "application/core/sync/sync_service_providers.h"
#include "data/local/daos/setting_dao.h"
#include "data/sync/sync_recorder.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps null apart from empty text: null gives an unset optional, "" an optional holding an empty
// string. The tables below rely on this to tell an unset setting from one stored empty.
std::optional<QString> text(const char *value)
{
    return value ? std::optional(QString::fromLatin1(value)) : std::nullopt;
}

// The receipt reads through the settings store of an offline lite shop.
class ReceiptDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.overrideWithValue(settingDaoProvider, settings);
        container.overrideWithValue(syncRecorderProvider, std::shared_ptr<SyncRecorder>());
        container.overrideWithValue(isOnlineProvider, false);
        container.overrideWithValue(signedInUserProvider, std::optional<DirectusUser>());
    }

    // A null value clears what an earlier case stored. The settings last for the whole test, so
    // each case has to set every key it depends on.
    void set(const char *key, const char *value)
    {
        settings->setValue(QString::fromLatin1(key), text(value));
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns T.
    template<typename T>
    T settled(const QFuture<T> &future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    OrderDetail detail() const
    {
        OrderDetail paid;
        OrderRow order;
        order.id = QStringLiteral("o-1");
        order.number = QStringLiteral("SO-1");
        order.total = 1000;
        paid.order = order;
        return paid;
    }

    TestDatabase db;
    std::shared_ptr<SettingDao> settings = std::make_shared<SettingDao>(db);
    ProviderContainer container;
};

TEST_F(ReceiptDocumentsTest, PrintHonoursTheLogoSwitchWhileShareAlwaysCarriesIt)
{
    // A real, if tiny, PNG is needed because the test looks for an image in the PDF, which text
    // that does not decode could not supply.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    settings->setValue(QStringLiteral("business_logo"), QString::fromLatin1(png.toBase64()));

    const struct
    {
        const char *name;
        // Only "0" turns the printed logo off; an unset switch prints it.
        const char *printLogo; // none: no row
        bool printed;
    } cases[] = {
        {"switched off", "0", false}, {"switched on", "1", true}, {"unset", nullptr, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("receipt_print_logo", c.printLogo);
        const ReceiptBusiness printed = settled(ReceiptDocuments::business(container, true));
        const ReceiptBusiness shared = settled(ReceiptDocuments::business(container, false));
        // The marker is how a PDF declares an image object, so finding it in the raw bytes shows
        // that the logo was embedded.
        EXPECT_EQ(ReceiptDocuments::receipt(printed, detail()).contains("/Subtype /Image"),
                  c.printed);
        EXPECT_TRUE(ReceiptDocuments::receipt(shared, detail()).contains("/Subtype /Image"));
    }
}

TEST_F(ReceiptDocumentsTest, BusinessNameAndLogoFallBack)
{
    const struct
    {
        // The name is trimmed before it is judged, so three spaces count as no name and give the
        // default, while " Kedai Sari " loses its outer spaces. The logo text is returned as
        // stored, without being decoded.
        const char *name;
        const char *logo;
        QString expectedName;
        std::optional<QString> expectedLogo;
    } cases[] = {
        {nullptr, nullptr, QStringLiteral("Brindo"), std::nullopt},
        {"", "", QStringLiteral("Brindo"), std::nullopt}, // stored empty: no fetch, no logo
        {"   ", "iVBO", QStringLiteral("Brindo"), QStringLiteral("iVBO")},
        {" Kedai Sari ", nullptr, QStringLiteral("Kedai Sari"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "-");
        set("business_name", c.name);
        set("business_logo", c.logo);
        const ReceiptBusiness business = settled(ReceiptDocuments::business(container, false));
        EXPECT_EQ(business.name, c.expectedName);
        EXPECT_EQ(business.logo, c.expectedLogo);
    }
    // The file name is built from the order number, here SO-1.
    EXPECT_EQ(ReceiptDocuments::shareFileName(*detail().order), QStringLiteral("Struk-SO-1.pdf"));
}

TEST_F(ReceiptDocumentsTest, SeparatorReadsTheStyleThenTheOlderSwitch)
{
    const struct
    {
        // The older switch counts only when no style is stored. "Dashed" with the switch at "0"
        // gives Full and not Blank: matching is case-sensitive, and an unknown style still
        // overrides the switch.
        const char *style;
        const char *older;
        ReceiptSeparator expected;
    } cases[] = {{nullptr, "0", ReceiptSeparator::Blank},
                 {nullptr, nullptr, ReceiptSeparator::Full},
                 {nullptr, "1", ReceiptSeparator::Full},
                 {"Dashed", "0", ReceiptSeparator::Full},
                 {"bold", nullptr, ReceiptSeparator::Full},
                 {"dashed", nullptr, ReceiptSeparator::Dashed},
                 {"dotted", nullptr, ReceiptSeparator::Dotted},
                 {"blank", nullptr, ReceiptSeparator::Blank},
                 {"none", "0", ReceiptSeparator::None}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.style ? c.style : "-") + "/" + (c.older ? c.older : "-"));
        set("receipt_separator_style", c.style);
        set("receipt_separator", c.older);
        EXPECT_EQ(settled(ReceiptDocuments::readSeparator(container)), c.expected);
    }
}

} // namespace
