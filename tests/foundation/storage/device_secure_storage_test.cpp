#include "foundation/storage/device_secure_storage.h"

#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/app_constants.h"
#include "support/fake_secure_storage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The Secret Service of the desktop across runs: it keeps its entries, and a run finds it
// answering or not.
struct Desktop
{
    // One run of the application; its store is found at first use.
    std::unique_ptr<DeviceSecureStorage> run(bool keychainAnswers)
    {
        return std::make_unique<DeviceSecureStorage>(
            [this, keychainAnswers]() -> std::unique_ptr<SecureStorage> {
                if (!keychainAnswers)
                    return nullptr; // gave up waiting for it
                return std::make_unique<Forwarding>(keychain);
            },
            prefs);
    }

    // Hands every call on to the long-lived fake keychain.
    class Forwarding final : public SecureStorage
    {
    public:
        explicit Forwarding(FakeSecureStorage &target)
            : m_target(target)
        {}
        std::optional<QString> read(const QString &key) override { return m_target.read(key); }
        void write(const QString &key, const QString &value) override
        {
            m_target.write(key, value);
        }
        void remove(const QString &key) override { m_target.remove(key); }
        void removeAll() override
        {
            if (failRemoveAll)
                throw AppException(QStringLiteral("keychain terkunci"));
            m_target.removeAll();
        }
        bool failRemoveAll = false;

    private:
        FakeSecureStorage &m_target;
    };

    FakeSecureStorage keychain;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
};

const QString Access = QString(StorageKey::AccessToken);

TEST(DeviceSecureStorageTest, TokensOfARunBeforeASignOutOnMemoryNeverComeBack)
{
    Desktop desktop;
    desktop.keychain.write(Access, QStringLiteral("token-lama"));

    // The Secret Service did not answer at first use; the user signs out on memory.
    {
        const auto run = desktop.run(false);
        EXPECT_TRUE(run->isMemoryOnly());
        EXPECT_EQ(run->read(Access), std::nullopt);
        run->removeAll();
        EXPECT_EQ(desktop.prefs->getBool(StorageKey::KeychainOutdated), true);
    }
    // It answers again: the old tokens are gone before anything reads them.
    {
        const auto run = desktop.run(true);
        EXPECT_EQ(run->read(Access), std::nullopt);
        EXPECT_FALSE(run->isMemoryOnly());
        EXPECT_TRUE(desktop.keychain.entries().isEmpty());
        EXPECT_FALSE(desktop.prefs->contains(StorageKey::KeychainOutdated));
        run->write(Access, QStringLiteral("token-baru"));
    }
    EXPECT_EQ(desktop.run(true)->read(Access), QStringLiteral("token-baru"));
}

TEST(DeviceSecureStorageTest, ARunOnMemoryThatChangesNothingLeavesTheKeychainSession)
{
    Desktop desktop;
    desktop.keychain.write(Access, QStringLiteral("token-lama"));
    {
        const auto run = desktop.run(false);
        EXPECT_EQ(run->read(Access), std::nullopt);
    }
    EXPECT_FALSE(desktop.prefs->contains(StorageKey::KeychainOutdated));
    EXPECT_EQ(desktop.run(true)->read(Access), QStringLiteral("token-lama"));
}

TEST(DeviceSecureStorageTest, AnOutdatedKeychainThatCannotBeEmptiedIsNotRead)
{
    Desktop desktop;
    desktop.keychain.write(Access, QStringLiteral("token-lama"));
    desktop.prefs->setBool(StorageKey::KeychainOutdated, true);
    const auto run = std::make_unique<DeviceSecureStorage>(
        [&desktop]() -> std::unique_ptr<SecureStorage> {
            auto keychain = std::make_unique<Desktop::Forwarding>(desktop.keychain);
            keychain->failRemoveAll = true;
            return keychain;
        },
        desktop.prefs);

    EXPECT_EQ(run->read(Access), std::nullopt);
    EXPECT_TRUE(run->isMemoryOnly());
    EXPECT_EQ(desktop.prefs->getBool(StorageKey::KeychainOutdated), true);
}

} // namespace
