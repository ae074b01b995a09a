/*
 * Checks customers on both sides: a local repository that writes a row and queues the change
 * through a recorder, and a cloud repository that turns reads into filtered collection queries.
 * Local tests compare table rows with queued operations, since the two must agree after each
 * write. Cloud tests script answers for exact queries. A table of phone numbers closes the file.
 */
#include "application/customers/data/customer_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "application/customers/data/customer_cloud_repository.h"
#include "support/catalogue_fixture.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Member order matters: the repository is built from the dao, and the dao from the base fixture's
// database.
struct Customers : CatalogueFixture
{
    CustomerDao dao{db};
    CustomerRepository repository{dao, recorder, StaffRole::Owner};

    // Inserts with plain SQL, past the repository, so seeded customers leave nothing in the queue.
    // A default SqlValue stores NULL as the phone.
    void customer(const QString &id, const QString &name, const SqlValue &phone = SqlValue(),
                  bool deleted = false)
    {
        sql("INSERT INTO customers (id, name, phone, is_deleted) VALUES (?, ?, ?, ?)",
            {id, name, phone, deleted ? 1 : 0});
    }

    static QStringList names(const QList<Customer> &customers)
    {
        QStringList out;
        for (const Customer &customer : customers)
            out << customer.name;
        return out;
    }
};

// Gives the refusal text, or an empty string when the write went through. Other exception types
// pass on and fail the test.
QString refusalOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const AppException &error) {
        return error.userText();
    }
    return {};
}

TEST(CustomerRepositoryTest, ACashierMayCreateButNotChangeOrRemove)
{
    Customers shop;
    // Shares the fixture's dao and recorder and differs only in role, so the fixture's helpers see
    // its rows and writes.
    CustomerRepository cashier(shop.dao, shop.recorder, StaffRole::Kasir);
    const Customer made = cashier.create(QStringLiteral("Budi"), std::nullopt);
    EXPECT_EQ(shop.rows("customers"), QStringList{made.id + "|Budi|NULL|0"});
    EXPECT_EQ(shop.recorder->writes().first().payload,
              Json::parse(R"({"local_id":")" + made.id.toStdString()
                          + R"(","name":"Budi","phone":null,"is_deleted":false})"));

    // Taken before the refused calls: the role check must come before both the row change and the
    // queueing, or one of these would differ.
    const QStringList rows = shop.rows("customers");
    const int queued = shop.queued().size();
    EXPECT_EQ(refusalOf([&] { cashier.update(made.id, "Budi S", QStringLiteral("0812")); }),
              "Akses hanya lihat.");
    EXPECT_EQ(refusalOf([&] { cashier.remove(made.id); }), "Akses hanya lihat.");
    EXPECT_EQ(shop.rows("customers"), rows);
    EXPECT_EQ(shop.queued().size(), queued);
}

TEST(CustomerRepositoryTest, WritesFollowTheIdMapAndCloudOnlyCustomersGetALocalRow)
{
    Customers shop;
    shop.customer("local-1", "Ani");
    shop.recorder->putMapping("Customers", "local-1", "cloud-1");

    // "cloud-1" resolves through the mapping to local-1. "cloud-only" has neither mapping nor row,
    // so its update inserts a row under that same id.
    shop.repository.update("cloud-1", "Ani W", QStringLiteral("0812"));
    shop.repository.update("cloud-only", "Citra", std::nullopt);
    shop.repository.remove("cloud-1");
    // Removal only sets the deleted flag, so repeating it leaves the row as it was but queues a
    // second delete.
    shop.repository.remove("cloud-1");

    EXPECT_EQ(shop.rows("customers"),
              (QStringList{"cloud-only|Citra|NULL|0", "local-1|Ani W|0812|1"}));
    EXPECT_EQ(shop.queued(), (QStringList{"Customers update local-1", "Customers update cloud-only",
                                          "Customers delete local-1", "Customers delete local-1"}));
    // Index 1 is Citra's update. The missing phone travels as an explicit null, and unlike a
    // create the payload has no local_id.
    EXPECT_EQ(shop.recorder->writes()[1].payload, Json::parse(R"({"name":"Citra","phone":null})"));
    EXPECT_TRUE(shop.repository.getById("local-1")->isDeleted);
}

// The recorder's error reaches the caller, yet the row written before queueing is not rolled back.
TEST(CustomerRepositoryTest, AFailedQueueKeepsTheRowWithoutABump)
{
    Customers shop;
    shop.recorder->failWith(std::make_exception_ptr(std::runtime_error("outbox")));
    EXPECT_ANY_THROW((void)shop.repository.create(QStringLiteral("Dewi"), std::nullopt));
    EXPECT_EQ(shop.rows("customers").size(), 1);
}

