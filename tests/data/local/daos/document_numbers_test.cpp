#include "data/local/daos/document_numbers.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace DocumentNumbers;

namespace {

void addOrder(TestDatabase &db, const QString &number)
{
    static int n = 0;
    db.connection().execute(
        QStringLiteral("INSERT INTO orders (id, number, subtotal, total) VALUES (?, ?, 0, 0)"),
        {QStringLiteral("o%1").arg(++n), number});
}

} // namespace

TEST(DocumentNumbersTest, HighestSuffixRule)
{
    TestDatabase db;
    const QString prefix = QStringLiteral("SO-250617");
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-250617001"));
    addOrder(db, QStringLiteral("SO-250617009"));
    addOrder(db, QStringLiteral("SO-250617010"));
    db.connection().execute(
        QStringLiteral("UPDATE orders SET status = 'Void' WHERE number = 'SO-250617010'"));
    addOrder(db, QStringLiteral("SO-25061701x"));
    addOrder(db, QStringLiteral("SO-250618500"));
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-250617011"));
    addOrder(db, QStringLiteral("SO-250617999"));
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-2506171000"));
    // LIKE ignores the letter case of the prefix.
    EXPECT_EQ(
        nextByHighestSuffix(db.connection(), NumberedTable::Orders, QStringLiteral("so-250617")),
        QStringLiteral("so-2506171000"));
}

TEST(DocumentNumbersTest, DayCountIsInclusiveOfBothBounds)
{
    TestDatabase db;
    const qint64 start = 1750093200; // a local midnight in Jakarta
    const qint64 end = start + 86399;
    int n = 0;
    for (const qint64 at : {start - 1, start, start + 5, end, end + 1}) {
        db.connection().execute(
            QStringLiteral(
                "INSERT INTO account_statements (id, number, created_at) VALUES (?, ?, ?)"),
            {QStringLiteral("s%1").arg(n), QStringLiteral("TRX/%1").arg(n), at});
        ++n;
    }
    EXPECT_EQ(countCreatedBetween(db.connection(), CountedTable::AccountStatements, start, end), 3);
    EXPECT_EQ(compose(QStringLiteral("TRX/"), QStringLiteral("250617"), 4, true),
              QStringLiteral("TRX/250617/004"));
    EXPECT_EQ(compose(QStringLiteral("PRD-"), QStringLiteral("250617"), 1000, false),
              QStringLiteral("PRD-2506171000"));
}
