#include "data/local/database_connection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

std::unique_ptr<DatabaseConnection> makeNotes()
{
    auto db = std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"));
    db->execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT UNIQUE)"));
    return db;
}

qint64 noteCount(DatabaseConnection &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toInt();
}

bool isOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    return (permissions & others) == 0 && permissions.testFlag(QFileDevice::ReadOwner)
           && permissions.testFlag(QFileDevice::WriteOwner);
}

void addNote(DatabaseConnection &db, const QString &body)
{
    db.execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {body});
}

} // namespace

TEST(DatabaseConnectionTest, BindsAndReadsEveryValueType)
{
    auto db = makeNotes();
    db->execute(QStringLiteral("CREATE TABLE v (i INTEGER, r REAL, t TEXT, n TEXT)"));
    db->execute(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?)"),
                {qint64(9007199254740993), 2.5, QStringLiteral("Rp1.500 'kopi'"), nullptr});
    Statement statement = db->prepare(QStringLiteral("SELECT i, r, t, n FROM v"));
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(0), qint64(9007199254740993));
    EXPECT_DOUBLE_EQ(statement.real(1), 2.5);
    EXPECT_EQ(statement.text(2), QStringLiteral("Rp1.500 'kopi'"));
    EXPECT_TRUE(statement.isNull(3));
    EXPECT_EQ(statement.row().value(QStringLiteral("t")),
              SqlValue(QStringLiteral("Rp1.500 'kopi'")));
    EXPECT_FALSE(statement.step());
}

TEST(DatabaseConnectionTest, ErrorsCarrySqliteMessage)
{
    auto db = makeNotes();
    addNote(*db, QStringLiteral("a"));
    try {
        addNote(*db, QStringLiteral("a"));
        FAIL() << "duplicate accepted";
    } catch (const DatabaseException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("UNIQUE constraint failed: notes.body"));
        EXPECT_TRUE(error.isConstraintViolation());
        EXPECT_EQ(error.extendedCode(), 2067); // SQLITE_CONSTRAINT_UNIQUE
    }
    EXPECT_THROW(db->execute(QStringLiteral("SELECT * FROM missing")), DatabaseException);
    EXPECT_THROW(db->execute(QStringLiteral("SELECT ?"), {}), DatabaseException);
    EXPECT_THROW(db->execute(QStringLiteral("SELECT 1; SELECT 2")), DatabaseException);
}

TEST(DatabaseConnectionTest, TransactionCommitsOnReturnAndRollsBackOnThrow)
{
    auto db = makeNotes();
    const qint64 id = db->transaction([&] {
        addNote(*db, QStringLiteral("kept"));
        return db->lastInsertRowId();
    });
    EXPECT_EQ(id, 1);
    EXPECT_THROW(db->transaction([&] {
        addNote(*db, QStringLiteral("lost"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(noteCount(*db), 1);
    EXPECT_FALSE(db->inTransaction());

    // A failed statement rolls back what the body wrote before it.
    EXPECT_THROW(db->transaction([&] {
        addNote(*db, QStringLiteral("second"));
        addNote(*db, QStringLiteral("kept"));
    }),
                 DatabaseException);
    EXPECT_EQ(noteCount(*db), 1);
}

TEST(DatabaseConnectionTest, NestedTransactionsAreSavepoints)
{
    auto db = makeNotes();
    db->transaction([&] {
        addNote(*db, QStringLiteral("outer"));
        try {
            db->transaction([&] {
                addNote(*db, QStringLiteral("inner"));
                throw std::runtime_error("inner fails");
            });
        } catch (const std::runtime_error &) {
        }
        db->transaction([&] { addNote(*db, QStringLiteral("inner kept")); });
    });
    EXPECT_EQ(noteCount(*db), 2);

    // The outer throw undoes the inner savepoints that had been released.
    EXPECT_THROW(db->transaction([&] {
        db->transaction([&] { addNote(*db, QStringLiteral("nested")); });
        throw std::runtime_error("outer fails");
    }),
                 std::runtime_error);
    EXPECT_EQ(noteCount(*db), 2);
    EXPECT_FALSE(db->inTransaction());
}

TEST(DatabaseConnectionTest, TransactionHoldsTheConnectionAgainstOtherThreads)
{
    QTemporaryDir dir;
    DatabaseConnection db(dir.filePath(QStringLiteral("t.db")));
    db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));

    std::promise<void> otherStarted;
    std::future<qint64> seen;
    db.transaction([&] {
        addNote(db, QStringLiteral("first"));
        seen = std::async(std::launch::async, [&] {
            otherStarted.set_value();
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toInt();
        });
        otherStarted.get_future().wait();
        // The other thread waits for the whole body, so it never sees one note only.
        addNote(db, QStringLiteral("second"));
    });
    EXPECT_EQ(seen.get(), 2);
}

TEST(DatabaseConnectionTest, OpeningAnUnusablePathFails)
{
    QTemporaryDir dir;
    EXPECT_THROW(DatabaseConnection(dir.filePath(QStringLiteral("missing/folder/x.db"))),
                 DatabaseException);
}

TEST(DatabaseConnectionTest, AFileIsMadeForItsOwnerAndWaitsForAnotherWriter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("toko.db"));
    DatabaseConnection first(path);
    EXPECT_TRUE(isOwnerOnly(path));
    EXPECT_EQ(first.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    first.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));

    // A second connection's write waits for the first one's transaction instead of failing.
    DatabaseConnection second(path);
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        first.transaction([&] {
            addNote(first, QStringLiteral("pertama"));
            locked.set_value();
            release.get_future().wait();
        });
    });
    locked.get_future().wait();
    std::future<void> waiting =
        std::async(std::launch::async, [&] { addNote(second, QStringLiteral("kedua")); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    holder.join();
    EXPECT_NO_THROW(waiting.get());
    EXPECT_EQ(noteCount(second), 2);
}
