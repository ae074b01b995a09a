/*
 * Exercises the life of the local database file: installing the template, checking it, opening it
 * lazily, migrating it and closing it. The file tests work in temporary folders and compare bytes,
 * directory listings and schema snapshots before and after, so an unwanted change to a file shows
 * up. The later tests use a connection from TestDatabase and cover the table list, the DAO cache
 * and the branch scope of stock rows. That scope comes from a resolver, which feeds both the SQL
 * filter and the branch put on new rows.
 */
#include "data/local/app_database.h"

#include "foundation/utils/app_exception.h"
#include "data/local/open_connection.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>

namespace {

const QString kTemplate = QString::fromLatin1(AppDatabaseFile::templateResource);

// Indexes that must exist after opening. The test asks for these to be contained in the schema, so
// further indexes do not fail it.
const char *const kIndexNames[] = {"idx_order_attachments_order",
                                   "idx_orders_job_status",
                                   "idx_job_status_logs_order",
                                   "idx_items_role_active",
                                   "idx_production_recipe_item_active",
                                   "idx_production_recipe_material_active",
                                   "idx_production_recipe_items_recipe",
                                   "idx_productions_created",
                                   "idx_productions_order",
                                   "idx_production_materials_production",
                                   "idx_stocks_order_active",
                                   "idx_stocks_production_active",
                                   "idx_units_name_active",
                                   "idx_product_units_active",
                                   "idx_product_units_product",
                                   "idx_orders_branch_status",
                                   "idx_dining_tables_branch_active",
                                   "idx_dining_tables_branch_name",
                                   "idx_orders_dining_table_status",
                                   "idx_orders_order_type_status",
                                   "idx_orders_active_dining_table",
                                   "idx_stocks_item_active",
                                   "idx_stocks_item_branch_active"};

// A file that cannot be opened reads as empty, the same as an empty file. Where two reads are
// compared, one side should be known to hold data, or two failures would count as equal.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Flattens the schema into one line per object. The fixed sort order lets two snapshots be
// compared directly, and including the sql text reveals a changed definition as well as a missing
// object.
QStringList schemaObjects(DatabaseConnection &db)
{
    QStringList objects;
    for (const ResultRow &row : db.select(QStringLiteral(
             "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))) {
        objects << QStringList{row.at(0).toText(), row.at(1).toText(), row.at(2).toText(),
                               row.at(3).toText()}
                       .join(QLatin1Char('|'));
    }
    return objects;
}

// Names starting with sqlite_ are reserved for SQLite's own objects, such as the automatic indexes
// behind UNIQUE constraints, and are left out.
QSet<QString> namesOf(DatabaseConnection &db, const QString &type)
{
    QSet<QString> names;
    for (const ResultRow &row :
         db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                  "'sqlite_%'"),
                   {type}))
        names << row.at(0).toText();
    return names;
}

// Takes write access to a file away from this process for the object's life: the permission
// bits, and for root (whom they do not stop) the file system's immutable flag.
class ReadOnlyFile final
{
public:
    explicit ReadOnlyFile(QString path)
        : m_path(std::move(path))
    {
        // The permission bits are changed before the flag is set, because an immutable file
        // refuses a change of its permissions.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner);
        if (geteuid() == 0)
            m_immutable = setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        // Undone in reverse: the flag goes first, or the permissions could not be restored. While
        // the flag is set the file cannot be deleted either, so the temporary folder could not be
        // cleaned up.
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // A copy's destructor would give write access back while the original still stands for a
    // protected file.
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // Whether the file really refuses a write here.
    [[nodiscard]] bool holds() const
    {
        // Opening for writing without O_TRUNC or O_CREAT tries the access and leaves the content
        // as it is.
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY);
        if (fd >= 0)
            ::close(fd);
        return fd < 0;
    }

private:
    // Answers false when the file cannot be opened or the file system does not support these
    // flags. The constructor stores that answer, so the destructor clears the flag only if it was
    // really set.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Starts from the flags just read, so the file's other attributes keep their values.
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_immutable = false;
};

// Stands in for a real DAO: it keeps the database it was given and counts constructions, which
// shows when and how often dao<T>() builds one.
struct FakeDao
{
    explicit FakeDao(AppDatabase &db)
        : db(db)
    {
        ++built;
    }

    AppDatabase &db;
    // Shared by all instances and kept between tests, so a test resets it before counting.
    static inline std::atomic<int> built = 0;
};

} // namespace

