/*
 * Drives DatabaseConnection against real SQLite databases and checks what callers may rely on:
 * bound values, errors, transactions, savepoints, kept statements, log files, locking and change
 * reports. Some tests use an in-memory database; others open one in a temporary folder, where the
 * log, the permissions and a second connection can be observed. The helpers at the top create the
 * notes table, add to it and count it, so that a row count shows which writes survived a commit or
 * a rollback. The threaded tests fix their order with promises, since a wait in the wrong place
 * would block both sides.
 */
#include "data/local/database_connection.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// UNIQUE on body gives the tests a statement that fails on demand: adding the same text twice. The
// in-memory database lives only as long as its connection, so each caller starts with an empty
// table.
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

// Masks the six group and other bits, so mode 0600 passes while 0644 fails on its two extra read
// bits. The owner's read and write bits must be set as well, so a result with no flags at all is
// not taken for a private file.
bool isOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    return (permissions & others) == 0 && permissions.testFlag(QFileDevice::ReadOwner)
           && permissions.testFlag(QFileDevice::WriteOwner);
}

// Leaves id out, so SQLite assigns it: 1 for the first row of an empty table, then 2. Tests that
// look a note up by id depend on this.
void addNote(DatabaseConnection &db, const QString &body)
{
    db.execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {body});
}

} // namespace

TEST(DatabaseConnectionTest, BindsAndReadsEveryValueType)
{
    auto db = makeNotes();
    db->execute(QStringLiteral("CREATE TABLE v (i INTEGER, r REAL, t TEXT, n TEXT)"));
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so a detour
    // through floating point would return ...992. The quotes in the text would break the SQL if it
    // were pasted in instead of bound.
    db->execute(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?)"),
                {qint64(9007199254740993), 2.5, QStringLiteral("Rp1.500 'kopi'"), nullptr});
    Statement statement = db->prepare(QStringLiteral("SELECT i, r, t, n FROM v"));
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(0), qint64(9007199254740993));
    EXPECT_DOUBLE_EQ(statement.real(1), 2.5);
    EXPECT_EQ(statement.text(2), QStringLiteral("Rp1.500 'kopi'"));
    EXPECT_TRUE(statement.isNull(3));
    // Reads the current row by column name, so it has to come before the next step() moves past
    // that row.
    EXPECT_EQ(statement.row().value(QStringLiteral("t")),
              SqlValue(QStringLiteral("Rp1.500 'kopi'")));
    // The end of the rows is reported as false, not as an exception.
    EXPECT_FALSE(statement.step());
}

TEST(DatabaseConnectionTest, ErrorsCarrySqliteMessage)
{
    auto db = makeNotes();
    addNote(*db, QStringLiteral("a"));
    try {
        // Should this insert succeed, FAIL ends the test; otherwise the handler looks at the error
        // itself.
        addNote(*db, QStringLiteral("a"));
        FAIL() << "duplicate accepted";
    } catch (const DatabaseException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("UNIQUE constraint failed: notes.body"));
        EXPECT_TRUE(error.isConstraintViolation());
        // The extended code is the basic constraint code 19 plus 8 * 256 for the unique kind: 19 +
        // 2048 = 2067.
        EXPECT_EQ(error.extendedCode(), 2067); // SQLITE_CONSTRAINT_UNIQUE
    }
    EXPECT_THROW(db->execute(QStringLiteral("SELECT * FROM missing")), DatabaseException);
    // SQLite treats an unbound parameter as NULL and would run this, so the exception has to come
    // from a comparison of placeholders with the values given.
    EXPECT_THROW(db->execute(QStringLiteral("SELECT ?"), {}), DatabaseException);
    // SQLite compiles only the first statement of a text and hands back the rest, so without an
    // exception the second SELECT would be skipped silently.
    EXPECT_THROW(db->execute(QStringLiteral("SELECT 1; SELECT 2")), DatabaseException);
}

