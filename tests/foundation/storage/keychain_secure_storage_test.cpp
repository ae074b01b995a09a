#include "foundation/storage/keychain_secure_storage.h"

#include <gtest/gtest.h>

namespace {

// Whichever store the desktop offers (the Secret Service or memory for the run), it opens within
// the bounded wait and keeps what it is given.
TEST(DeviceSecureStorageTest, OpensAWorkingStoreWithOrWithoutASecretService)
{
    const std::unique_ptr<SecureStorage> storage =
        openDeviceSecureStorage(QStringLiteral("brindo-tests"), std::chrono::seconds(3));
    ASSERT_NE(storage, nullptr);

    storage->write(QStringLiteral("bd_access_token"), QStringLiteral("rahasia"));
    storage->write(QStringLiteral("kunci_lain"), QStringLiteral("v"));
    EXPECT_EQ(storage->read(QStringLiteral("bd_access_token")), QStringLiteral("rahasia"));

    storage->removeAll();
    EXPECT_EQ(storage->read(QStringLiteral("bd_access_token")), std::nullopt);
    EXPECT_EQ(storage->read(QStringLiteral("kunci_lain")), std::nullopt);
}

} // namespace