TEST(AppDatabaseTest, TemplateIsCopiedWholeAndNeverOverAnExistingFile)
{
    QTemporaryDir dir;
    // Neither folder level exists yet; installing has to create the missing parents.
    const QString folder = dir.filePath(QStringLiteral("support/nested"));
    const QString path = QDir(folder).filePath(QStringLiteral("brindo.db"));

    EXPECT_TRUE(AppDatabaseFile::installTemplate(path));
    const QByteArray expected = readAll(kTemplate);
    // An unreadable template would come back empty and could match an equally unreadable copy.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readAll(path), expected);
    // Nothing is left under the temporary name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("brindo.db")});

    QFile existing(path);
    // The new content is not a database at all. The mere presence of a file makes installTemplate
    // return false, whatever it holds.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
    existing.write("kept");
    existing.close();
    EXPECT_FALSE(AppDatabaseFile::installTemplate(path));
    EXPECT_EQ(readAll(path), QByteArray("kept"));
}

TEST(AppDatabaseTest, FirstStatementCreatesTheFileAtTheCurrentSchema)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("support"));
    AppDatabase db(folder);
    // Building the database touches nothing.
    EXPECT_FALSE(QFileInfo::exists(folder));

    DatabaseConnection &c = db.connection();
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 15);
    // SQLite keeps this setting per connection and not in the file, so it is checked again after
    // the second opening.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    QSet<QString> tables;
    for (const TableInfo &table : Schema::tables())
        tables << QString::fromLatin1(table.name);
    EXPECT_EQ(tables.size(), 35);
    // Beside the registry's tables, the stock totals the ledger's triggers keep.
    tables << QStringLiteral("stock_balances");
    // An exact match: the 35 registry tables and stock_balances make 36, and an extra table fails
    // the test just as a missing one does.
    EXPECT_EQ(namesOf(c, QStringLiteral("table")), tables);
    QSet<QString> indexes;
    for (const char *name : kIndexNames)
        indexes << QString::fromLatin1(name);
    EXPECT_EQ(indexes.size(), 23);
    EXPECT_TRUE(namesOf(c, QStringLiteral("index")).contains(indexes));
    // Compared with the schema after a second opening, which must neither add nor rebuild
    // anything.
    const QStringList firstOpen = schemaObjects(c);
    db.close();

    AppDatabase again(folder);
    EXPECT_EQ(schemaObjects(again.connection()), firstOpen);
    EXPECT_EQ(again.connection().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST(AppDatabaseTest, ALogLeftWithoutItsFileIsNotReplayedIntoTheTemplate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    const QString log = path + QStringLiteral("-wal");
    const QString kept = dir.filePath(QStringLiteral("kept-wal"));
    {
        // The log is copied while the database is open, because SQLite normally folds the log into
        // the file and deletes it when the last connection closes.
        AppDatabase db(dir.path());
        db.connection().execute(
            QStringLiteral("INSERT INTO products (id, name) VALUES ('p1', 'Kopi')"));
        // Shows that the insert is in the log; with an empty one the rest of the test would prove
        // nothing.
        ASSERT_GT(QFileInfo(log).size(), 0);
        ASSERT_TRUE(QFile::copy(log, kept));
    }
    // The database file is lost; its log stays behind.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(kept, log));

    AppDatabase fresh(dir.path());
    DatabaseConnection &c = fresh.connection();
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA quick_check")), SqlValue(QStringLiteral("ok")));
    // Had the old log been replayed, p1 would be counted here.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")), SqlValue(QStringLiteral("wal")));
}

TEST(AppDatabaseTest, AnEmptyOrTablelessFileIsKeptAsideAndTheTemplateInstalled)
{
    const struct
    {
        const char *name;
        // Returns void because a fatal gtest assertion can only be used in a function without a
        // return value.
        std::function<void(const QString &)> make;
    } cases[] = {
        {"zero bytes",
         [](const QString &path) {
             QFile empty(path);
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
         }},
        {"no table",
         [](const QString &path) {
             DatabaseConnection bare(path);
             bare.execute(QStringLiteral("PRAGMA user_version = 3"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brindo.db"));
        c.make(path);
        // Taken after make has closed its file, so it holds the final bytes that the file set
        // aside must match.
        const QByteArray before = readAll(path);

        AppDatabase db(dir.path());
        // The query needs the stocks table, which neither prepared file has, so it succeeds only
        // on the template.
        EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt(), 0);
        db.close();

        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("brindo.db.empty-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(dir.filePath(aside.first())), before);
        // The original name now belongs to a different file, while the old bytes live on under the
        // other one.
        EXPECT_NE(readAll(path), before);
        EXPECT_NO_THROW(AppDatabaseFile::checkIntegrity(path));
    }
}

TEST(AppDatabaseTest, ADamagedFileFailsItsCheckAndIsLeftUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    ASSERT_TRUE(AppDatabaseFile::installTemplate(path));
    // The installed file is readable by its owner and closed to group and others.
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFile::permissions(path).testFlag(QFileDevice::ReadOther));
    EXPECT_FALSE(QFile::permissions(path).testFlag(QFileDevice::ReadGroup));
    EXPECT_NO_THROW(AppDatabaseFile::checkIntegrity(path));

    const struct
    {
        const char *name;
        // Both kinds of damage keep the file's length. The first overwrites bytes 4096 to 8191 and
        // leaves the start of the file intact, so it still looks like a database. The second
        // replaces the 16-byte signature that opens an SQLite file, with a text of exactly 16
        // characters.
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        // The page of a table overwritten halfway through the file.
        {"a broken page",
         [](QByteArray &bytes) { bytes.replace(4096, 4096, QByteArray(4096, 'x')); }},
        {"not a database", [](QByteArray &bytes) { bytes.replace(0, 16, "bukan database!!"); }},
    };
    const QByteArray good = readAll(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the good bytes again, so the second case does not inherit the first one's
        // damage.
        QByteArray bytes = good;
        c.damage(bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        EXPECT_FALSE(AppDatabaseFile::installTemplate(path));
        EXPECT_THROW(AppDatabaseFile::checkIntegrity(path), DatabaseDamagedException);
        EXPECT_EQ(readAll(path), bytes);
        // The check leaves nothing beside the file, neither a copy set aside nor a log.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("brindo.db")});
    }
}

// Today's fault: such a file passed the start check and the first sale failed with "attempt to
// write a readonly database".
TEST(AppDatabaseTest, AReadOnlyFileIsFoundAtTheStartCheckAndAtTheOpening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    ASSERT_TRUE(AppDatabaseFile::installTemplate(path));
    const QByteArray before = readAll(path);
    // Declared after dir and therefore destroyed before it, so the protection is lifted by the
    // time the folder is removed.
    const ReadOnlyFile readOnly(path);
    // The protection can fail to take hold, for instance for root on a file system without the
    // immutable flag. The test would then have no read-only file to find.
    if (!readOnly.holds())
        GTEST_SKIP() << "this system lets the test write any file";

    EXPECT_FALSE(AppDatabaseFile::installTemplate(path));
    try {
        AppDatabaseFile::checkIntegrity(path);
        ADD_FAILURE() << "the check passed a read-only file";
    } catch (const DatabaseReadOnlyException &error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.userText().contains(QStringLiteral("hanya bisa dibaca"))) << error.what();
    }

    AppDatabase db(dir.path());
    // Even a plain SELECT has to fail, so the problem appears at opening and not at the first
    // write.
    EXPECT_THROW((void)db.connection().scalar(QStringLiteral("SELECT count(*) FROM orders")),
                 DatabaseReadOnlyException);
    EXPECT_EQ(readAll(path), before);
}

TEST(AppDatabaseTest, StatementsRacingBeforeTheFileExistsShareOneOpening)
{
    QTemporaryDir dir;
    std::atomic<int> lookups = 0;
    AppDatabase db(openConnection([&] {
        // Counts how often the folder is asked for, which stands for the number of openings.
        ++lookups;
        return dir.path();
    }));

    // Neither task goes on until both have arrived, so their first statements start as close
    // together as possible.
    std::latch start(2);
    auto count = [&] {
        start.arrive_and_wait();
        return db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt();
    };
    // The async policy is needed: a deferred task would start only in get() and then wait at the
    // latch for a partner that has not begun.
    auto first = std::async(std::launch::async, count);
    auto second = std::async(std::launch::async, count);
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(lookups.load(), 1);
    // One copy, nothing left under a temporary name; the log and its index beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({"brindo.db", "brindo.db-shm", "brindo.db-wal"}));
}

TEST(AppDatabaseTest, AFailedOpeningIsKeptUntilANewDatabaseIsBuilt)
{
    QTemporaryDir dir;
    // A file where the folder should be: the folder cannot be made, the copy cannot be written.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocker + QStringLiteral("/support");

    AppDatabase db(folder);
    QString firstError;
    try {
        (void)db.connection().scalar(QStringLiteral("SELECT 1"));
        FAIL() << "the opening should fail";
    } catch (const AppException &error) {
        firstError = error.userText();
    }
    EXPECT_FALSE(firstError.isEmpty());

    // With the obstacle gone an opening could succeed, so the same error text afterwards shows
    // that the first failure was remembered and not met again.
    ASSERT_TRUE(QFile::remove(blocker));
    try {
        // A transaction is another way in and must meet the same stored failure, even with an
        // empty body.
        db.transaction([] {});
        FAIL() << "the failure should be kept";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), firstError);
    }

    AppDatabase rebuilt(folder);
    EXPECT_EQ(rebuilt.connection().scalar(QStringLiteral("PRAGMA user_version")).toInt(), 15);
}

TEST(AppDatabaseTest, AFailedMigrationFailsOnlyTheStatementThatOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brindo.db"));
    {
        // The pass starts (purchase exists) and fails at the first column it adds to orders.
        DatabaseConnection broken(path);
        // Sets up a file at version 9 that holds the purchase table and no orders table.
        broken.execute(Schema::createTableSql(Schema::table(TableId::Purchase)));
        broken.execute(QStringLiteral("PRAGMA user_version = 9"));
    }

    AppDatabase db(dir.path());
    EXPECT_THROW((void)db.connection().scalar(QStringLiteral("SELECT 1")), DatabaseException);
    {
        DatabaseConnection repair(path);
        // The version is not raised by a failed run, so the next opening starts the migration from
        // 9 again.
        EXPECT_EQ(repair.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 9);
        // What the failed run created is kept.
        EXPECT_EQ(repair
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                             "'loyalty_programs'"))
                      .toInt(),
                  1);
        // Runs over a file that already has purchase and loyalty_programs, so the script has to
        // accept existing tables while adding those that are absent.
        repair.executeScript(Schema::createScript());
    }
    // The same db object succeeds now. Unlike a file that could not be installed, a failed
    // migration is not remembered, and the next statement tries it again.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("PRAGMA user_version")).toInt(), 15);
}

