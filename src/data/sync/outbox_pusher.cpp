#include "data/sync/outbox_pusher.h"

#include "core/utils/app_exception.h"
#include "core/utils/error_code.h"
#include "core/utils/clock.h"
#include "core/utils/http_error_code.h"
#include "core/utils/run_async.h"
#include "data/sync/direct_writer.h"
#include "data/sync/sync_store.h"

#include <QList>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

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
    const int sent = push();
    if (m_recoverLoyalty) {
        if (m_runJob)
            m_runJob(m_recoverLoyalty);
        else
            m_recoverLoyalty();
    }
    PushCounts counts;
    counts.pending = m_store.pendingCount();
    counts.dead = m_store.deadCount();
    counts.sent = sent;
    return counts;
}

int OutboxPusher::push()
{
    int sent = 0;
    if (m_runJob)
        m_runJob([this, &sent] { sent = drain(); });
    else
        sent = drain();
    return sent;
}

int OutboxPusher::drain()
{
    int sent = 0;
    for (;;) {
        const QList<SyncOutboxData> batch = m_store.pending(Clock::nowUnix());
        if (batch.isEmpty())
            return sent;
        int handled = 0;
        for (const SyncOutboxData &entry : batch) {
            bool done = false;
            try {
                done = pushOne(entry);
            } catch (...) {
                if (recordFailure(entry, std::current_exception()))
                    return sent;
                ++handled;
                continue;
            }
            if (done) {
                m_store.markDone(entry.id);
                ++handled;
                ++sent;
            }
        }
        // A batch of entries that all wait for something would be read again unchanged.
        if (handled == 0)
            return sent;
    }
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
    return PushOutcome::Done;
}

bool OutboxPusher::pushOne(const SyncOutboxData &entry)
{
    const Json payload = Json::parse(entry.payload.toStdString(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        throw AppException(
            QStringLiteral("Data antrean %1 bukan objek JSON.").arg(entry.collection));
    }
    return m_writeOne(entry.collection, entry.localPk, entry.op,
                      DirectWriter::withBranch(entry.collection, payload, entry.branch));
}

bool OutboxPusher::recordFailure(const SyncOutboxData &entry, std::exception_ptr error)
{
    const QString text = errorMessage(error);
    if (isConnectionFailure(error)) {
        m_store.deferNetwork(entry.id, text, Clock::nowUnix() + networkRetryDelay);
        return true;
    }
    const int status = httpStatusOf(error);
    const bool refused =
        status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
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
        // The checkout endpoint refuses a sale whose figures do not hold; say so in words.
        const QString head = httpErrorCode(e) == QStringLiteral("INVALID_SALE")
                                 ? QStringLiteral("Penjualan ditolak server: jumlah, harga, atau "
                                                  "total tidak sesuai.")
                                 : e.userText();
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
