#include "data/sync/outbox_pusher.h"

#include "foundation/utils/json.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/run_async.h"
#include "data/sync/direct_writer.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_store.h"

#include <QList>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

bool isBusy(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        return isBusyAnswer(http);
    } catch (...) {
        return false;
    }
}

// The stored failure text keeps the start of the server's answer only: a portal page or a
// runaway error body must not fill the sync database.
QString bodyExcerpt(const QString &body)
{
    QByteArray utf8 = body.toUtf8();
    if (utf8.size() <= OutboxPusher::maxStoredBodyBytes)
        return body;
    utf8.truncate(OutboxPusher::maxStoredBodyBytes);
    // Cut before a character that lost its continuation bytes.
    while (!utf8.isEmpty() && (static_cast<unsigned char>(utf8.back()) & 0xC0) == 0x80)
        utf8.chop(1);
    if (!utf8.isEmpty() && static_cast<unsigned char>(utf8.back()) >= 0xC0)
        utf8.chop(1);
    return QString::fromUtf8(utf8) + QChar(0x2026);
}

} // namespace

OutboxPusher::OutboxPusher(SyncStore &store, WriteOne writeOne, DeadEntryCallback onDead,
                           JobRunner runJob, std::function<void()> recoverLoyalty,
                           QThreadPool *pool)
    : m_store(store)
    , m_writeOne(std::move(writeOne))
    , m_onDead(std::move(onDead))
    , m_runJob(std::move(runJob))
    , m_recoverLoyalty(std::move(recoverLoyalty))
    , m_pool(pool)
{}

QFuture<PushCounts> OutboxPusher::pushNow()
{
    return startPush(false);
}

QFuture<PushCounts> OutboxPusher::retryDead()
{
    return startPush(true);
}

QFuture<PushCounts> OutboxPusher::startPush(bool reviveDead)
{
    // Held until the future is remembered, so the body cannot forget it first.
    const std::lock_guard lock(m_mutex);
    if (m_running) {
        // Joins the push under way; the revived entries are due for it or the next one. The
        // revive runs on the pool as well: the caller may be the GUI thread.
        if (reviveDead)
            (void)runAsync([this] { m_store.reviveDead(); }, m_pool);
        return *m_running;
    }
    m_running = runAsync(
        [this, reviveDead] {
            // Forgotten before the result is out, so a waiter that calls again starts a new one.
            const auto forget = qScopeGuard([this] {
                const std::lock_guard forgetting(m_mutex);
                m_running.reset();
            });
            // On the pool too, so that a caller on the GUI thread never waits for the database.
            if (reviveDead)
                m_store.reviveDead();
            return runPushNow();
        },
        m_pool);
    return *m_running;
}

PushCounts OutboxPusher::runPushNow()
{
    m_store.resetAttempts();
    const Drained drained = push();
    if (m_recoverLoyalty) {
        if (m_runJob)
            m_runJob(m_recoverLoyalty);
        else
            m_recoverLoyalty();
    }
    PushCounts counts;
    counts.pending = m_store.pendingCount();
    counts.dead = m_store.deadCount();
    counts.sent = drained.sent;
    counts.unreachable = drained.unreachable;
    return counts;
}

void OutboxPusher::setBeforeDrain(std::function<void()> beforeDrain)
{
    m_beforeDrain = std::move(beforeDrain);
}

void OutboxPusher::setAfterSent(std::function<void(const QStringList &ids)> afterSent)
{
    m_afterSent = std::move(afterSent);
}

void OutboxPusher::tellSent(const QStringList &ids) const
{
    if (!m_afterSent || ids.isEmpty())
        return;
    try {
        m_afterSent(ids);
    } catch (const std::exception &) {
        // The entries are done; a later repair finds them so and lets their copies go.
    }
}

Drained OutboxPusher::push()
{
    if (m_beforeDrain) {
        try {
            m_beforeDrain();
        } catch (const std::exception &) {
            // What it could not queue waits for the next push; the queue goes out all the same.
        }
    }
    Drained drained;
    if (m_runJob)
        m_runJob([this, &drained] { drained = drain(); });
    else
        drained = drain();
    return drained;
}