TEST(AppDatabaseTest, StatementsAfterCloseFail)
{
    AppDatabase db(TestDatabase::openConnection());
    // Proves that the connection worked, so the failure below comes from close and not from the
    // opening.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM stocks")).toInt(), 0);
    db.close();
    EXPECT_THROW((void)db.connection().scalar(QStringLiteral("SELECT 1")), DatabaseException);
}

TEST(AppDatabaseTest, TablesAreListedInSchemaOrder)
{
    AppDatabase db(TestDatabase::openConnection());
    const QList<const TableBase *> entities = db.allSchemaEntities();
    ASSERT_EQ(entities.size(), qsizetype(Schema::tables().size()));
    // Compared position by position, so the same tables in a different order fail too.
    for (qsizetype i = 0; i < entities.size(); ++i)
        EXPECT_EQ(entities.at(i)->actualTableName(),
                  QString::fromLatin1(Schema::tables()[size_t(i)].name));
    EXPECT_EQ(db.stocks().actualTableName(), QStringLiteral("stocks"));
    EXPECT_EQ(db.orderItems().actualTableName(), QStringLiteral("order_items"));
    EXPECT_EQ(db.diningTables().actualTableName(), QStringLiteral("dining_tables"));
}

TEST(AppDatabaseTest, EachDaoIsBuiltOnceOnFirstUse)
{
    FakeDao::built = 0;
    AppDatabase db(TestDatabase::openConnection());
    EXPECT_EQ(FakeDao::built.load(), 0);
    FakeDao &first = db.dao<FakeDao>();
    EXPECT_EQ(&first.db, &db);
    // Compares addresses: the second call must return the very same object, not an equal one.
    EXPECT_EQ(&db.dao<FakeDao>(), &first);
    EXPECT_EQ(FakeDao::built.load(), 1);
}

