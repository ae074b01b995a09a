/*
 * Checks how stored settings shape a receipt: whether the PDF carries the logo, which business
 * name it shows and which separator it draws. The fixture keeps a settings table in a test
 * database, each test writes rows there and then calls ReceiptDocuments, which reads them afresh
 * on each call, so one test can go through several cases on the same database.
 */
#include "features/checkout/application/receipt_documents.h"

#include "data/local/daos/setting_dao.h"
#include "support/test_database.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class ReceiptDocumentsTest : public ::testing::Test
{
protected:
    void set(const char *key, const char *value)
    {
        settings.setValue(QString::fromLatin1(key), QString::fromLatin1(value));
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
    SettingDao settings{db};
};

TEST_F(ReceiptDocumentsTest, PrintHonoursTheLogoSwitchWhileShareAlwaysCarriesIt)
{
    // The logo has to be a real picture for the PDF to embed it, so a small blue square is encoded
    // as PNG and stored as base64 text.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    settings.setValue(QStringLiteral("business_logo"), QString::fromLatin1(png.toBase64()));

    const struct
    {
        const char *name;
        const char *printLogo; // none: no row
        // A missing row counts as switched on; only the stored 0 leaves the logo off the printed
        // receipt.
        bool printed;
    } cases[] = {
        {"switched off", "0", false}, {"switched on", "1", true}, {"unset", nullptr, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(QStringLiteral("receipt_print_logo"),
                          c.printLogo ? std::optional(QString::fromLatin1(c.printLogo))
                                      : std::nullopt);
        EXPECT_EQ(ReceiptDocuments::receipt(settings, detail(), true).contains("/Subtype /Image"),
                  c.printed);
        // The same setting is in force here, but with false as the last argument the logo stays in
        // even when the switch is 0.
        EXPECT_TRUE(
            ReceiptDocuments::receipt(settings, detail(), false).contains("/Subtype /Image"));
    }
}

TEST_F(ReceiptDocumentsTest, BusinessNameIsTrimmedOrTheProductName)
{
    EXPECT_EQ(ReceiptDocuments::businessNameOrDefault(settings), QStringLiteral("Brindo"));
    set("business_name", "   ");
    // Spaces alone trim down to nothing, which counts as no name and gives the default.
    EXPECT_EQ(ReceiptDocuments::businessNameOrDefault(settings), QStringLiteral("Brindo"));
    set("business_name", " Kedai Sari ");
    EXPECT_EQ(ReceiptDocuments::businessNameOrDefault(settings), QStringLiteral("Kedai Sari"));
    EXPECT_EQ(ReceiptDocuments::shareFileName(*detail().order), QStringLiteral("Struk-SO-1.pdf"));
}

TEST_F(ReceiptDocumentsTest, SeparatorReadsTheStyleThenTheOlderSwitch)
{
    // The older switch matters only while no style is stored: 0 then gives Blank, and 1 or no row
    // gives Full. Once a style is there it decides alone, so none with 0 gives None. Styles match
    // by exact case, and an unknown one such as Dashed gives Full without falling back to the 0
    // beside it.
    const struct
    {
        const char *style;
        const char *older;
        ReceiptSeparator expected;
    } cases[] = {{nullptr, "0", ReceiptSeparator::Blank},
                 {nullptr, nullptr, ReceiptSeparator::Full},
                 {nullptr, "1", ReceiptSeparator::Full},
                 {"Dashed", "0", ReceiptSeparator::Full},
                 {"dashed", nullptr, ReceiptSeparator::Dashed},
                 {"dotted", nullptr, ReceiptSeparator::Dotted},
                 {"blank", nullptr, ReceiptSeparator::Blank},
                 {"none", "0", ReceiptSeparator::None}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.style ? c.style : "-") + "/" + (c.older ? c.older : "-"));
        const auto text = [](const char *value) {
            return value ? std::optional(QString::fromLatin1(value)) : std::nullopt;
        };
        // Both rows are set in each round, null for an absent one, so that no value from the case
        // before leaks into this one.
        settings.setValue(QStringLiteral("receipt_separator_style"), text(c.style));
        settings.setValue(QStringLiteral("receipt_separator"), text(c.older));
        EXPECT_EQ(ReceiptDocuments::readSeparator(settings), c.expected);
    }
}

} // namespace
