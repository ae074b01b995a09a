/*
 * Covers CustomerDao's lists, search, paging, summary, typed filters and partial upserts. Most
 * tests load the same five customers through addCrowd, which goes through the DAO itself, and
 * compare ids. Lists, searches and the summary leave out the soft-deleted customer, while getById
 * and countWithFilters still see it.
 */
#include "data/local/daos/customer_dao.h"

#include "data/local/database_connection.h"
#include "data/local/sql_condition.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void add(CustomerDao &dao, const char *id, const char *name, const SqlValue &phone = {})
{
    CustomersCompanion row = CustomersCompanion::insert({.id = id, .name = name});
    // A missing phone is assigned as nullopt, which marks the column as present with NULL. That
    // differs from leaving the field unset, which keeps a stored phone on update.
    row.phone = phone.isNull() ? std::nullopt : std::optional<QString>(phone.toText());
    dao.upsert(row);
}

// Sorting is for results whose order is not under test; leave it off where the DAO's own order
// matters.
QStringList ids(const QList<Customer> &customers, bool sorted = false)
{
    QStringList out;
    for (const Customer &customer : customers)
        out << customer.id;
    if (sorted)
        std::sort(out.begin(), out.end());
    return out;
}

// Ani (phone), Budi (blank phone), Citra (no phone), Dewi (deleted), "50%_off" (odd name).
void addCrowd(CustomerDao &dao)
{
    add(dao, "c1", "Ani", "0812-555");
    add(dao, "c2", "budi", "   ");
    add(dao, "c3", "Citra");
    add(dao, "c4", "Dewi", "0812-777");
    add(dao, "c5", "50%_off", "0899");
    dao.softDelete(QStringLiteral("c4"));
}

} // namespace

TEST(CustomerDaoTest, DeletedCustomersLeaveListsAndCountsButAreFoundById)
{
    TestDatabase db;
    CustomerDao dao(db);
    addCrowd(dao);

    // Names sort by character code, so digits come before capitals and capitals before small
    // letters: "50%_off", "Ani", "Citra", "budi".
    EXPECT_EQ(ids(dao.getAll()), (QStringList{"c5", "c1", "c3", "c2"}));
    EXPECT_EQ(ids(dao.search(QStringLiteral("0812")), true), (QStringList{"c1"}));
    EXPECT_EQ(ids(dao.getPaged(0, QStringLiteral("Dewi"))), QStringList{});
    // Four customers are live. Two of them have a usable phone, Ani and "50%_off": the blank phone
    // and the missing one do not count, and Dewi is deleted.
    EXPECT_EQ(dao.summary(QString()), (CustomerSummary{4, 2}));

    const std::optional<Customer> removed = dao.getById(QStringLiteral("c4"));
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->isDeleted);
    EXPECT_EQ(removed->name, QStringLiteral("Dewi"));
    EXPECT_EQ(dao.getById(QStringLiteral("nobody")), std::nullopt);
    EXPECT_EQ(dao.softDelete(QStringLiteral("nobody")), 0);
}

TEST(CustomerDaoTest, SearchesMatchNameOrPhoneWithLikeRules)
{
    TestDatabase db;
    CustomerDao dao(db);
    addCrowd(dao);

    const struct
    {
        const char *text;
        QStringList search;
        QStringList paged;
    } cases[] = {
        {"", {"c1", "c2", "c3", "c5"}, {"c5", "c1", "c3", "c2"}},
        {"BUD", {"c2"}, {"c2"}},                                   // ASCII letters in any case
        {"555", {"c1"}, {"c1"}},                                   // phone
        {"%", {"c1", "c2", "c3", "c5"}, {"c5", "c1", "c3", "c2"}}, // a wildcard, not a percent
        {"b_di", {"c2"}, {"c2"}},                                  // "_" is any one letter
        {"itr", {"c3"}, {"c3"}},  // a null phone still matches on the name
        {" ", {"c2"}, {"c2"}},    // not trimmed: only the blank phone holds a space
        {"x' OR '1'='1", {}, {}}, // bound, so it is just text
    };
    // For the same text, search, the first page and the summary total must agree on who matches,
    // so a change to one query's matching rule has to be made in all three. Comparing the total
    // with the page size works because the crowd fits on one page.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ids(dao.search(text), true), c.search);
        EXPECT_EQ(ids(dao.getPaged(0, text)), c.paged);
        EXPECT_EQ(dao.summary(text).total, c.paged.size());
    }
}