TEST(AppDatabaseTest, StockBranchScopeAcceptsOnlySafeIds)
{
    // 5 characters times 12 plus 4 gives 64, the longest length accepted. The repeated part also
    // covers upper and lower case, digit, underscore and hyphen.
    const QString longest = QStringLiteral("Ab0_-").repeated(12) + QStringLiteral("xyzw");
    ASSERT_EQ(longest.size(), 64);
    const struct
    {
        const char *name;
        // What the resolver returns. The id is written into the SQL text between quotes, so a
        // value with a quote, a blank, a line break or a non-ASCII letter counts as no branch
        // instead of being escaped.
        std::optional<QString> answer;
        bool throws;
        std::optional<QString> expected;
    } cases[] = {
        {"valid id", QStringLiteral("b1"), false, QStringLiteral("b1")},
        {"64 characters", longest, false, longest},
        {"empty", QString(), false, std::nullopt},
        {"65 characters", longest + QLatin1Char('a'), false, std::nullopt},
        {"quote", QStringLiteral("b1' OR '1'='1"), false, std::nullopt},
        {"blank", QStringLiteral("b 1"), false, std::nullopt},
        {"line break", QStringLiteral("b1\n"), false, std::nullopt},
        {"non-ASCII letter", QStringLiteral("cabang\u00e9"), false, std::nullopt},
        {"none", std::nullopt, false, std::nullopt},
        {"resolver throws", QStringLiteral("b1"), true, std::nullopt},
    };
    AppDatabase db(TestDatabase::openConnection());
    // Before a resolver is set there is no branch, and the filter adds nothing to a query.
    EXPECT_EQ(db.activeStockBranch(), std::nullopt);
    EXPECT_EQ(db.stockBranchFilter(), QString());

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.setStockBranchResolver([&c]() -> std::optional<QString> {
            // An exception from the resolver must not reach the caller; it counts as having no
            // branch.
            if (c.throws)
                throw std::runtime_error("container gone");
            return c.answer;
        });
        EXPECT_EQ(db.activeStockBranch(), c.expected);
        if (c.expected) {
            // The fragment starts with AND, so it is appended to an existing condition. Rows
            // without a branch match as well: for b1 it reads " AND (branch IS NULL OR branch =
            // 'b1')". The optional argument is put before both column names.
            EXPECT_EQ(db.stockBranchFilter(),
                      QStringLiteral(" AND (branch IS NULL OR branch = '%1')").arg(*c.expected));
            EXPECT_EQ(
                db.stockBranchFilter(QStringLiteral("s")),
                QStringLiteral(" AND (s.branch IS NULL OR s.branch = '%1')").arg(*c.expected));
        } else {
            EXPECT_EQ(db.stockBranchFilter(), QString());
            EXPECT_EQ(db.stockBranchFilter(QStringLiteral("s")), QString());
        }
    }
}

