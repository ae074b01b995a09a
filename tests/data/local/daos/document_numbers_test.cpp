/*
 * Checks how document numbers are derived from stored rows. One rule takes the highest numeric
 * suffix after a prefix and adds one; the other counts the rows created in a span of time, and
 * compose turns a prefix, day and running number into text. Rows are inserted with plain SQL, so
 * odd or malformed numbers can be stored on purpose.
 */
#include "data/local/daos/document_numbers.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace DocumentNumbers;

namespace {

void addOrder(TestDatabase &db, const QString &number)
{
    // The counter is static so that ids stay unique over repeated calls; it keeps rising from one
    // database to the next, so no test may rely on an order's id.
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
    // With nothing stored the highest suffix is 0, so the first number is 1, padded to three
    // digits.
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-250617001"));
    addOrder(db, QStringLiteral("SO-250617009"));
    addOrder(db, QStringLiteral("SO-250617010"));
    // A voided order still uses up its number: 010 stays the highest and the next is 011. The
    // "01x" suffix is skipped for its letter, and 500 belongs to another prefix.
    db.connection().execute(
        QStringLiteral("UPDATE orders SET status = 'Void' WHERE number = 'SO-250617010'"));
    addOrder(db, QStringLiteral("SO-25061701x"));
    addOrder(db, QStringLiteral("SO-250618500"));
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-250617011"));
    // Three digits are a minimum width, so 999 is followed by 1000 instead of wrapping or being
    // cut.
    addOrder(db, QStringLiteral("SO-250617999"));
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::Orders, prefix),
              QStringLiteral("SO-2506171000"));
    // The prefix matches whatever the case of its letters; the number keeps the prefix given.
    EXPECT_EQ(
        nextByHighestSuffix(db.connection(), NumberedTable::Orders, QStringLiteral("so-250617")),
        QStringLiteral("so-2506171000"));
}

// A number stored in another letter case (typed in elsewhere, or by an older version) still
// counts, so the next sale never repeats its running part.
TEST(DocumentNumbersTest, StoredNumbersCountWhateverTheCaseOfTheirPrefix)
{
    TestDatabase db;
    addOrder(db, QStringLiteral("so-250309005"));
    addOrder(db, QStringLiteral("So-250309003"));
    addOrder(db, QStringLiteral("SO-250309002"));
    addOrder(db, QStringLiteral("so-250310009"));
    // The highest match, 5, is stored in small letters; a case-sensitive search would see only 002
    // and hand out 003.
    EXPECT_EQ(
        nextByHighestSuffix(db.connection(), NumberedTable::Orders, QStringLiteral("SO-250309")),
        QStringLiteral("SO-250309006"));

    int n = 0;
    for (const char *number : {"trx/250309/007", "TrX/250309/004", "TRX/250309/003"}) {
        db.connection().execute(
            QStringLiteral("INSERT INTO account_statements (id, number) VALUES (?, ?)"),
            {QStringLiteral("s%1").arg(++n), QString::fromLatin1(number)});
    }
    EXPECT_EQ(nextByHighestSuffix(db.connection(), NumberedTable::AccountStatements,
                                  QStringLiteral("TRX/250309/")),
              QStringLiteral("TRX/250309/008"));
}

// The highest suffix is the largest value among digit-only suffixes that fit 64 bits, whatever
// their length or leading zeros.
TEST(DocumentNumbersTest, HighestSuffixByValue)
{
    // Suffixes compare as numbers, so 0000005 is 5 and loses to 999. A value one past the 64-bit
    // maximum is ignored rather than clamped, which leaves 12 as the answer. Length alone cannot
    // decide this, since leading zeros may stretch a value that fits. Signs, blanks and non-ASCII
    // digits disqualify a suffix, although a lenient number parser might accept them.
    const struct
    {
        const char *name;
        QStringList stored;
        qint64 highest;
    } cases[] = {
        {"none", {}, 0},
        {"the prefix alone", {"SO-250617"}, 0},
        {"leading zeros do not make it larger", {"SO-250617999", "SO-2506170000005"}, 999},
        {"the largest 64-bit value", {"SO-2506179223372036854775807"}, 9223372036854775807},
        {"past 64 bits is passed over",
         {"SO-250617012", "SO-2506179223372036854775808", "SO-25061799999999999999999999"},
         12},
        {"zeros before a 64-bit value", {"SO-250617000009223372036854775807"}, 9223372036854775807},
        {"other days and kinds",
         {"SO-250616900", "SO-250618900", "SO-250617-12", "SO-250617 12", "SO-250617+12",
          "SO-250617१२"},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        for (const QString &number : c.stored)
            addOrder(db, number);
        EXPECT_EQ(
            highestSuffix(db.connection(), NumberedTable::Orders, QStringLiteral("SO-250617")),
            c.highest);
    }
}

TEST(DocumentNumbersTest, DayCountIsInclusiveOfBothBounds)
{
    TestDatabase db;
    const qint64 start = 1750093200; // a local midnight in Jakarta
    // The end is the last second of the day, not the next midnight. Of the five rows, start, start
    // + 5 and end count, while the seconds just outside do not, giving 3.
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
    // The flag puts a slash between day and number; both forms pad to three digits and let longer
    // numbers grow.
    EXPECT_EQ(compose(QStringLiteral("TRX/"), QStringLiteral("250617"), 4, true),
              QStringLiteral("TRX/250617/004"));
    EXPECT_EQ(compose(QStringLiteral("PRD-"), QStringLiteral("250617"), 1000, false),
              QStringLiteral("PRD-2506171000"));
}
