/*
 * Runs the dining table repository against the fixture's database and a recorder that keeps the
 * sync writes, so a test can compare the stored row with the queued operation. A write cleans and
 * checks its input, stores the local row and then queues the change; a refusal leaves both
 * untouched, while a queue failure leaves the row in place. The same repository is also driven
 * through the use cases that turn exceptions into user texts, and with cloud ids that are
 * translated to local ones.
 */
#include "application/dining_tables/data/dining_table_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/daos/dining_table_dao.h"
#include "application/core/providers/provider_container.h"
#include "application/dining_tables/data/dining_table_errors.h"
#include "application/dining_tables/dining_table_actions.h"
#include "application/dining_tables/dining_table_providers.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Tables : CatalogueFixture
{
    // The repository is built from dao, so dao has to be declared first; the db and recorder they
    // take come from the base class, which is constructed before both.
    DiningTableDao dao{db};
    DiningTableRepository repository{dao, recorder};

    // Hands back the stored table with its generated id and drops the queue result, so tests that
    // look at allQueued call create themselves.
    DiningTable made(const QString &name, const QString &branch = "b1")
    {
        return repository.create(branch, name, std::nullopt, std::nullopt, 0).table;
    }
};

TEST(DiningTableRepositoryTest, CreateCleansTheNameAndQueuesTheNameKey)
{
    Tables shop;
    // Outer blanks go and inner runs shrink to one space, so "  Meja   01 " is stored as "Meja
    // 01". An area made of blanks becomes NULL, not an empty string.
    const CreatedDiningTable created =
        shop.repository.create("b1", "  Meja   01 ", QStringLiteral("   "), std::nullopt, 2);
    EXPECT_TRUE(created.result.allQueued);
    EXPECT_EQ(created.table.name, "Meja 01");
    EXPECT_EQ(created.table.area, std::nullopt);
    // A row reads as id, branch, name, area, capacity, sort and deleted flag.
    EXPECT_EQ(shop.rows("dining_tables"),
              QStringList{created.table.id + "|b1|Meja 01|NULL|NULL|2|0"});
    ASSERT_EQ(shop.queued(), QStringList{"DiningTables create " + created.table.id});
    EXPECT_EQ(shop.recorder->writes().first().branch, std::optional<QString>("b1"));
    // The unique key joins the branch and the lowercased name, b1:meja 01, while the name itself
    // keeps its capitals. Two spellings that differ in case thus share one key.
    EXPECT_EQ(shop.recorder->writes().first().payload,
              Json::parse(R"({"local_id":")" + created.table.id.toStdString()
                          + R"(","branch":"b1","unique_key":"b1:meja 01","name":"Meja 01",)"
                            R"("area":null,"capacity":null,"sort":2,"is_deleted":false})"));
}

TEST(DiningTableRepositoryTest, NamesClashWithinABranchOnlyAndAnUpdateKeepsItsOwnName)
{
    Tables shop;
    const DiningTable first = shop.made("Meja 01");
    EXPECT_THROW(shop.made("meja 01"), DiningTableNameTaken);
    try {
        shop.made(" MEJA  01");
    } catch (const DiningTableNameTaken &taken) {
        // The exception carries the cleaned name in the case that was typed, not the stored
        // spelling, so a message can repeat what the user entered.
        EXPECT_EQ(taken.name(), "MEJA 01");
    }
    EXPECT_NO_THROW(shop.made("meja 01", "b2"));
    // The row under change is left out of the name check; otherwise saving a new area under an
    // unchanged name would clash with itself.
    EXPECT_EQ(
        shop.repository.update(first.id, "b1", "Meja 01", QStringLiteral("Teras"), qint64(4), 1)
            .allQueued,
        true);
    // Unlike a create, an update sends no local_id, but it repeats the unique key along with the
    // other fields.
    EXPECT_EQ(shop.recorder->writes().last().payload,
              Json::parse(R"({"branch":"b1","unique_key":"b1:meja 01","name":"Meja 01",)"
                          R"("area":"Teras","capacity":4,"sort":1,"is_deleted":false})"));
    // Nothing refused was written or queued.
    EXPECT_EQ(shop.queued().size(), 3);
    // Two creates and one update make three queued operations for two rows.
    EXPECT_EQ(shop.rows("dining_tables").size(), 2);
}