// Search keeps insertion order while list and getAll sort by name. "and" matches ANDI regardless
// of case, but not the deleted Andika. The summary counts three live customers and one phone, as
// blanks and NULL do not count.
TEST(CustomerRepositoryTest, LocalReadsSearchUnsortedListSortedAndCountRealPhones)
{
    Customers shop;
    shop.customer("c1", "Zaki", "0812 111");
    shop.customer("c2", "ANDI", "   ");
    shop.customer("c3", "Budi", SqlValue());
    shop.customer("c4", "Andika", "0813", true);

    EXPECT_EQ(Customers::names(shop.repository.search("")), (QStringList{"Zaki", "ANDI", "Budi"}));
    EXPECT_EQ(Customers::names(shop.repository.search("%")), (QStringList{"Zaki", "ANDI", "Budi"}));
    EXPECT_EQ(Customers::names(shop.repository.search("and")), QStringList{"ANDI"});
    EXPECT_EQ(Customers::names(shop.repository.list(0, "")), (QStringList{"ANDI", "Budi", "Zaki"}));
    EXPECT_EQ(Customers::names(shop.repository.getAll()), (QStringList{"ANDI", "Budi", "Zaki"}));
    EXPECT_EQ(shop.repository.summary(""), (CustomerSummary{3, 1}));
}

TEST(CustomerRepositoryTest, CloudReadsAskTheTenantWideCollectionByName)
{
    // A restricted reader without a branch: a branch-scoped read would be refused.
    FakeCloudReadApi api({QStringLiteral("tenant-1"), std::nullopt, true});
    const Json live = Json::parse(R"({"is_deleted":{"_neq":true}})");
    // A search term is matched against name or phone, and the deleted filter still applies to
    // both.
    const Json matching =
        Json::parse(R"({"_and":[{"is_deleted":{"_neq":true}},)"
                    R"({"_or":[{"name":{"_icontains":"an"}},{"phone":{"_icontains":"an"}}]}]})");
    const QList<Json> rows = {Json{{"id", "c2"}, {"name", "Ani"}, {"phone", nullptr}},
                              Json{{"id", "c1"}, {"name", "Zaki"}, {"phone", "0812"}}};
    api.onList({"Customers", "id,name,phone", live, "name"}, rows);
    api.onList({"Customers", "id,name,phone", matching, "name"}, {rows[0]});
    // Second page of the search: list(50, "an") must ask with exactly these paging values.
    api.onList({"Customers", "id,name,phone", matching, "name", 50, 50}, {});
    // The summary fetches the phone field only. Of three rows one is blank, one is 0812 and one
    // lacks the field, which gives {3, 1}.
    api.onList({"Customers", "phone", live},
               {Json{{"phone", "  "}}, Json{{"phone", "0812"}}, Json::object()});
    const CustomerCloudRepository cloud(api);

    const QList<Customer> all = cloud.getAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, "c2");
    // A JSON null becomes an absent phone, not an empty string.
    EXPECT_EQ(all[0].phone, std::nullopt);
    EXPECT_FALSE(all[1].isDeleted);
    EXPECT_EQ(Customers::names(cloud.search("an")), QStringList{"Ani"});
    EXPECT_TRUE(cloud.list(50, "an").isEmpty());
    EXPECT_EQ(cloud.summary(""), (CustomerSummary{3, 1}));
}

// Seven digits pass and six fail, while 21 are too many. "(0812) 345678" has ten digits and
// "0812abc345" has seven, so those two fail for their characters, not their length.
TEST(CustomerRepositoryTest, PhoneValidation)
{
    const QString invalid = QStringLiteral("Masukkan nomor telepon yang valid");
    const struct
    {
        const char *name;
        std::optional<QString> phone;
        bool accepted;
    } cases[] = {
        {"none", std::nullopt, true},
        {"empty", QString(), true},
        {"spaces", QStringLiteral("   "), true},
        {"seven digits", QStringLiteral("0812345"), true},
        {"country code and groups", QStringLiteral("+62 812-3456-789"), true},
        {"six digits", QStringLiteral("081234"), false},
        {"21 digits", QStringLiteral("081234567890123456789"), false},
        {"opening parenthesis", QStringLiteral("(0812) 345678"), false},
        {"letters among digits", QStringLiteral("0812abc345"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The validator returns std::nullopt for an accepted phone and the message otherwise;
        // blank input counts as no phone and is accepted.
        EXPECT_EQ(validateCustomerPhone(c.phone),
                  c.accepted ? std::nullopt : std::optional<QString>(invalid));
    }
}

} // namespace