TEST(AppDatabaseTest, StockBranchIsAskedAgainAtEveryUse)
{
    AppDatabase db(TestDatabase::openConnection());
    QString current = QStringLiteral("b1");
    // Captured by reference, so the later change of current alters the answer without setting a
    // new resolver. A stored first answer would still give b1 below.
    db.setStockBranchResolver([&current] { return std::optional<QString>(current); });
    EXPECT_EQ(db.activeStockBranch(), QStringLiteral("b1"));
    current = QStringLiteral("b2");
    EXPECT_EQ(db.stockBranchFilter(QStringLiteral("stocks")),
              QStringLiteral(" AND (stocks.branch IS NULL OR stocks.branch = 'b2')"));
}

TEST(AppDatabaseTest, WithStockBranchFillsOnlyAnAbsentBranch)
{
    // The branch is not mentioned here and so stays absent, which differs from being present with
    // a null value. The two copies below cover present null and present b9.
    const StocksCompanion absent = StocksCompanion::insert({.item = QStringLiteral("i1"),
                                                            .type = QStringLiteral("In"),
                                                            .qty = 2,
                                                            .stock = 2,
                                                            .createdAt = 100});
    StocksCompanion presentNull = absent;
    presentNull.branch = std::nullopt;
    StocksCompanion presentValue = absent;
    presentValue.branch = QStringLiteral("b9");

    AppDatabase db(TestDatabase::openConnection());
    const Value<QString> nullBranch(std::nullopt);
    // With no active branch the absent field becomes an explicit null.
    EXPECT_EQ(db.withStockBranch(absent).branch, nullBranch);

    db.setStockBranchResolver([] { return std::optional<QString>(QStringLiteral("b1")); });
    const StocksCompanion filled = db.withStockBranch(absent);
    EXPECT_EQ(filled.branch, Value<QString>(QStringLiteral("b1")));
    EXPECT_EQ(filled.item, absent.item);
    EXPECT_EQ(filled.createdAt, absent.createdAt);
    // A null set on purpose counts as present, so it is not replaced by b1. Comparing whole
    // companions also shows that no other field changed.
    EXPECT_EQ(db.withStockBranch(presentNull), presentNull);
    EXPECT_EQ(db.withStockBranch(presentValue), presentValue);
}