TEST(DiningTableRepositoryTest, InputRulesRefuseWithTheirTextsAndWriteNothing)
{
    // The longest accepted length; one more character makes 101 and breaks the limit for a name
    // and for an area.
    const QString hundred(100, QLatin1Char('x'));
    struct Case
    {
        QString branch;
        QString name;
        std::optional<QString> area;
        std::optional<qint64> capacity;
        qint64 sort;
        QString message;
    };
    // Each case breaks one rule and keeps the other values valid, so the message can come from
    // that rule alone.
    const QList<Case> cases = {
        {" ", "Meja 1", std::nullopt, std::nullopt, 0, "Cabang aktif wajib dipilih"},
        {"b1", "  ", std::nullopt, std::nullopt, 0, "Nama meja wajib diisi"},
        {"b1", hundred + "y", std::nullopt, std::nullopt, 0, "Nama meja maksimal 100 karakter"},
        {"b1", "Meja 1", hundred + "y", std::nullopt, 0, "Area maksimal 100 karakter"},
        {"b1", "Meja 1", std::nullopt, 0, 0, "Kapasitas harus berupa angka minimal 1"},
        {"b1", "Meja 1", std::nullopt, std::nullopt, -1, "Urutan tidak boleh negatif"},
    };
    Tables shop;
    for (const Case &c : cases) {
        try {
            (void)shop.repository.create(c.branch, c.name, c.area, c.capacity, c.sort);
            // Reached when create accepts the input. The expected text is printed because the loop
            // sets no trace to tell the cases apart.
            ADD_FAILURE() << c.message.toStdString();
        } catch (const DiningTableValidation &refused) {
            EXPECT_EQ(refused.message(), c.message);
        }
        // No table has the id t, yet the refusal must still be the validation one, so bad input is
        // reported ahead of a missing row.
        EXPECT_THROW(shop.repository.update("t", c.branch, c.name, c.area, c.capacity, c.sort),
                     DiningTableValidation);
    }
    EXPECT_TRUE(shop.rows("dining_tables").isEmpty());
    EXPECT_TRUE(shop.queued().isEmpty());
    // Exactly 100 characters is a name.
    EXPECT_EQ(shop.made(hundred).name, hundred);
}

TEST(DiningTableRepositoryTest, AHeldTableStaysUntilItsOrderIsDoneAndItsNameIsFreedAfter)
{
    Tables shop;
    const DiningTable table = shop.made("Meja 01");
    // A Saved order that points at the table is what holds it.
    shop.sql("INSERT INTO orders (id, number, status, subtotal, total, created_at, dining_table)"
             " VALUES ('o1', 'SO-1', 'Saved', 0, 0, 1700000000, ?)",
             {table.id});
    EXPECT_THROW(shop.repository.remove(table), DiningTableInUse);
    EXPECT_EQ(shop.rows("dining_tables"), QStringList{table.id + "|b1|Meja 01|NULL|NULL|0|0"});
    EXPECT_EQ(shop.queued().size(), 1);

    // Completing the order releases the table although the order still refers to it.
    shop.sql("UPDATE orders SET status = 'Completed'");
    EXPECT_TRUE(shop.repository.remove(table).allQueued);
    const SyncWriteOperation removed = shop.recorder->writes().last();
    EXPECT_EQ(removed.op, "delete");
    EXPECT_EQ(removed.branch, std::optional<QString>("b1"));
    // The key b1:meja 01 is replaced by one built from the id, which gives up the pair of branch
    // and name for a later table called Meja 01.
    EXPECT_EQ(removed.payload, Json({{"unique_key", ("deleted:" + table.id).toStdString()}}));
    EXPECT_NO_THROW(shop.made("Meja 01"));
    // The removed row stays stored with its deleted flag, so the branch list has to skip it and
    // count the new table alone.
    EXPECT_EQ(shop.repository.forBranch("b1").size(), 1);
}

TEST(DiningTableRepositoryTest, TheTableUseCasesSayEachRefusalInTheirOwnWords)
{
    Tables shop;
    const DiningTable held = shop.made("Meja 01");
    shop.sql("INSERT INTO orders (id, number, status, subtotal, total, created_at, dining_table)"
             " VALUES ('o1', 'SO-1', 'Saved', 0, 0, 1700000000, ?)",
             {held.id});
    ProviderContainer container;
    // The empty deleter makes this a borrowed pointer: the repository is a member of shop and must
    // not be deleted through it. Since shop is declared before container, it also outlives it.
    container.overrideWithValue(
        diningTableRepositoryProvider,
        std::shared_ptr<DiningTableRepository>(&shop.repository, [](DiningTableRepository *) {}));
    // waitForFinished rethrows the exception stored in the future, which is how a failed write
    // gets out of it. An empty string means the write went through.
    const auto refusal = [](QFuture<WriteResult> write) {
        try {
            write.waitForFinished();
        } catch (const AppException &refused) {
            return refused.userText();
        }
        return QString();
    };
    // The form's own check is passed by: the name comes back from the store.
    EXPECT_EQ(refusal(DiningTableActions::save(container, "b1", std::nullopt, {.name = "Meja 01"},
                                               std::nullopt)),
              "Nama meja \"Meja 01\" sudah digunakan");
    EXPECT_EQ(refusal(DiningTableActions::save(container, "b1", std::nullopt, {.name = " "},
                                               std::nullopt)),
              "Nama meja wajib diisi");
    EXPECT_EQ(refusal(DiningTableActions::remove(container, held)),
              "Meja masih memiliki pesanan aktif. Selesaikan atau batalkan dulu.");
    // With the order completed the table is no longer held, so the remove below is not stopped by
    // that refusal and runs into the dropped table. A database error is answered with a general
    // sentence for the action, not with its own text.
    shop.sql("UPDATE orders SET status = 'Completed'");
    shop.sql("DROP TABLE dining_tables");
    EXPECT_EQ(refusal(DiningTableActions::save(container, "b1", std::nullopt, {.name = "Meja 02"},
                                               std::nullopt)),
              "Gagal menyimpan meja");
    EXPECT_EQ(refusal(DiningTableActions::remove(container, held)), "Gagal menghapus meja");
}

