#pragma once

#include "foundation/storage/secure_storage.h"

#include <functional>
#include <memory>
#include <mutex>

class Preferences;

// The device's secure store, found at its first use (on a worker: looking for the Secret Service
// may take seconds): the keychain when it answers, otherwise memory for this run.
//
// A run on memory that changes the session leaves the keychain holding what came before; its
// tokens must not come back once the keychain answers again. Such a run marks the keychain as
// outdated in the preferences, and the first later run that reaches the keychain empties it
// before reading anything (and stays on memory while it cannot).
class DeviceSecureStorage final : public SecureStorage
{
public:
    // The keychain, or nullptr when it does not answer in time.
    using OpenKeychain = std::function<std::unique_ptr<SecureStorage>()>;

    // Without preferences nothing is marked (tests, early start).
    DeviceSecureStorage(OpenKeychain openKeychain, std::shared_ptr<Preferences> prefs);
    ~DeviceSecureStorage() override;

    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void removeAll() override;

    // Whether this run keeps its secrets in memory; opens the store when it is not yet open.
    [[nodiscard]] bool isMemoryOnly();

private:
    SecureStorage &store();
    // Called before every change made while on memory.
    void markKeychainOutdated();

    OpenKeychain m_openKeychain;
    std::shared_ptr<Preferences> m_prefs;
    std::once_flag m_once;
    std::unique_ptr<SecureStorage> m_store;
    bool m_memoryOnly = false;
};
