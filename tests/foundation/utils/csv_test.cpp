/*
 * Checks the stock table as CSV text, header and quoting included, and then as the bytes meant for
 * a file.
 */
#include "foundation/utils/csv.h"

#include <gtest/gtest.h>

TEST(CsvTest, QuotesOnlyWhenNeededAndEndsEveryLineWithLineFeed)
{
    const QList<QStringList> rows{
        {QStringLiteral("Kopi, \"Susu\""), QStringLiteral("  "), QStringLiteral("5"),
         QStringLiteral("Aman")},
        {QStringLiteral("Roti\nTawar"), QStringLiteral("Besar"), QStringLiteral("-1"),
         QStringLiteral("Habis")},
    };
    // A comma, a quote or a line feed puts the field in quotes, with inner quotes doubled; the two
    // blanks stay bare and untrimmed.
    EXPECT_EQ(Csv::build(rows), QStringLiteral("Produk,Varian,Stok,Status\n"
                                               "\"Kopi, \"\"Susu\"\"\",  ,5,Aman\n"
                                               "\"Roti\nTawar\",Besar,-1,Habis\n"));
    EXPECT_EQ(Csv::build({}), QStringLiteral("Produk,Varian,Stok,Status\n"));
    // A lone carriage return needs quoting too.
    EXPECT_EQ(Csv::escape(QStringLiteral("a\rb")), QStringLiteral("\"a\rb\""));
}

TEST(CsvTest, BytesStartWithByteOrderMark)
{
    const QByteArray bytes =
        Csv::bytes({{QStringLiteral("Teh"), QString(), QStringLiteral("1"), QString()}});
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "Produk,Varian,Stok,Status\n"));
    // Null strings become empty fields, so the separators stay.
    EXPECT_TRUE(bytes.endsWith("Teh,,1,\n"));
    EXPECT_FALSE(bytes.contains('\r'));
}
