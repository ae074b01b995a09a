/*
 * Runs OutboxPusher against an in-memory database, a fixed clock and scripted senders in place of
 * a server. A test queues rows in a SyncStore, scripts what the sender does for a local pk or a
 * sale, calls drain(), pushNow() or retryDead(), and then checks the rows, the recorded calls and
 * the dead notices. Answers have to be scripted before the push starts, because the sender looks
 * them up when it is called. PushCounts values read as dead, still pending and sent, in that
 * order. A pool whose single thread can be blocked makes the tests of overlapping calls
 * repeatable.
 */
#include "data/sync/outbox_pusher.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"
#include "data/sync/sync_store.h"

#include <QHash>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Every test fixes the clock here, so waits can be checked exactly as Now plus a number of
// seconds. Entries are queued with far smaller creation times.
constexpr qint64 Now = 1'760'000'000;
constexpr const char *kBusy = "SALE_BEING_WRITTEN";
constexpr const char *kFinished = "SALE_ALREADY_FINISHED";

// The server's refusal body carrying the code.
QString answerOf(const char *code)
{
    return QStringLiteral(R"({"errors":[{"message":"x","extensions":{"code":"%1"}}]})")
        .arg(QLatin1String(code));
}

// Answers per local pk: absent = sent; otherwise "not yet" or a thrown failure.
struct FakeWriter
{
    // Keyed by local pk and kept after use, so an entry that is tried again in a later pass gets
    // the same answer again.
    QHash<QString, std::function<bool()>> answers;
    QStringList calls;
    QList<Json> payloads;
    std::function<void()> onCall;

    OutboxPusher::WriteOne fn()
    {
        // The returned function holds a pointer to this FakeWriter, so the writer must stay at its
        // address for as long as the pusher may call it.
        return
            [this](const QString &, const QString &localPk, const QString &, const Json &payload) {
                // The call is recorded before the answer is worked out, so a call that ends in a
                // throw still shows up in calls.
                calls << localPk;
                payloads << payload;
                // Runs after the call has been counted: when the 201st write starts, the hook
                // already sees calls.size() == 201.
                if (onCall)
                    onCall();
                const auto it = answers.constFind(localPk);
                return it == answers.constEnd() ? true : (*it)();
            };
    }

    void notYet(const QString &pk)
    {
        answers[pk] = [] { return false; };
    }

    template<typename E>
    void fail(const QString &pk, E error)
    {
        // The exception is captured by value and a copy is thrown on each call, so its static type
        // E is kept and the failure can repeat.
        answers[pk] = [error]() -> bool { throw error; };
    }
};

// One worker, kept busy until released, so that work started on it waits.
struct GatedPool
{
    // The worker is blocked from the start, so a test can look at the state between starting work
    // and its running. Work started on the pool waits in line behind the blocked job.
    GatedPool()
    {
        pool.setMaxThreadCount(1);
        hold();
    }
    void hold()
    {
        // Each hold() takes one permit and so needs its own release(). Without it the pool's
        // destructor would wait forever for this job.
        pool.start([this] { gate.acquire(); });
    }
    void release() { gate.release(); }

    // Starts with no permits, so acquire() blocks until release(). It is declared before the pool
    // and therefore outlives the jobs that use it.
    QSemaphore gate;
    QThreadPool pool; // destroyed first: it waits for its work
};

