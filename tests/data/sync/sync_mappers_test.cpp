/*
 * Pins how loosely typed cloud values become local ones: truth values, numbers, money and times. A
 * value that cannot be read ends in a fixed fallback instead of an error: false, nullopt or 0,
 * depending on the conversion.
 */
#include "data/sync/sync_mappers.h"

#include "foundation/utils/json.h"
#include "support/tz_guard.h"

#include <gtest/gtest.h>

#include <optional>

TEST(SyncMappersTest, BoolsFollowTheNarrowTruthRule)
{
    const std::vector<std::pair<Json, bool>> cases = {
        {true, true},   {1, true},  {"1", true}, {"true", true}, {"TRUE", false},  {"True", false},
        {false, false}, {0, false}, {2, false},  {"yes", false}, {nullptr, false}, {1.0, true},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(SyncMappers::boolOf(value), expected) << value.dump();
    // The default stands in for null, not for a value that fails the truth rule: TRUE in capitals
    // gives false even with a default of true.
    EXPECT_TRUE(SyncMappers::boolOrDefault(nullptr, true));
    EXPECT_FALSE(SyncMappers::boolOrDefault(nullptr, false));
    EXPECT_FALSE(SyncMappers::boolOrDefault("TRUE", true));
}

TEST(SyncMappersTest, NumbersFromCloudValues)
{
    EXPECT_EQ(SyncMappers::doubleOrNull(nullptr), std::nullopt);
    EXPECT_EQ(SyncMappers::doubleOrNull(2), 2.0);
    EXPECT_EQ(SyncMappers::doubleOrNull("12.25"), 12.25);
    EXPECT_EQ(SyncMappers::doubleOrNull("dua"), std::nullopt);
    EXPECT_EQ(SyncMappers::doubleOrNull(true), std::nullopt);

    // Halves round away from zero, so 12.5 gives 13 and -12.5 gives -13, and number text goes
    // through the same rounding.
    const std::vector<std::pair<Json, qint64>> money = {
        {nullptr, 0},
        {1500, 1500},
        {12.5, 13},
        {-12.5, -13},
        {12.49, 12},
        {"12.5", 13},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        // Integers beyond a double's exact range stay exact.
        {9007199254740993LL, 9007199254740993LL},
    };
    for (const auto &[value, expected] : money)
        EXPECT_EQ(SyncMappers::moneyToInt(value), expected) << value.dump();
}

TEST(SyncMappersTest, TimesAreTheSharedCloudConversions)
{
    // Jakarta is seven hours ahead of UTC, so 17:00 without a zone is the same instant as 10:00Z.
    // The .900 is cut off, not rounded up to the next second.
    const TzGuard tz("Asia/Jakarta");
    EXPECT_EQ(SyncMappers::isoToUnix(std::nullopt), 0);
    EXPECT_EQ(SyncMappers::isoToUnix(QString()), 0);
    EXPECT_EQ(SyncMappers::isoToUnix(QStringLiteral("bukan tanggal")), 0);
    EXPECT_EQ(SyncMappers::isoToUnix(QStringLiteral("2026-01-05T10:00:00.900Z")), 1767607200);
    EXPECT_EQ(SyncMappers::isoToUnix(QStringLiteral("2026-01-05T17:00:00")), 1767607200);
    EXPECT_EQ(SyncMappers::unixToIso(1767607200), QStringLiteral("2026-01-05T10:00:00.000Z"));
}