void OutboxPusher::setCheckoutWriter(WriteCheckout writeCheckout)
{
    m_writeCheckout = std::move(writeCheckout);
}

Drained OutboxPusher::drain()
{
    Drained drained;
    for (;;) {
        const qint64 now = Clock::nowUnix();
        const QList<SyncOutboxData> batch = m_store.pending(now);
        if (batch.isEmpty())
            return drained;
        int handled = 0;
        // Entries that went with their sale earlier in this pass.
        QSet<QString> taken;
        QStringList done;
        for (const SyncOutboxData &entry : batch) {
            if (taken.contains(entry.id))
                continue;
            Step step;
            if (const std::optional<QList<SyncOutboxData>> sale = saleOf(entry, now)) {
                for (const SyncOutboxData &member : *sale)
                    taken.insert(member.id);
                step = pushSale(*entry.checkoutId, *sale);
            } else {
                step = pushAlone(entry);
            }
            drained.sent += step.sent;
            handled += step.handled;
            done << step.done;
            // Only a failure to reach the cloud stops the drain.
            if (step.stop) {
                tellSent(done);
                drained.unreachable = true;
                return drained;
            }
        }
        tellSent(done);
        // A batch of entries that all wait for something would be read again unchanged.
        if (handled == 0)
            return drained;
    }
}

OutboxPusher::Step OutboxPusher::pushAlone(const SyncOutboxData &entry)
{
    Step step;
    bool done = false;
    try {
        done = pushOne(entry);
    } catch (...) {
        step.stop = recordFailure(entry, std::current_exception());
        step.handled = step.stop ? 0 : 1;
        return step;
    }
    if (done) {
        m_store.markDone(entry.id);
        step.handled = 1;
        step.sent = 1;
        step.done << entry.id;
    }
    return step;
}

std::optional<QList<SyncOutboxData>> OutboxPusher::saleOf(const SyncOutboxData &entry,
                                                          qint64 now) const
{
    if (!m_writeCheckout || !entry.checkoutId || entry.checkoutId->isEmpty())
        return std::nullopt;
    const QList<SyncOutboxData> entries = m_store.pendingOfCheckout(*entry.checkoutId);
    if (entries.isEmpty() || entries.size() > maxCheckoutOperations)
        return std::nullopt;
    // Part of a sale with its order would fail the server's check of the order's lines: entries
    // whose fates parted (one not due, a payload that is not an object and fails alone) go one
    // by one, as they always did.
    for (const SyncOutboxData &member : entries) {
        if (member.nextAttemptAt > now)
            return std::nullopt;
        const Json payload = Json::parse(member.payload.toStdString(), nullptr, false);
        if (payload.is_discarded() || !payload.is_object())
            return std::nullopt;
    }
    return entries;
}

OutboxPusher::Step OutboxPusher::pushSale(const QString &checkoutId,
                                          const QList<SyncOutboxData> &entries)
{
    QList<SyncWriteOperation> operations;
    operations.reserve(entries.size());
    for (const SyncOutboxData &entry : entries) {
        operations.append({entry.collection, entry.op, entry.localPk,
                           Json::parse(entry.payload.toStdString()), entry.branch});
    }
    Step step;
    std::optional<QSet<QPair<QString, QString>>> mapped;
    try {
        mapped = m_writeCheckout(checkoutId, operations);
    } catch (...) {
        // The sale is written whole or not at all: every entry meets the same failure.
        const std::exception_ptr error = std::current_exception();
        for (const SyncOutboxData &entry : entries)
            step.stop = recordFailure(entry, error) || step.stop;
        step.handled = step.stop ? 0 : int(entries.size());
        return step;
    }
    if (!mapped)
        return step; // waits for a row it refers to, as a single write would
    QList<SyncOutboxData> unanswered;
    m_store.transaction([&] {
        for (const SyncOutboxData &entry : entries) {
            if (mapped->contains({entry.collection, entry.localPk})) {
                m_store.markDone(entry.id);
                ++step.sent;
                step.done << entry.id;
            } else {
                unanswered.append(entry);
            }
        }
    });
    step.handled = step.sent;
    // Rows the server did not answer for (a delete of a row it never had, or a sale it had
    // completed under another request) go one by one, which finds or skips them.
    for (const SyncOutboxData &entry : std::as_const(unanswered)) {
        const Step alone = pushAlone(entry);
        step.sent += alone.sent;
        step.handled += alone.handled;
        step.done << alone.done;
        if (alone.stop) {
            step.stop = true;
            return step;
        }
    }
    return step;
}

