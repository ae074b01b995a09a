#pragma once

#include "foundation/storage/secure_storage.h"

#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace QKeychain {
class Job;
}

// Secrets in the desktop's Secret Service through QtKeychain. Its jobs run on a thread of their
// own with an event loop; every call waits a bounded time for its answer and throws after it.
// Never falls back to plain files.
class KeychainSecureStorage final : public SecureStorage
{
public:
    // A store over the Secret Service when it answers within `wait`, otherwise nullptr.
    [[nodiscard]] static std::unique_ptr<KeychainSecureStorage>
    open(const QString &service, std::chrono::milliseconds wait);
    ~KeychainSecureStorage() override;
    KeychainSecureStorage(const KeychainSecureStorage &) = delete;
    KeychainSecureStorage &operator=(const KeychainSecureStorage &) = delete;

    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void removeAll() override;

private:
    struct Outcome;

    KeychainSecureStorage(const QString &service, std::chrono::milliseconds wait);
    [[nodiscard]] Outcome run(const std::function<QKeychain::Job *()> &makeJob) const;
    [[nodiscard]] std::optional<QString> readEntry(const QString &key) const;
    void writeEntry(const QString &key, const QString &value) const;
    void removeEntry(const QString &key) const;
    [[nodiscard]] QStringList knownKeys() const;
    void setKnownKeys(const QStringList &keys) const;

    QString m_service;
    std::chrono::milliseconds m_wait;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
    QMutex m_indexMutex;
};

// The device's secure store: the Secret Service when it answers within `wait`, otherwise memory
// for this run only (tokens are never written in the clear).
[[nodiscard]] std::unique_ptr<SecureStorage>
openDeviceSecureStorage(const QString &service,
                        std::chrono::milliseconds wait = std::chrono::seconds(3));