TEST(DatabaseConnectionTest, TransactionCommitsOnReturnAndRollsBackOnThrow)
{
    auto db = makeNotes();
    // The body's return value passes out through transaction(). The row id is read inside the
    // body, before another insert on the connection can change it.
    const qint64 id = db->transaction([&] {
        addNote(*db, QStringLiteral("kept"));
        return db->lastInsertRowId();
    });
    EXPECT_EQ(id, 1);
    // The body's own exception must arrive unchanged after the rollback, so the expected type is
    // runtime_error and not DatabaseException.
    EXPECT_THROW(db->transaction([&] {
        addNote(*db, QStringLiteral("lost"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(noteCount(*db), 1);
    // A transaction left open would turn the next one into a nested call that commits nothing by
    // itself.
    EXPECT_FALSE(db->inTransaction());

    // A failed statement rolls back what the body wrote before it.
    EXPECT_THROW(db->transaction([&] {
        addNote(*db, QStringLiteral("second"));
        // Collides with the row committed at the top of the test. "second" had already been
        // inserted, so a count of 1 and not 2 shows it was undone too.
        addNote(*db, QStringLiteral("kept"));
    }),
                 DatabaseException);
    EXPECT_EQ(noteCount(*db), 1);
}

TEST(DatabaseConnectionTest, SavepointUndoesOnlyItsOwnBody)
{
    auto db = makeNotes();
    db->transaction([&] {
        addNote(*db, QStringLiteral("outer"));
        try {
            // savepoint() undoes its body and then passes the exception on, so the outer body has
            // to catch it to carry on and commit.
            db->savepoint([&] {
                addNote(*db, QStringLiteral("inner"));
                throw std::runtime_error("inner fails");
            });
        } catch (const std::runtime_error &) {
        }
        db->transaction([&] { addNote(*db, QStringLiteral("inner kept")); });
    });
    // "outer" and "inner kept" remain; "inner" went with its savepoint.
    EXPECT_EQ(noteCount(*db), 2);

    // The outer throw undoes the nested bodies that had returned.
    EXPECT_THROW(db->transaction([&] {
        db->savepoint([&] { addNote(*db, QStringLiteral("nested")); });
        db->transaction([&] { addNote(*db, QStringLiteral("joined")); });
        throw std::runtime_error("outer fails");
    }),
                 std::runtime_error);
    // Still 2: had the nested bodies committed when they returned, it would be 4.
    EXPECT_EQ(noteCount(*db), 2);
    EXPECT_FALSE(db->inTransaction());
}

TEST(DatabaseConnectionTest, ACaughtNestedFailureWithoutSavepointRollsBackTheWhole)
{
    auto db = makeNotes();
    // The nested body's first write stays in the transaction: committing it would keep half of
    // what the nested step meant to write.
    EXPECT_THROW(db->transaction([&] {
        addNote(*db, QStringLiteral("outer"));
        // The catch hides the failure, so the outer body returns normally. The DatabaseException
        // therefore comes from transaction() itself, which refuses to commit once a nested body
        // has failed, and "outer" is lost along with "half".
        try {
            db->transaction([&] {
                addNote(*db, QStringLiteral("half"));
                throw std::runtime_error("inner fails");
            });
        } catch (const std::runtime_error &) {
        }
    }),
                 DatabaseException);
    EXPECT_EQ(noteCount(*db), 0);
    EXPECT_FALSE(db->inTransaction());

    // Inside a savepoint the doom stays with the savepoint.
    db->transaction([&] {
        addNote(*db, QStringLiteral("kept"));
        // The exception is absorbed inside the outer body, which then returns normally and commits
        // "kept". Only the savepoint was marked as failed, not the transaction around it.
        EXPECT_THROW(db->savepoint([&] {
            try {
                db->transaction([&] { throw std::runtime_error("inner fails"); });
            } catch (const std::runtime_error &) {
            }
        }),
                     DatabaseException);
    });
    EXPECT_EQ(noteCount(*db), 1);
    // Shows that the failure mark does not outlive its transaction: a new one commits as usual.
    db->transaction([&] { addNote(*db, QStringLiteral("next")); });
    EXPECT_EQ(noteCount(*db), 2);
}

TEST(DatabaseConnectionTest, KeptStatementsStayCorrectAndAreFinalizedAtClose)
{
    // Declared before the connection, so it is destroyed after it and the folder is removed only
    // once the database is closed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    DatabaseConnection db(path);
    db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    addNote(db, QStringLiteral("a"));
    addNote(db, QStringLiteral("b"));

    // The same text used again while its first statement is still stepping.
    const QString all = QStringLiteral("SELECT body FROM notes ORDER BY id");
    QStringList pairs;
    {
        Statement outer = db.prepare(all);
        // While the outer statement stands on "a", the inner select reads "a" and "b", giving "aa"
        // and "ab". If both shared one SQLite statement, the inner run would reset the outer one's
        // position and the pairs would come out wrong.
        while (outer.step()) {
            for (const ResultRow &inner : db.select(all))
                pairs << outer.text(0) + inner.at(0).toText();
        }
    }
    EXPECT_EQ(pairs, QStringList({"aa", "ab", "ba", "bb"}));

    // A kept statement sees a column added after it was first prepared.
    const QString star = QStringLiteral("SELECT * FROM notes WHERE id = ?");
    EXPECT_EQ(db.selectOne(star, {1})->size(), 2);
    db.execute(QStringLiteral("ALTER TABLE notes ADD COLUMN tag TEXT DEFAULT 'x'"));
    // The same text as before the ALTER, so a kept statement may be reused; it must now give three
    // columns, not two. The row with id 1 exists, which is why the optional is read without a
    // check.
    const std::optional<ResultRow> widened = db.selectOne(star, {1});
    ASSERT_EQ(widened->size(), 3);
    EXPECT_EQ(widened->value(QStringLiteral("tag")), SqlValue(QStringLiteral("x")));
    // Bindings do not carry over to the next use.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO notes (body) VALUES (?)"), {}),
                 DatabaseException);

    // Closing with statements kept closes the file for real: the log is folded in and removed.
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // SQLite folds in and deletes the log when the last connection to a file closes, and an
    // unfinalized statement keeps its connection from closing. The missing -wal file thus shows
    // that the kept statements were finalized first.
    db.close();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // This text was prepared and kept earlier; after close() it must not be served from what was
    // kept.
    EXPECT_THROW(db.execute(all), DatabaseException);
}

TEST(DatabaseConnectionTest, FilesUseTheWriteAheadLogWithFullSync)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    DatabaseConnection db(path);
    // Needs a database on disk, since an in-memory one reports "memory" here whatever mode is
    // asked for.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA journal_mode")), SqlValue(QStringLiteral("wal")));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA synchronous")), SqlValue(qint64(2))); // FULL

    db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    for (const char *body : {"a", "b", "c"})
        addNote(db, QString::fromLatin1(body));
    // Before a checkpoint the rows may live in the log only; after it the file alone has them.
    db.checkpoint();
    // QFileInfo gives size 0 for a missing file too, so the check accepts a log that was truncated
    // as well as one that was removed.
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    // Copies the main file without its log, so the three notes counted below can only come from
    // the main file.
    ASSERT_TRUE(QFile::copy(path, copy));
    DatabaseConnection copied(copy);
    EXPECT_EQ(noteCount(copied), 3);
}

TEST(DatabaseConnectionTest, AnOrphanedLogIsDiscardedOnlyWithoutItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        QFile log(path + QLatin1String(suffix));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("stale");
    }
    // Creates an empty main file. Its existence alone, not its content, decides that the logs
    // beside it stay.
    QFile(path).open(QIODevice::WriteOnly);
    DatabaseConnection::discardOrphanedLogs(path);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));

    // Without the main file the three logs belong to nothing, and a database created later at this
    // path could take them for its own.
    QFile::remove(path);
    DatabaseConnection::discardOrphanedLogs(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(suffix))) << suffix;
}

