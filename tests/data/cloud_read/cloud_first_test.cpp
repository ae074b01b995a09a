/*
 * Pins down when cloudFirst runs its cloud loader, when it runs the local one, and which failures
 * move it from the first to the second. Reader wraps one call with loaders that count their runs
 * and return different texts, so the result and the counters together show the path taken. The
 * last test passes its own loaders and a fake cloud scope without a branch.
 */
#include "data/cloud_read/cloud_first.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "support/fake_cloud_read_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

const QList<Json> kCloudRows = {{{"id", "cloud"}}};

// Reads Categories through cloudFirst, counting which loader ran.
struct Reader
{
    int cloudCalls = 0;
    int localCalls = 0;
    // Runs inside the cloud loader after the count and before the list, so what it throws reaches
    // cloudFirst as a failed cloud read. Left empty, it is skipped.
    std::function<void()> cloudFails;

    QString read(CloudReadApi *api, bool online)
    {
        return cloudFirst(
            api,
            [this](CloudReadApi &cloud) {
                ++cloudCalls;
                if (cloudFails)
                    cloudFails();
                return cloud.list("Categories", "id,name").first()["id"].get<QString>();
            },
            [this] {
                ++localCalls;
                return QStringLiteral("local");
            },
            online);
    }
};

} // namespace

TEST(CloudFirstTest, OfflineOrWithoutAnApiTheCloudIsNeverAsked)
{
    FakeCloudReadApi api;
    api.onList({"Categories", "id,name"}, kCloudRows);
    Reader reader;
    EXPECT_EQ(reader.read(&api, false), QStringLiteral("local"));
    EXPECT_EQ(reader.read(nullptr, true), QStringLiteral("local"));
    EXPECT_EQ(reader.cloudCalls, 0);
    EXPECT_TRUE(api.lists().isEmpty());

    // The same reader goes on, so localCalls still holds the 2 runs of the offline and the
    // null-api reads. Staying at 2 shows that a successful cloud read does not touch the local
    // loader.
    EXPECT_EQ(reader.read(&api, true), QStringLiteral("cloud"));
    EXPECT_EQ(reader.localCalls, 2);
}

TEST(CloudFirstTest, OnlyHttpFailuresFallBackToTheLocalTables)
{
    const struct
    {
        const char *name;
        std::function<void()> failure;
        bool fallsBack;
    } cases[] = {
        {"server error", [] { throw HttpException(500, QStringLiteral("Server error")); }, true},
        {"no connection",
         [] { throw HttpException(HttpFailureKind::ConnectionError, QStringLiteral("offline")); },
         true},
        {"time-out",
         [] { throw HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("slow")); },
         true},
        {"the caller's parse error", [] { throw std::runtime_error("bad row"); }, false},
        {"a user-facing error", [] { throw AppException(QStringLiteral("Data tidak valid")); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCloudReadApi api;
        Reader reader;
        // The failure is thrown before list is reached, so this api needs no prepared answer.
        reader.cloudFails = c.failure;
        if (c.fallsBack) {
            EXPECT_EQ(reader.read(&api, true), QStringLiteral("local"));
        } else {
            EXPECT_THROW((void)reader.read(&api, true), std::exception);
            EXPECT_EQ(reader.localCalls, 0);
        }
    }
}

TEST(CloudFirstTest, AMissingBranchIsShownNotHiddenBehindLocalData)
{
    // Tenant, no branch, restricted: under this scope a read of Orders is refused, while an
    // unrestricted scope without a branch would be let through.
    FakeCloudReadApi cashier({QStringLiteral("tenant-1"), std::nullopt, true});
    int localCalls = 0;
    try {
        (void)cloudFirst(
            &cashier, [](CloudReadApi &cloud) { return cloud.list("Orders", "id"); },
            [&localCalls] {
                ++localCalls;
                return QList<Json>();
            },
            true);
        ADD_FAILURE() << "a cashier without a branch read orders";
    } catch (const HttpException &) {
        ADD_FAILURE() << "the missing branch must not read as a network failure";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), CloudReadApi::missingBranchText);
    }
    EXPECT_EQ(localCalls, 0);
}
