/*
 * Stores secrets through QtKeychain and makes its asynchronous jobs look like blocking calls.
 * Reads, writes and removals each build a job that run() starts on a dedicated thread, then wait
 * for the answer or throw when time runs out. Beside the secrets it maintains an index entry
 * naming the written keys, which removeAll() uses to find them. open() probes the service once
 * before handing out a store.
 */
#include "foundation/storage/keychain_secure_storage.h"

#include "foundation/storage/memory_secure_storage.h"
#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// The Secret Service cannot list a service's entries, so the keys written are kept in one more
// entry; clearing removes those and the session keys.
const QString kIndexKey = QStringLiteral("brindo_key_index");

QString failureText()
{
    return QStringLiteral("Penyimpanan aman perangkat tidak dapat dipakai.");
}

} // namespace

struct KeychainSecureStorage::Outcome
{
    // Starts as an error so that an outcome nobody filled in cannot pass for success.
    QKeychain::Error error = QKeychain::OtherError;
    QString data;
};

KeychainSecureStorage::KeychainSecureStorage(const QString &service, std::chrono::milliseconds wait)
    : m_service(service)
    , m_wait(wait)
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("keychain"));
    // Calls queued to m_context run on the thread it lives in, which is how jobs get onto the
    // keychain thread.
    m_context->moveToThread(m_thread);
    // The context is deleted on its own thread as that finishes, so the destructor deletes only
    // the QThread.
    QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

KeychainSecureStorage::~KeychainSecureStorage()
{
    m_thread->quit();
    // The thread must have ended before the delete, because destroying a running QThread aborts
    // the program.
    m_thread->wait();
    delete m_thread;
}

std::unique_ptr<KeychainSecureStorage> KeychainSecureStorage::open(const QString &service,
                                                                   std::chrono::milliseconds wait)
{
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<KeychainSecureStorage> storage(new KeychainSecureStorage(service, wait));
    try {
        // Reading a missing entry answers quickly when the service is there.
        (void)storage->readEntry(kIndexKey);
    } catch (const AppException &) {
        // Leaving here destroys storage, which also stops the thread it started.
        return nullptr;
    }
    return storage;
}

// Runs one job on the keychain thread and blocks the caller for at most m_wait. It must not be
// called from that thread, which would then wait for a job it cannot start.
KeychainSecureStorage::Outcome
KeychainSecureStorage::run(const std::function<QKeychain::Job *()> &makeJob) const
{
    // Shared with the job's thread, which may answer after this call has given up.
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<Outcome> outcome;
    };
    // Both lambdas hold a share, so a late answer still finds valid memory after the caller has
    // thrown.
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        m_context,
        [makeJob, answer] {
            QKeychain::Job *job = makeJob();
            QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job *done) {
                Outcome outcome{done->error(), {}};
                // Only read jobs carry data; for writes and removals it stays empty.
                if (const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                    outcome.data = read->textData();
                {
                    const std::lock_guard lock(answer->mutex);
                    answer->outcome = outcome;
                }
                answer->arrived.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer that arrived before the wait began as well as spurious
    // wakeups. A timeout does not cancel the job, so a write reported as failed may still take
    // effect.
    if (!answer->arrived.wait_for(lock, m_wait, [&answer] { return answer->outcome.has_value(); }))
        throw AppException(failureText());
    return *answer->outcome;
}

std::optional<QString> KeychainSecureStorage::readEntry(const QString &key) const
{
    // Captured by value, since the lambda may run after this call has timed out.
    const Outcome outcome = run([service = m_service, key] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    });
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        throw AppException(failureText());
    return outcome.data;
}

void KeychainSecureStorage::writeEntry(const QString &key, const QString &value) const
{
    const Outcome outcome = run([service = m_service, key, value] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    if (outcome.error != QKeychain::NoError)
        throw AppException(failureText());
}

void KeychainSecureStorage::removeEntry(const QString &key) const
{
    const Outcome outcome = run([service = m_service, key] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    });
    // A missing entry counts as removed, which makes removal repeatable and lets removeAll() name
    // keys that were never written.
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        throw AppException(failureText());
}

QStringList KeychainSecureStorage::knownKeys() const
{
    const std::optional<QString> index = readEntry(kIndexKey);
    if (!index)
        return {};
    // Keys are joined with newlines, so a key must not contain one.
    return index->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void KeychainSecureStorage::setKnownKeys(const QStringList &keys) const
{
    // With no keys left the index entry itself is removed rather than stored empty.
    if (keys.isEmpty())
        removeEntry(kIndexKey);
    else
        writeEntry(kIndexKey, keys.join(QLatin1Char('\n')));
}

std::optional<QString> KeychainSecureStorage::read(const QString &key)
{
    return readEntry(key);
}

void KeychainSecureStorage::write(const QString &key, const QString &value)
{
    // Held across reading and rewriting the index, so that two concurrent changes cannot lose each
    // other's key.
    const QMutexLocker lock(&m_indexMutex);
    QStringList keys = knownKeys();
    // The key is indexed before its value is written. If the value then fails, the index names a
    // missing entry, which is harmless; the reverse order could leave a secret that removeAll()
    // does not find.
    if (!keys.contains(key)) {
        keys.append(key);
        setKnownKeys(keys);
    }
    writeEntry(key, value);
}

void KeychainSecureStorage::remove(const QString &key)
{
    const QMutexLocker lock(&m_indexMutex);
    // The entry goes first for the same reason: on failure the index still lists the key.
    removeEntry(key);
    QStringList keys = knownKeys();
    if (keys.removeAll(key) > 0)
        setKnownKeys(keys);
}

void KeychainSecureStorage::removeAll()
{
    const QMutexLocker lock(&m_indexMutex);
    QStringList keys = knownKeys();
    // The session keys are cleared even when the index is missing or does not list them.
    for (const QLatin1StringView key : {StorageKey::AccessToken, StorageKey::RefreshToken,
                                        StorageKey::TokenExpiry, StorageKey::UserId}) {
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QString &key : keys)
        removeEntry(key);
    // Removed last, so that if an earlier removal throws, a repeated call still knows the keys.
    removeEntry(kIndexKey);
}

std::unique_ptr<SecureStorage> openDeviceSecureStorage(const QString &service,
                                                       std::chrono::milliseconds wait)
{
    if (auto keychain = KeychainSecureStorage::open(service, wait))
        return keychain;
    return std::make_unique<MemorySecureStorage>();
}