TEST(DatabaseConnectionTest, TransactionHoldsTheConnectionAgainstOtherThreads)
{
    QTemporaryDir dir;
    DatabaseConnection db(dir.filePath(QStringLiteral("t.db")));
    db.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));

    std::promise<void> otherStarted;
    // Declared outside the transaction on purpose: the destructor of a future from std::async
    // waits for its thread. Inside the body it would wait for a reader that is itself waiting for
    // the body to end.
    std::future<qint64> seen;
    db.transaction([&] {
        addNote(db, QStringLiteral("first"));
        seen = std::async(std::launch::async, [&] {
            otherStarted.set_value();
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toInt();
        });
        // Waits only until the reader has started. Waiting for its result here would never finish,
        // as the transaction holds the connection.
        otherStarted.get_future().wait();
        // The other thread waits for the whole body, so it never sees one note only.
        addNote(db, QStringLiteral("second"));
    });
    // The count is 2 whether the reader asked during the transaction or after it; 1 would mean it
    // got in between the two inserts.
    EXPECT_EQ(seen.get(), 2);
}

TEST(DatabaseConnectionTest, OpeningAnUnusablePathFails)
{
    QTemporaryDir dir;
    // SQLite creates a missing file but not missing folders, so the constructor has to throw
    // instead of leaving an unusable connection.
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
    // Two signals fix the order: locked says the first connection has written and holds the write
    // lock, release lets it commit.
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
    // Still waiting after 200 ms, well within the 5000 ms busy timeout, so the second write is
    // neither refused nor let through.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    holder.join();
    // get() rethrows whatever the insert threw on its thread, so a busy error would surface here.
    EXPECT_NO_THROW(waiting.get());
    EXPECT_EQ(noteCount(second), 2);
}

