/*
 * Chooses the backing store on first use and forwards reads and changes to it. store() decides
 * once between keychain and memory, and later calls reuse that decision. A change made on memory
 * first sets a marker in the preferences, which store() consults in a later run before it hands
 * out the keychain.
 */
#include "foundation/storage/device_secure_storage.h"

#include "foundation/storage/memory_secure_storage.h"
#include "foundation/storage/preferences.h"
#include "foundation/utils/app_constants.h"

#include <exception>

DeviceSecureStorage::DeviceSecureStorage(OpenKeychain openKeychain,
                                         std::shared_ptr<Preferences> prefs)
    : m_openKeychain(std::move(openKeychain))
    , m_prefs(std::move(prefs))
{}

DeviceSecureStorage::~DeviceSecureStorage() = default;

SecureStorage &DeviceSecureStorage::store()
{
    std::call_once(m_once, [this] {
        std::unique_ptr<SecureStorage> keychain = m_openKeychain ? m_openKeychain() : nullptr;
        if (keychain && m_prefs && m_prefs->getBool(StorageKey::KeychainOutdated) == true) {
            // The marker is removed only after the emptying succeeded, so a failed attempt is
            // repeated in the next run.
            try {
                keychain->removeAll();
                m_prefs->remove(StorageKey::KeychainOutdated);
            } catch (const std::exception &) {
                keychain.reset(); // its old tokens must not be read: memory for this run
            }
        }
        // Must come before the move below, which leaves keychain null in either case.
        m_memoryOnly = !keychain;
        m_store = keychain ? std::move(keychain) : std::make_unique<MemorySecureStorage>();
    });
    return *m_store;
}

bool DeviceSecureStorage::isMemoryOnly()
{
    (void)store();
    return m_memoryOnly;
}

void DeviceSecureStorage::markKeychainOutdated()
{
    // m_memoryOnly is settled only by store(), so callers must have called that first.
    if (m_memoryOnly && m_prefs)
        m_prefs->setBool(StorageKey::KeychainOutdated, true);
}

std::optional<QString> DeviceSecureStorage::read(const QString &key)
{
    return store().read(key);
}

void DeviceSecureStorage::write(const QString &key, const QString &value)
{
    SecureStorage &target = store();
    // Marking comes before the change: if it throws, the stored value is left as it was.
    markKeychainOutdated();
    target.write(key, value);
}

void DeviceSecureStorage::remove(const QString &key)
{
    SecureStorage &target = store();
    markKeychainOutdated();
    target.remove(key);
}

void DeviceSecureStorage::removeAll()
{
    SecureStorage &target = store();
    markKeychainOutdated();
    target.removeAll();
}