PushOutcome OutboxPusher::pushOneSafe(const SyncOutboxData &entry)
{
    try {
        if (!pushOne(entry))
            return PushOutcome::Deferred;
    } catch (...) {
        // Whether the drain would stop is of no concern to a single send.
        (void)recordFailure(entry, std::current_exception());
        return PushOutcome::Errored;
    }
    m_store.markDone(entry.id);
    tellSent({entry.id});
    return PushOutcome::Done;
}

bool OutboxPusher::pushOne(const SyncOutboxData &entry)
{
    const Json payload = Json::parse(entry.payload.toStdString(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        throw AppException(
            QStringLiteral("Data antrean %1 bukan objek JSON.").arg(entry.collection));
    }
    const Json keyed =
        SyncKeys::withOwnKey(entry.collection, entry.op, entry.localPk, payload, entry.id);
    return m_writeOne(entry.collection, entry.localPk, entry.op,
                      DirectWriter::withBranch(entry.collection, keyed, entry.branch));
}

bool OutboxPusher::recordFailure(const SyncOutboxData &entry, std::exception_ptr error)
{
    const QString text = errorMessage(error);
    if (isConnectionFailure(error)) {
        m_store.deferNetwork(entry.id, text, Clock::nowUnix() + networkRetryDelay);
        return true;
    }
    const int status = httpStatusOf(error);
    // A busy answer judged nothing: the server wrote none of it and takes it again later.
    const bool refused = status >= 400 && status <= 499 && status != 401 && status != 408
                         && status != 429 && !isBusy(error);
    if (refused) {
        markDeadAndNotify(entry, text);
        return false;
    }
    const qint64 attempts = entry.attempts + 1;
    if (attempts < deadAfterAttempts)
        m_store.markRetry(entry.id, attempts, text, nextAttemptAfter(attempts));
    else
        markDeadAndNotify(entry, text);
    return false;
}

void OutboxPusher::markDeadAndNotify(const SyncOutboxData &entry, const QString &text)
{
    m_store.markDead(entry.id, text);
    if (!m_onDead)
        return;
    try {
        m_onDead(entry, text);
    } catch (...) {
        // A notification that cannot be shown must not stop the drain.
    }
}

qint64 OutboxPusher::nextAttemptAfter(qint64 attempts)
{
    const qint64 exponent = std::clamp<qint64>(attempts, 0, 12);
    const qint64 wait = std::clamp<qint64>(qint64(1) << exponent, 1, 3600);
    return Clock::nowUnix() + wait;
}

QString OutboxPusher::errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        // The checkout endpoint's refusals of a sale, in words: its figures do not hold, or
        // another device finished the order first (the sale's rows stay on this device).
        const QString code = httpErrorCode(e).value_or(QString());
        QString head = e.userText();
        if (code == QStringLiteral("INVALID_SALE")) {
            head = QStringLiteral("Penjualan ditolak server: jumlah, harga, atau total tidak "
                                  "sesuai.");
        } else if (code == QStringLiteral("SALE_ALREADY_FINISHED")) {
            head = QStringLiteral("Pesanan ini sudah diselesaikan perangkat lain, jadi penjualan "
                                  "ini ditolak server. Datanya tetap tersimpan di perangkat ini.");
        } else if (code == kSaleBeingWritten) {
            head = QStringLiteral("Pesanan ini sedang disimpan dari perangkat lain; data ini "
                                  "dikirim ulang nanti.");
        }
        if (e.hasStatus() && !e.body().isEmpty())
            return head + QStringLiteral("\nDirectus response: ") + bodyExcerpt(e.body());
        return head;
    } catch (const AppException &e) {
        return e.userText();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Kesalahan tidak dikenal.");
    }
}
