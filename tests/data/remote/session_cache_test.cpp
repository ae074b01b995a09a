/*
 * Checks how SessionCache keeps the signed-in user in preferences and reads it back. Each test
 * works on in-memory preferences and touches the raw keys directly, either to see what the cache
 * wrote or to plant entries it must cope with. Reading never fails loudly: an entry that cannot be
 * parsed or mapped comes back as no value.
 */
#include "data/remote/session_cache.h"

#include "foundation/storage/memory_preferences.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/json.h"

#include <gtest/gtest.h>

namespace {

// The last name is left unset on purpose, so the saved text has to show how a missing field is
// written.
DirectusUser sampleUser()
{
    return {QStringLiteral("u-1"), QStringLiteral("sari@toko.id"), QStringLiteral("Sari"),
            std::nullopt,          QStringLiteral("t-1"),          QStringLiteral("r-kasir")};
}

TEST(SessionCacheTest, SaveUserStoresTheUserAsJsonAndTheValidationTime)
{
    // The clock must be fixed before saveUser reads it. It counts seconds while the entry holds
    // milliseconds, so 1700000000 is stored as 1700000000000.
    const ScopedFixedClock clock(1700000000);
    MemoryPreferences preferences;
    SessionCache cache(preferences);

    cache.saveUser(sampleUser());

    // Compared as text, so the key order counts, and the unset last name must appear as null
    // instead of being left out.
    EXPECT_EQ(preferences.getString(QStringLiteral("bd_cached_user")),
              QStringLiteral(R"({"id":"u-1","email":"sari@toko.id","first_name":"Sari",)"
                             R"("last_name":null,"subscription":"t-1","role":"r-kasir"})"));
    EXPECT_EQ(preferences.getInt(QStringLiteral("bd_session_validated_at")), 1700000000000);
    EXPECT_EQ(cache.user(), sampleUser());
}

TEST(SessionCacheTest, DamagedOrForeignEntriesReadAsNoUser)
{
    // One field of the wrong type discards the whole user: with a valid id, an email of 5 still
    // gives none. A list around a valid user is refused as well.
    const struct
    {
        const char *name;
        const char *stored;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "bukan json"},
        {"JSON array", R"([{"id":"u-1"}])"},
        {"id not text", R"({"id":7})"},
        {"email not text", R"({"id":"u-1","email":5})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences preferences;
        preferences.setString(QStringLiteral("bd_cached_user"), QString::fromUtf8(c.stored));
        EXPECT_EQ(SessionCache(preferences).user(), std::nullopt);
    }
}

TEST(SessionCacheTest, ClearRemovesUserTenantAndValidationTimeOnly)
{
    MemoryPreferences preferences;
    SessionCache cache(preferences);
    cache.saveUser(sampleUser());
    // Written straight to the preferences, because saveUser does not store this entry although
    // clear must remove it. The locale below lies outside the session and has to survive.
    preferences.setString(QStringLiteral("bd_cached_subscription"), QStringLiteral("{}"));
    preferences.setString(QStringLiteral("app_locale"), QStringLiteral("id"));

    cache.clear();

    EXPECT_FALSE(preferences.contains(QStringLiteral("bd_cached_user")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("bd_cached_subscription")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("bd_session_validated_at")));
    EXPECT_EQ(preferences.getString(QStringLiteral("app_locale")), QStringLiteral("id"));
}

TEST(SessionCacheTest, DecodeGivesNoneWhenTheMappingFails)
{
    MemoryPreferences preferences;
    preferences.setString(QStringLiteral("bd_cached_subscription"),
                          QStringLiteral(R"({"business_name":"Toko"})"));
    const SessionCache cache(preferences);

    // The mapping uses at(), which throws for an absent key. The stored object has "business_name"
    // but no "package", so the first call gives "Toko" and the second turns the exception into
    // nullopt.
    const auto name = cache.decode(QStringLiteral("bd_cached_subscription"),
                                   [](const Json &json) { return json.at("business_name"); });
    const auto missing = cache.decode(QStringLiteral("bd_cached_subscription"),
                                      [](const Json &json) { return json.at("package"); });

    EXPECT_EQ(name, Json("Toko"));
    EXPECT_EQ(missing, std::nullopt);
}

} // namespace