struct Fixture
{
    Fixture()
        : db(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
        , store(db)
        , pusher(store, writer.fn(), [this](const SyncOutboxData &entry, const QString &text) {
            dead << entry.id + QStringLiteral("|") + text;
        })
    {}

    // Entry ids and local pks are the same text.
    void queue(const QString &id, qint64 createdAt, const QString &payload = "{}",
               const QString &collection = "Customers",
               const std::optional<QString> &branch = std::nullopt)
    {
        store.enqueue(id, collection, QStringLiteral("create"), id, payload, branch, createdAt);
    }

    // Reads the row straight from the table, whatever its status. An unknown id gives a
    // default-constructed entry, because first() may not be called on an empty list.
    [[nodiscard]] SyncOutboxData entry(const QString &id)
    {
        const QList<ResultRow> rows =
            db.connection().select(QStringLiteral("SELECT * FROM sync_outbox WHERE id = ?"), {id});
        return rows.isEmpty() ? SyncOutboxData() : SyncOutboxData::fromRow(rows.first());
    }

    // Members are built in this order and destroyed in reverse. The clock is fixed before anything
    // reads it, and db, writer and store exist before the pusher that uses them. Moving pusher up
    // would hand it members that are not built yet.
    ScopedFixedClock clock{Now};
    SyncDatabase db;
    FakeWriter writer;
    QStringList dead;
    SyncStore store;
    OutboxPusher pusher;
};

QString pk(int i)
{
    // Pads to three digits, so pk(7) is "e007" and text order matches number order up to 999.
    return QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0'));
}

TEST(OutboxPusherTest, DrainsInPassesOfTheOldestDueEntriesUntilNoneIsLeft)
{
    Fixture f;
    // Queued newest first, so insertion order is the reverse of creation order and the order
    // checked below can only come from createdAt.
    for (int i = 249; i >= 0; --i)
        f.queue(pk(i), 1000 + i);
    // Stays at -1 if the 201st write never happens, which keeps a missing second pass from looking
    // like a valid count.
    int pendingAtSecondPass = -1;
    f.writer.onCall = [&] {
        if (f.writer.calls.size() == 201)
            pendingAtSecondPass = f.store.pendingCount();
    };

    EXPECT_EQ(f.pusher.pushNow().result(), (PushCounts{0, 0, 250}));

    ASSERT_EQ(f.writer.calls.size(), 250);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(f.writer.calls[i], pk(i));
    // A pass takes 200 entries, so 250 need two. By the first write of the second pass the earlier
    // 200 are no longer pending, which leaves 250 - 200 = 50.
    EXPECT_EQ(pendingAtSecondPass, 50);
    EXPECT_EQ(f.entry(pk(0)).status, QStringLiteral("done"));
}

TEST(OutboxPusherTest, AFullBatchThatCannotBeSentYetEndsTheDrainAfterOnePass)
{
    Fixture f;
    for (int i = 0; i < 201; ++i) {
        f.queue(pk(i), 1000 + i);
        // The first 200 entries fill the pass and none can go. Entry 200 would be sent if it were
        // reached, so its absence from the calls shows that no second pass was made.
        if (i < 200)
            f.writer.notYet(pk(i));
    }

    f.pusher.drain();

    EXPECT_EQ(f.writer.calls.size(), 200);
    EXPECT_FALSE(f.writer.calls.contains(pk(200)));
    const SyncOutboxData first = f.entry(pk(0));
    EXPECT_EQ(first.status, QStringLiteral("pending"));
    // "Not yet" is no failure: it counts no attempt and stores no error text, so an entry can wait
    // for its parent row any number of times without dying.
    EXPECT_EQ(first.attempts, 0);
    EXPECT_FALSE(first.lastError.has_value());
    EXPECT_EQ(f.store.pendingCount(), 201);
}

TEST(OutboxPusherTest, NotYetLeavesTheEntryAsItIsWhileOthersGoThrough)
{
    Fixture f;
    f.queue("a", 1);
    f.queue("b", 2);
    f.writer.notYet("a");

    EXPECT_EQ(f.pusher.pushNow().result(), (PushCounts{0, 1, 1}));
    // The second pass reads the waiting entry alone and, handling nothing, ends the drain.
    EXPECT_EQ(f.writer.calls, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(f.entry("a").status, QStringLiteral("pending"));
    EXPECT_EQ(f.entry("b").status, QStringLiteral("done"));
}

TEST(OutboxPusherTest, ANetworkFailureDefersTheEntryAndStopsTheDrain)
{
    QList<std::pair<QString, HttpException>> failures;
    for (const HttpFailureKind kind :
         {HttpFailureKind::ConnectionTimeout, HttpFailureKind::SendTimeout,
          HttpFailureKind::ReceiveTimeout, HttpFailureKind::ConnectionError})
        failures.append({httpFailureKindName(kind), HttpException(kind, "Koneksi gagal")});
    // A server that limits the rate slows the device down; the write is not refused.
    failures.append({QStringLiteral("429"), HttpException(429, "Koneksi gagal")});
    // A socket error curl names no kind for, and what a captive portal answers.
    const auto onTheWay = [](HttpException error) {
        // The mark changes the outcome. Unknown and BadResponse without it count an attempt and
        // let the queue go on, as the next test shows; with it they stop the drain like a lost
        // connection.
        error.setNetworkCause();
        return error;
    };
    failures.append({QStringLiteral("socket"),
                     onTheWay(HttpException(HttpFailureKind::Unknown, "Koneksi gagal"))});
    failures.append(
        {QStringLiteral("portal redirect"), onTheWay(HttpException(302, "Koneksi gagal"))});
    failures.append(
        {QStringLiteral("proxy sign-in"), onTheWay(HttpException(407, "Koneksi gagal"))});
    failures.append({QStringLiteral("portal page"),
                     onTheWay(HttpException(HttpFailureKind::BadResponse, "Koneksi gagal"))});
    for (const auto &[name, failure] : failures) {
        SCOPED_TRACE(name.toStdString());
        Fixture f;
        f.queue("a", 1);
        f.queue("b", 2);
        // Starts from three counted attempts and an old error, due right now. That way the checks
        // can tell an untouched count from a reset one, and a replaced text from a kept one.
        f.store.markRetry("a", 3, "old", Now);
        f.writer.fail("a", failure);

        EXPECT_TRUE(f.pusher.drain().unreachable);

        EXPECT_EQ(f.writer.calls, QStringList{"a"});
        const SyncOutboxData a = f.entry("a");
        EXPECT_EQ(a.status, QStringLiteral("pending"));
        // The count stays at 3 while the next try moves 15 seconds ahead, so being offline for
        // long does not use up an entry's attempts.
        EXPECT_EQ(a.attempts, 3);
        EXPECT_EQ(a.nextAttemptAt, Now + 15);
        EXPECT_EQ(a.lastError, QStringLiteral("Koneksi gagal"));
        // The entry behind it was never tried and carries no trace of the failure.
        const SyncOutboxData b = f.entry("b");
        EXPECT_EQ(b.status, QStringLiteral("pending"));
        EXPECT_FALSE(b.lastError.has_value());
        EXPECT_TRUE(f.dead.isEmpty());
    }
}

TEST(OutboxPusherTest, RefusalsDieAtOnceAndOtherFailuresCountAnAttempt)
{
    // Each case arms the answer for "a" only; "b" has none and is sent, which shows whether the
    // drain went on past the failure.
    struct Case
    {
        const char *name;
        std::function<void(FakeWriter &)> arm;
        bool dies;
    };
    const QList<Case> cases = {
        {"422", [](FakeWriter &w) { w.fail("a", HttpException(422, "Ditolak", "{}")); }, true},
        {"400", [](FakeWriter &w) { w.fail("a", HttpException(400, "Ditolak")); }, true},
        {"499", [](FakeWriter &w) { w.fail("a", HttpException(499, "Ditolak")); }, true},
        {"401", [](FakeWriter &w) { w.fail("a", HttpException(401, "Ditolak")); }, false},
        {"408", [](FakeWriter &w) { w.fail("a", HttpException(408, "Ditolak")); }, false},
        {"500", [](FakeWriter &w) { w.fail("a", HttpException(500, "Ditolak")); }, false},
        // The order was being written by another request: nothing was judged.
        {"409 busy",
         [](FakeWriter &w) { w.fail("a", HttpException(409, "Konflik", answerOf(kBusy))); }, false},
        {"409 finished",
         [](FakeWriter &w) { w.fail("a", HttpException(409, "Konflik", answerOf(kFinished))); },
         true},
        {"cancel",
         [](FakeWriter &w) { w.fail("a", HttpException(HttpFailureKind::Cancel, "Batal")); },
         false},
        {"unknown",
         [](FakeWriter &w) {
             w.fail("a", HttpException(HttpFailureKind::Unknown, "Tidak dikenal"));
         },
         false},
        {"bad answer",
         [](FakeWriter &w) {
             w.fail("a", HttpException(HttpFailureKind::BadResponse, "Bukan JSON"));
         },
         false},
        {"other", [](FakeWriter &w) { w.fail("a", std::runtime_error("batas waktu")); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.queue("a", 1);
        f.queue("b", 2);
        c.arm(f.writer);

        // The server answered: the cloud was reached.
        EXPECT_FALSE(f.pusher.drain().unreachable);

        // "a" is tried once even where it stays pending: its next attempt is at Now + 2 and the
        // clock stands still, so a further pass does not find it due.
        EXPECT_EQ(f.writer.calls, (QStringList{"a", "b"}));
        const SyncOutboxData a = f.entry("a");
        ASSERT_TRUE(a.lastError.has_value());
        if (c.dies) {
            EXPECT_EQ(a.status, QStringLiteral("dead"));
            // A refusal kills the entry without counting an attempt, so dead entries do not all
            // have a full count.
            EXPECT_EQ(a.attempts, 0);
            // The callback gets the same text that is stored in the row, including any server
            // answer added to it.
            EXPECT_EQ(f.dead, QStringList{"a|" + *a.lastError});
        } else {
            EXPECT_EQ(a.status, QStringLiteral("pending"));
            EXPECT_EQ(a.attempts, 1);
            // The wait follows the new count: the first failure makes attempts 1, and 2 to the
            // power 1 is 2 seconds.
            EXPECT_EQ(a.nextAttemptAt, Now + 2);
            EXPECT_TRUE(f.dead.isEmpty());
        }
        EXPECT_EQ(f.entry("b").status, QStringLiteral("done"));
    }
}

TEST(OutboxPusherTest, TheEighthCountedFailureKillsTheEntry)
{
    Fixture f;
    f.queue("a", 1);
    f.writer.fail("a", HttpException(500, "Galat server"));

    // Six counted failures, due now. The next one makes seven and waits 2^7 = 128 seconds; the one
    // after that is the eighth and fatal.
    f.store.markRetry("a", 6, "x", Now);
    f.pusher.drain();
    SyncOutboxData a = f.entry("a");
    EXPECT_EQ(a.status, QStringLiteral("pending"));
    EXPECT_EQ(a.attempts, 7);
    EXPECT_EQ(a.nextAttemptAt, Now + 128);
    EXPECT_TRUE(f.dead.isEmpty());

    // Moves the clock exactly onto nextAttemptAt, so this also checks that an entry is due at that
    // second and not only after it.
    f.clock.advance(128);
    f.pusher.drain();
    a = f.entry("a");
    EXPECT_EQ(a.status, QStringLiteral("dead"));
    EXPECT_EQ(a.lastError, QStringLiteral("Galat server"));
    EXPECT_EQ(f.dead, QStringList{"a|Galat server"});
}

TEST(OutboxPusherTest, EachPushNowStartsTheCountAgain)
{
    Fixture f;
    // A payload that is a JSON array cannot be sent as a row. It fails before the writer is
    // called, which is why calls stays empty while attempts goes up.
    f.queue("a", 1, "[1, 2]");

    // Ten rounds are more than the eight failures that kill an entry. The clock does not move
    // either, so each push-now must also lift the back-off of Now + 2, or the second round would
    // find nothing due.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f.pusher.pushNow().result(), (PushCounts{0, 1}));
        EXPECT_EQ(f.entry("a").attempts, 1);
    }
    EXPECT_TRUE(f.writer.calls.isEmpty());

    // Without a push-now in between the eighth failure is fatal.
    for (int i = 1; i < 8; ++i) {
        // An hour is the longest back-off, so the entry is due in each round. It enters the loop
        // with one attempt, and seven more failures make eight.
        f.clock.advance(3600);
        f.pusher.drain();
    }
    EXPECT_EQ(f.entry("a").status, QStringLiteral("dead"));
    EXPECT_EQ(f.dead.size(), 1);
}

TEST(OutboxPusherTest, RetryDeadRevivesAndSendsTheDeadEntries)
{
    Fixture f;
    for (const QString id : {"a", "b", "c"}) {
        f.queue(id, 1);
        f.store.markDead(id, "lama");
    }

    EXPECT_EQ(f.pusher.retryDead().result(), (PushCounts{0, 0, 3}));

    EXPECT_EQ(f.writer.calls.size(), 3);
    for (const QString id : {"a", "b", "c"})
        EXPECT_EQ(f.entry(id).status, QStringLiteral("done"));
}

TEST(OutboxPusherTest, RetryDeadRevivesOnThePoolNotOnTheCallersThread)
{
    Fixture f;
    GatedPool gated;
    // A second pusher on the same store, given the gated pool as its last argument. It is declared
    // after the pool, so it is destroyed first.
    OutboxPusher pusher(f.store, f.writer.fn(), {}, {}, {}, &gated.pool);
    f.queue("a", 1);
    f.store.markDead("a", "lama");

    QFuture<PushCounts> retried = pusher.retryDead();
    // The worker is still blocked here, so a dead count of 1 shows that retryDead() returned
    // without having touched the entry.
    EXPECT_EQ(f.store.deadCount(), 1) << "the caller (the GUI thread) never waits for the database";
    gated.release();
    EXPECT_EQ(retried.result(), (PushCounts{0, 0, 1}));
    EXPECT_EQ(f.writer.calls, QStringList{"a"});

    // A retry while a push is under way joins it; its revive follows on the pool.
    f.queue("b", 2);
    f.store.markDead("b", "lama");
    // Blocks the worker again so that the push is still waiting when retryDead() is called.
    // Otherwise the push could finish first and there would be nothing to join.
    gated.hold();
    QFuture<PushCounts> running = pusher.pushNow();
    QFuture<PushCounts> joined = pusher.retryDead();
    gated.release();
    // Both futures report the push alone: "b" is still dead while it runs, so it counts as one
    // dead and nothing sent.
    EXPECT_EQ(running.result(), (PushCounts{1, 0}));
    EXPECT_EQ(joined.result(), (PushCounts{1, 0}));
    // The joined future finishes with the push, before the revive is sure to have run. Waiting for
    // the pool is what makes the next check reliable.
    gated.pool.waitForDone();
    // Pending and not done: the revive that follows a joined push puts the entry back in the queue
    // but does not send it.
    EXPECT_EQ(f.entry("b").status, QStringLiteral("pending"));
}

TEST(OutboxPusherTest, TheFailureTextOfARefusalEndsWithTheServerAnswer)
{
    Fixture f;
    f.queue("a", 1);
    const QString body = QStringLiteral(R"({"errors":[{"message":"Nilai tidak sah"}]})");
    f.writer.fail("a",
                  HttpException(422, "Server menolak POST /items/Customers (HTTP 422).", body));

    f.pusher.drain();

    EXPECT_EQ(f.entry("a").lastError,
              "Server menolak POST /items/Customers (HTTP 422).\nDirectus response: " + body);
}

TEST(OutboxPusherTest, TheFailureTextKeepsOnlyTheStartOfALongServerAnswer)
{
    Fixture f;
    f.queue("a", 1);
    // Three-byte characters, so the cut falls inside one.
    const QString body = QString(1000, QChar(0x20AC));
    f.writer.fail("a", HttpException(422, "Ditolak.", body));

    f.pusher.drain();

    const QString text = *f.entry("a").lastError;
    // Skips the 10 characters of "response: " to get at the stored part of the body alone.
    const QString kept = text.mid(text.indexOf(QStringLiteral("response: ")) + 10);
    EXPECT_TRUE(kept.endsWith(QChar(0x2026)));
    // The limit counts UTF-8 bytes, and a character cut in half is dropped whole. A limit of 10
    // bytes, for instance, would keep 10 / 3 = 3 of these characters, followed by the ellipsis.
    EXPECT_EQ(kept.chopped(1), QString(OutboxPusher::maxStoredBodyBytes / 3, QChar(0x20AC)));
}

TEST(OutboxPusherTest, AFailingDeadCallbackDoesNotStopTheDrain)
{
    auto db = std::make_unique<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    ScopedFixedClock clock(Now);
    SyncStore store(*db);
    FakeWriter writer;
    OutboxPusher pusher(store, writer.fn(), [](const SyncOutboxData &, const QString &) {
        throw std::runtime_error("tidak bisa");
    });
    store.enqueue("a", "Customers", "create", "a", "{}", std::nullopt, 1);
    store.enqueue("b", "Customers", "create", "b", "{}", std::nullopt, 2);
    // A 403 is a refusal, so the entry dies at once and the throwing callback is called in the
    // middle of the drain.
    writer.fail("a", HttpException(403, "Dilarang"));

    // "a" still counts as dead although its callback threw, and "b" is sent after it.
    EXPECT_EQ(pusher.pushNow().result(), (PushCounts{1, 0, 1}));
    EXPECT_EQ(writer.calls, (QStringList{"a", "b"}));
}

TEST(OutboxPusherTest, TheEntryBranchIsAddedToABranchScopedPayload)
{
    Fixture f;
    f.queue("o1", 1, R"({"number":"INV-1"})", "Orders", QStringLiteral("br-1"));
    f.queue("c1", 2, R"({"name":"Ani"})", "Customers", QStringLiteral("br-1"));

    f.pusher.drain();

    ASSERT_EQ(f.writer.payloads.size(), 2);
    // The branch stored with the entry is merged into the Orders payload. The Customers entry has
    // a branch too, but its payload goes out as it was queued.
    EXPECT_EQ(f.writer.payloads[0], Json({{"number", "INV-1"}, {"branch", "br-1"}}));
    EXPECT_EQ(f.writer.payloads[1], Json({{"name", "Ani"}}));
}

TEST(OutboxPusherTest, PushNowRunsDrainAndRecoveryOnTheQueueAndSharesARunningCall)
{
    auto db = std::make_unique<SyncDatabase>(
        std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")));
    ScopedFixedClock clock(Now);
    SyncStore store(*db);
    FakeWriter writer;
    QStringList log;
    GatedPool gated;
    OutboxPusher pusher(
        store, writer.fn(), {},
        [&](const std::function<void()> &job) {
            // The job runs in place, so the log shows what happens inside each job: entries after
            // one "job" and before the next belong to the first.
            log << "job";
            job();
        },
        [&] { log << "loyalty"; }, &gated.pool);
    store.enqueue("a", "Customers", "create", "a", "{}", std::nullopt, 1);
    // Not due for another 500 seconds. It is sent all the same, because a push-now lifts the
    // back-off first.
    store.markRetry("a", 5, "x", Now + 500);
    writer.onCall = [&] { log << "write"; };

    QFuture<PushCounts> first = pusher.pushNow();
    QFuture<PushCounts> second = pusher.pushNow();
    // The gate is still closed, so the second call meets a push under way. One shared run is what
    // keeps the log below to a single drain and a single recovery.
    EXPECT_FALSE(second.isFinished());

    gated.release();
    EXPECT_EQ(first.result(), (PushCounts{0, 0, 1}));
    EXPECT_EQ(second.result(), (PushCounts{0, 0, 1}));
    // Drain and recovery go through the job runner separately, in this order. The log is read only
    // after result() has returned, when the worker has stopped writing to it.
    EXPECT_EQ(log, (QStringList{"job", "write", "job", "loyalty"}));

    // Once finished, the next call starts a new push-now.
    gated.hold();
    QFuture<PushCounts> third = pusher.pushNow();
    EXPECT_FALSE(third.isFinished());
    gated.release();
    EXPECT_EQ(third.result(), (PushCounts{0, 0}));
    // With nothing left to send both jobs still run, so the recovery does not depend on the drain
    // having sent something.
    EXPECT_EQ(log, (QStringList{"job", "write", "job", "loyalty", "job", "job", "loyalty"}));
}

TEST(OutboxPusherTest, AFailedPushNowIsForgottenAndPassesItsFailureOn)
{
    Fixture f;
    OutboxPusher pusher(f.store, f.writer.fn(), {}, {},
                        [] { throw std::runtime_error("pemulihan gagal"); });

    // result() rethrows on the calling thread what the recovery callback threw. The second call
    // has to fail in the same way and must not hang or return counts.
    EXPECT_THROW((void)pusher.pushNow().result(), std::runtime_error);
    EXPECT_THROW((void)pusher.pushNow().result(), std::runtime_error);
}

TEST(OutboxPusherTest, TheBackOffIsAPowerOfTwoClampedToAnHour)
{
    ScopedFixedClock clock(Now);
    // Pairs of attempt count and wait in seconds. Counts below zero wait like 0, 2^0 = 1. 2^11 =
    // 2048 is still under the hour, 2^12 = 4096 is cut to 3600, and 40 checks that a large power
    // does not overflow on the way to the limit.
    const QList<std::pair<qint64, qint64>> cases = {{-3, 1},    {0, 1},     {1, 2},    {7, 128},
                                                    {11, 2048}, {12, 3600}, {40, 3600}};
    for (const auto &[n, wait] : cases)
        EXPECT_EQ(OutboxPusher::nextAttemptAfter(n), Now + wait) << n;
}

} // namespace

// The writes a sale queued together, and a checkout sender that records what it was given.
struct SaleFixture : Fixture
{
    using Mapped = QSet<QPair<QString, QString>>;

    SaleFixture()
    {
        // The lambda reads the member answer when a sale is sent, so a test can replace answer
        // after the fixture is built.
        pusher.setCheckoutWriter(
            [this](const QString &checkoutId, const QList<SyncWriteOperation> &operations) {
                QStringList pks;
                for (const SyncWriteOperation &operation : operations)
                    pks << operation.localPk;
                sent << checkoutId + QStringLiteral(":") + pks.join(QLatin1Char(','));
                sentOperations = operations;
                // Goes into the same list as the single writes, so the order between sales and
                // other entries can be checked. It is recorded before answer() runs, so a failing
                // request is listed as well.
                writer.calls << QStringLiteral("sale ") + checkoutId;
                return answer(operations);
            });
    }

    void queueSale(const QString &checkoutId, const QStringList &pks, qint64 createdAt)
    {
        // The rows share one checkoutId, which binds them into a sale, and one createdAt, which
        // puts them in the same place in the queue.
        for (const QString &pk : pks) {
            store.enqueue(pk, QStringLiteral("Stocks"), QStringLiteral("create"), pk,
                          QStringLiteral(R"({"qty":-1})"), QStringLiteral("b1"), createdAt,
                          checkoutId);
        }
    }

    // Every row of the request written.
    std::function<std::optional<Mapped>(const QList<SyncWriteOperation> &)> answer =
        [](const QList<SyncWriteOperation> &operations) {
            // The result names the rows the server took, as pairs of collection and local pk. An
            // empty optional means "not yet" for the whole sale, and a throw means the request
            // failed.
            Mapped mapped;
            for (const SyncWriteOperation &operation : operations)
                mapped.insert({operation.collection, operation.localPk});
            return std::optional<Mapped>(mapped);
        };
    QStringList sent;
    // Overwritten by each request, so it holds the operations of the last sale only; sent keeps a
    // line for every request.
    QList<SyncWriteOperation> sentOperations;
};

TEST(OutboxPusherTest, ASaleQueuedTogetherGoesInOneRequestInItsPlaceInTheQueue)
{
    SaleFixture f;
    f.queue("before", 1);
    f.queueSale("sale1", {"s1", "s2", "s3"}, 2);
    // A later write of a row of the sale (a void, say) still goes after it.
    f.store.enqueue("void", "Stocks", "update", "s1", "{}", std::nullopt, 3);
    f.queueSale("sale2", {"t1", "t2"}, 4);

    // Counts entries and not requests: one before, three of sale1, the later update and two of
    // sale2 make 7, sent in four calls.
    EXPECT_EQ(f.pusher.drain().sent, 7);

    // The "s1" between the sales is the entry with id "void". It writes the same row but has no
    // checkoutId, so it goes by the single writer.
    EXPECT_EQ(f.writer.calls, (QStringList{"before", "sale sale1", "s1", "sale sale2"}));
    EXPECT_EQ(f.sent, (QStringList{"sale1:s1,s2,s3", "sale2:t1,t2"}));
    ASSERT_EQ(f.sentOperations.size(), 2);
    // The branch travels beside the payload as a value of its own and is not merged into it here.
    EXPECT_EQ(f.sentOperations[0],
              (SyncWriteOperation{"Stocks", "create", "t1", {{"qty", -1}}, QStringLiteral("b1")}));
    EXPECT_EQ(f.store.pendingCount(), 0);
    EXPECT_EQ(f.store.deadCount(), 0);
}

TEST(OutboxPusherTest, ASaleMeetsEachAnswerWhole)
{
    // The rows of a sale must share one fate: same count, same next attempt, same status. A dead
    // sale still gives one notice per row, hence 2 for two rows.
    const struct
    {
        const char *name;
        std::function<void(SaleFixture &)> script;
        // s1:s2 as attempts and status, then whether the later entry was tried.
        QStringList states;
        bool laterTried;
        int deadNotices;
    } cases[] = {
        {"a row it names is not in the cloud yet",
         [](SaleFixture &f) { f.answer = [](const auto &) { return std::nullopt; }; },
         {"0:0:pending", "0:0:pending"},
         true,
         0},
        {"refused",
         [](SaleFixture &f) {
             f.answer = [](const auto &) -> std::optional<SaleFixture::Mapped> {
                 throw HttpException(422, "Ditolak", "{}");
             };
         },
         {"0:0:dead", "0:0:dead"},
         true,
         2},
        {"server error",
         [](SaleFixture &f) {
             f.answer = [](const auto &) -> std::optional<SaleFixture::Mapped> {
                 throw HttpException(500, "Galat");
             };
         },
         {QStringLiteral("1:%1:pending").arg(Now + 2), QStringLiteral("1:%1:pending").arg(Now + 2)},
         true,
         0},
        {"no connection",
         [](SaleFixture &f) {
             f.answer = [](const auto &) -> std::optional<SaleFixture::Mapped> {
                 throw HttpException(HttpFailureKind::ConnectionError, "Koneksi gagal");
             };
         },
         {QStringLiteral("0:%1:pending").arg(Now + OutboxPusher::networkRetryDelay),
          QStringLiteral("0:%1:pending").arg(Now + OutboxPusher::networkRetryDelay)},
         false,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SaleFixture f;
        c.script(f);
        f.queueSale("sale1", {"s1", "s2"}, 1);
        f.queue("later", 2);

        (void)f.pusher.drain();

        QStringList states;
        for (const char *id : {"s1", "s2"}) {
            const SyncOutboxData entry = f.entry(QString::fromLatin1(id));
            // Attempts, next attempt and status in one text: a server error gives
            // "1:1760000002:pending" for both rows.
            states << QStringLiteral("%1:%2:%3")
                          .arg(entry.attempts)
                          .arg(entry.nextAttemptAt)
                          .arg(entry.status);
        }
        EXPECT_EQ(states, c.states);
        ASSERT_FALSE(f.sent.isEmpty());
        // A sale that is not ready may be sent more than once, since sending "later" makes the
        // drain go round again. Each request must then hold the whole sale.
        for (const QString &sent : std::as_const(f.sent))
            EXPECT_EQ(sent, "sale1:s1,s2");
        EXPECT_EQ(f.writer.calls.contains("later"), c.laterTried);
        EXPECT_EQ(f.dead.size(), c.deadNotices);
    }
}

TEST(OutboxPusherTest, ASaleTheServerRefusesSaysWhyAndStaysOnTheDevice)
{
    const struct
    {
        const char *code;
        int status;
        QString head;
    } cases[] = {
        {"INVALID_SALE", 400,
         QStringLiteral("Penjualan ditolak server: jumlah, harga, atau total tidak sesuai.")},
        {"SALE_ALREADY_FINISHED", 409,
         QStringLiteral("Pesanan ini sudah diselesaikan perangkat lain, jadi penjualan ini ditolak "
                        "server. Datanya tetap tersimpan di perangkat ini.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        SaleFixture f;
        const QString body =
            QStringLiteral(R"({"errors":[{"message":"x","extensions":{"code":"%1"}}]})")
                .arg(QLatin1String(c.code));
        // Captures body and c by reference, which holds because drain() returns before either goes
        // out of scope.
        f.answer = [&](const auto &) -> std::optional<SaleFixture::Mapped> {
            throw HttpException(c.status, "Server menolak POST (HTTP).", body);
        };
        f.queueSale("sale1", {"s1", "s2"}, 1);

        (void)f.pusher.drain();

        for (const char *id : {"s1", "s2"}) {
            const SyncOutboxData entry = f.entry(QString::fromLatin1(id));
            EXPECT_EQ(entry.status, QStringLiteral("dead"));
            // For these codes the exception's own message is replaced by a text the user can act
            // on, while the raw answer is still added below it. Both rows carry the same text.
            EXPECT_EQ(entry.lastError, c.head + "\nDirectus response: " + body);
        }
    }
}

TEST(OutboxPusherTest, ASaleWhoseOrderIsBeingWrittenIsTriedAgainLater)
{
    SaleFixture f;
    const QString body = answerOf(kBusy);
    f.answer = [&](const auto &) -> std::optional<SaleFixture::Mapped> {
        throw HttpException(409, "Server menolak POST (HTTP).", body);
    };
    f.queueSale("sale1", {"s1", "s2"}, 1);

    (void)f.pusher.drain();

    for (const char *id : {"s1", "s2"}) {
        const SyncOutboxData entry = f.entry(QString::fromLatin1(id));
        EXPECT_EQ(entry.status, QStringLiteral("pending"));
        // Unlike the other 409, this one counts as an attempt and leaves the rows pending, so a
        // sale that stays busy is still bound by the limit on attempts.
        EXPECT_EQ(entry.attempts, 1);
        EXPECT_EQ(entry.lastError,
                  QStringLiteral("Pesanan ini sedang disimpan dari perangkat lain; "
                                 "data ini dikirim ulang nanti.\nDirectus "
                                 "response: ")
                      + body);
    }
    EXPECT_TRUE(f.dead.isEmpty());
}

TEST(OutboxPusherTest, RowsTheServerDidNotAnswerForGoOneByOne)
{
    SaleFixture f;
    f.answer = [](const auto &) {
        // Only s1 is reported as written. It is done with the request, while s2 and s3 fall back
        // to the single writer in the same drain and must not be taken as sent.
        return std::optional<SaleFixture::Mapped>(
            SaleFixture::Mapped{{QStringLiteral("Stocks"), QStringLiteral("s1")}});
    };
    f.queueSale("sale1", {"s1", "s2", "s3"}, 1);

    EXPECT_EQ(f.pusher.drain().sent, 3);

    EXPECT_EQ(f.writer.calls, (QStringList{"sale sale1", "s2", "s3"}));
    EXPECT_EQ(f.store.pendingCount(), 0);
}

TEST(OutboxPusherTest, ASaleTheEndpointCannotTakeWholeGoesRowByRow)
{
    // More rows than one request takes: they go alone until the rest fits in one.
    SaleFixture big;
    // Two rows over the limit, so exactly two go alone before the remaining rows fit in one
    // request.
    const int rows = int(OutboxPusher::maxCheckoutOperations) + 2;
    for (int i = 0; i < rows; ++i)
        big.store.enqueue(pk(i), "Stocks", "create", pk(i), "{}", std::nullopt, 1, "big");

    EXPECT_EQ(big.pusher.drain().sent, rows);

    EXPECT_EQ(big.writer.calls.mid(0, 3), (QStringList{pk(0), pk(1), "sale big"}));
    EXPECT_EQ(big.sentOperations.size(), OutboxPusher::maxCheckoutOperations);
    EXPECT_EQ(big.store.pendingCount(), 0);

    // A payload that is not an object fails alone; the rest of its sale goes alone too, since
    // part of a sale cannot go as the whole.
    SaleFixture broken;
    // The array payload of s1 is found before anything is sent, so no request for the sale is
    // made. s1 counts a failed attempt and s2 goes by the single writer.
    broken.store.enqueue("s1", "Stocks", "create", "s1", "[1]", std::nullopt, 1, "sale1");
    broken.store.enqueue("s2", "Stocks", "create", "s2", "{}", std::nullopt, 1, "sale1");

    EXPECT_EQ(broken.pusher.drain().sent, 1);

    EXPECT_TRUE(broken.sent.isEmpty());
    EXPECT_EQ(broken.writer.calls, QStringList{"s2"});
    EXPECT_EQ(broken.entry("s1").attempts, 1);
}