TEST(DatabaseConnectionTest, CommitsReportTheTablesTheyChangedAndRollbacksNothing)
{
    DatabaseConnection db(QStringLiteral(":memory:"));
    // executeScript() takes several statements in one text, which execute() refuses.
    db.executeScript(QStringLiteral("CREATE TABLE a (x INTEGER); CREATE TABLE b (x INTEGER);"));
    QList<QSet<QString>> reports;
    const int id =
        db.addChangeListener([&reports](const QSet<QString> &tables) { reports << tables; });

    // A statement outside a transaction commits by itself; a read reports nothing.
    db.execute(QStringLiteral("INSERT INTO a VALUES (1)"));
    (void)db.select(QStringLiteral("SELECT * FROM a"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], QSet<QString>{QStringLiteral("a")});

    // One report after the commit, with every table the transaction wrote.
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO a VALUES (2)"));
        // Table b is still empty, so this changes no row; the insert after it is what surely
        // brings b into the report.
        db.execute(QStringLiteral("UPDATE b SET x = 1"));
        db.execute(QStringLiteral("INSERT INTO b VALUES (3)"));
        // Still the one earlier report: nothing is announced while the transaction is open.
        EXPECT_EQ(reports.size(), 1);
    });
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1], (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));

    // A rolled-back transaction is forgotten and does not leak into the next commit.
    EXPECT_THROW(db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO b VALUES (4)"));
        throw std::runtime_error("undo");
    }),
                 std::runtime_error);
    EXPECT_EQ(reports.size(), 2);
    // Touches a alone. If the rolled-back insert had been remembered, this report would name b as
    // well.
    db.execute(QStringLiteral("DELETE FROM a WHERE x > 0"));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2], QSet<QString>{QStringLiteral("a")});

    db.removeChangeListener(id);
    // b still holds the committed 3, so this delete changes a row and would be reported if the
    // listener were still registered.
    db.execute(QStringLiteral("DELETE FROM b WHERE x > 0"));
    EXPECT_EQ(reports.size(), 3);
}

TEST(DatabaseConnectionTest, EmptyingAWholeTableIsReportedAndSchemaChangesStillRun)
{
    DatabaseConnection db(QStringLiteral(":memory:"));
    // Runs before the listener is added, so the setup itself is not reported. AUTOINCREMENT makes
    // SQLite keep a table of its own, sqlite_sequence, which the last query has to filter out.
    db.executeScript(QStringLiteral("CREATE TABLE a (x INTEGER); CREATE TABLE b (x INTEGER); "
                                    "CREATE TABLE c (x INTEGER PRIMARY KEY AUTOINCREMENT); "
                                    "CREATE INDEX a_x ON a (x); INSERT INTO a VALUES (1), (2); "
                                    "INSERT INTO b VALUES (1); INSERT INTO c VALUES (1);"));
    // Reports are merged into one set, so the result is the same whether a script leads to one
    // report or to one per statement.
    QSet<QString> reported;
    (void)db.addChangeListener([&](const QSet<QString> &tables) { reported.unite(tables); });

    // SQLite empties a table in one step for a DELETE without WHERE, unseen by a row hook.
    EXPECT_EQ(db.execute(QStringLiteral("DELETE FROM a")), 2);
    EXPECT_EQ(reported, QSet<QString>{QStringLiteral("a")});
    reported.clear();
    db.executeScript(QStringLiteral("DELETE FROM b; DELETE FROM c;"));
    EXPECT_EQ(reported, (QSet<QString>{QStringLiteral("b"), QStringLiteral("c")}));

    // Dropping still drops, with its index.
    db.executeScript(QStringLiteral("DROP INDEX a_x; DROP TABLE a; DROP TABLE c; "
                                    "CREATE VIEW v AS SELECT 1; DROP VIEW v;"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE "
                                       "name NOT LIKE 'sqlite_%'"))
                  .toText(),
              QStringLiteral("b"));
}

TEST(DatabaseConnectionTest, AListenerMayUseTheConnectionAgain)
{
    DatabaseConnection db(QStringLiteral(":memory:"));
    db.executeScript(QStringLiteral("CREATE TABLE a (x INTEGER);"));
    // A promise takes a value only once, so this listener relies on the insert below causing
    // exactly one report.
    std::promise<qint64> counted;
    (void)db.addChangeListener([&](const QSet<QString> &) {
        // Reads from another thread on purpose: a lock that the same thread may take again would
        // hide the problem. If the connection were still held during the call, the reader would
        // block and join() would never return.
        std::thread reader([&] {
            counted.set_value(db.scalar(QStringLiteral("SELECT count(*) FROM a")).toInt());
        });
        reader.join();
    });
    db.execute(QStringLiteral("INSERT INTO a VALUES (1)"));
    // A count of 1 means the row was already committed and readable when the listener ran.
    EXPECT_EQ(counted.get_future().get(), 1);
}