TEST(CustomerDaoTest, PagesHoldFiftyByName)
{
    TestDatabase db;
    CustomerDao dao(db);
    db.connection().transaction([&] {
        for (int i = 0; i < 120; ++i) {
            // Zero padding to three digits makes text order equal number order; without it "k10"
            // would sort before "k2".
            const QByteArray id = QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
            add(dao, id.constData(), id.constData());
        }
    });
    const QList<Customer> first = dao.getPaged(0, QString());
    // The first argument is a row offset, not a page number: offset 100 of 120 rows leaves 20,
    // k100 to k119.
    const QList<Customer> last = dao.getPaged(100, QString());
    ASSERT_EQ(first.size(), 50);
    EXPECT_EQ(first.first().id, QStringLiteral("k000"));
    EXPECT_EQ(dao.getPaged(50, QString()).first().id, QStringLiteral("k050"));
    ASSERT_EQ(last.size(), 20);
    EXPECT_EQ(last.last().id, QStringLiteral("k119"));
}

TEST(CustomerDaoTest, CountsUnderATypedCondition)
{
    TestDatabase db;
    CustomerDao dao(db);
    addCrowd(dao);
    const CustomersTable t;

    // countWithFilters adds no deletion filter of its own, so an empty condition counts all five
    // rows, and a caller who wants live customers must say so. Comparing with a null value finds
    // the NULL phone, which a plain SQL "= NULL" would not. "phone given" is 4 because the blank
    // phone is not NULL, while isNotBlank drops it.
    const struct
    {
        const char *name;
        SqlCondition condition;
        qint64 count;
    } cases[] = {
        {"everyone", SqlCondition(), 5},
        {"deleted", SqlCondition::equals(t.isDeleted(), true), 1},
        {"no phone", SqlCondition::equals(t.phone(), SqlValue()), 1},
        {"phone given", !SqlCondition::isNull(t.phone()), 4},
        {"with phone, live",
         SqlCondition::isNotBlank(t.phone()) && SqlCondition::equals(t.isDeleted(), false), 2},
        {"either name",
         SqlCondition::equals(t.name(), "Ani") || SqlCondition::equals(t.name(), "Citra"), 2},
        {"quote in value", SqlCondition::equals(t.name(), "Ani' OR 1=1 --"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dao.countWithFilters(c.condition), c.count);
    }
}

TEST(CustomerDaoTest, UpsertWritesOnlyThePresentColumns)
{
    TestDatabase db;
    CustomerDao dao(db);
    add(dao, "c1", "Ani", "0812");

    // The phone is never assigned here, so it is absent and "0812" must survive the rename.
    CustomersCompanion rename;
    rename.id = QStringLiteral("c1");
    rename.name = QStringLiteral("Ani Lestari");
    dao.upsert(rename);
    EXPECT_EQ(dao.getById(QStringLiteral("c1")),
              (Customer{"c1", "Ani Lestari", QStringLiteral("0812"), false}));

    // An edit of a removed customer leaves it removed; a null phone is written as NULL.
    dao.softDelete(QStringLiteral("c1"));
    // The same companion now carries the phone as present and null, and it keeps that through the
    // c2 insert further down.
    rename.phone = std::nullopt;
    dao.upsert(rename);
    EXPECT_EQ(dao.getById(QStringLiteral("c1")),
              (Customer{"c1", "Ani Lestari", std::nullopt, true}));

    // An edit of a customer not stored yet inserts it, live.
    rename.id = QStringLiteral("c2");
    dao.upsert(rename);
    EXPECT_EQ(dao.getById(QStringLiteral("c2")),
              (Customer{"c2", "Ani Lestari", std::nullopt, false}));
}