TEST(DiningTableRepositoryTest, CloudIdsFollowTheIdMap)
{
    Tables shop;
    shop.sql("INSERT INTO dining_tables (id, branch, name) VALUES ('local-7', 'b1', 'Meja 7')");
    // Ties the cloud id to the local row, so the calls below can be given cloud-7 and still reach
    // local-7.
    shop.recorder->putMapping("DiningTables", "local-7", "cloud-7");
    DiningTable fromCloud;
    fromCloud.id = "cloud-7";
    fromCloud.branch = "b1";
    fromCloud.name = "Meja 7";
    (void)shop.repository.update("cloud-7", "b1", "Meja 7", std::nullopt, 6, 0);
    EXPECT_EQ(shop.queued(), QStringList{"DiningTables update local-7"});
    shop.repository.remove(fromCloud);
    EXPECT_EQ(shop.queued().last(), "DiningTables delete local-7");
    // One row was changed twice: capacity 6 comes from the update and the final 1 from the remove,
    // which marks the row instead of erasing it.
    EXPECT_EQ(shop.rows("dining_tables"), QStringList{"local-7|b1|Meja 7|NULL|6|0|1"});
}

TEST(DiningTableRepositoryTest, EnsureLocalIdCopiesACloudTableOnceAndQueuesNothing)
{
    Tables shop;
    shop.sql("INSERT INTO dining_tables (id, branch, name) VALUES ('here', 'b1', 'Meja 1')");
    DiningTable local;
    local.id = "here";
    // An id that already has a local row comes back unchanged.
    EXPECT_EQ(shop.repository.ensureLocalId(local), "here");

    DiningTable cloud;
    cloud.id = "cloud-2";
    cloud.branch = "b1";
    cloud.name = "Meja 2";
    cloud.area = "Teras";
    cloud.capacity = 4;
    cloud.sort = 3;
    // A cloud table without a local row is stored under a new id, and the pair goes into the id
    // map. The second call finds that pair, which keeps it from storing another copy.
    const QString copy = shop.repository.ensureLocalId(cloud);
    EXPECT_NE(copy, "cloud-2");
    EXPECT_EQ(shop.repository.ensureLocalId(cloud), copy);
    EXPECT_EQ(shop.rows("dining_tables"),
              (QStringList{copy + "|b1|Meja 2|Teras|4|3|0", "here|b1|Meja 1|NULL|NULL|0|0"}));
    EXPECT_EQ(shop.recorder->localIdFor("DiningTables", "cloud-2"), std::optional<QString>(copy));
    // The table came from the cloud, so queueing the copy would send back something the cloud
    // already has.
    EXPECT_TRUE(shop.queued().isEmpty());

    // Without a recorder there is no id map to ask, so the given id is returned as it is, even
    // though the dao already holds a copy.
    DiningTableRepository lite(shop.dao, nullptr);
    EXPECT_EQ(lite.ensureLocalId(cloud), "cloud-2");
}

TEST(DiningTableRepositoryTest, AQueueFailureAfterTheWriteIsReportedAndTheTableStands)
{
    Tables shop;
    // The recorder now throws when it is handed a write, so the failure comes after the row has
    // been stored.
    shop.recorder->failWith(std::make_exception_ptr(AppException(QStringLiteral("disk penuh"))));
    const CreatedDiningTable created =
        shop.repository.create("b1", "Meja 01", std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(created.result.allQueued);
    EXPECT_EQ(shop.rows("dining_tables").size(), 1);
    // A retry of the same form is refused as a duplicate instead of making a second table.
    EXPECT_THROW(shop.made("Meja 01"), DiningTableNameTaken);
    // A remove follows the same rule as a create: the local change stands and the result reports
    // that it was not queued.
    EXPECT_FALSE(shop.repository.remove(created.table).allQueued);
    EXPECT_EQ(WriteResult::notQueuedText,
              "Data tersimpan di perangkat, tetapi belum masuk antrean sinkronisasi.");
}

} // namespace
