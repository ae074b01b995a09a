/*
 * Tests the plain functions that turn a user and a subscription record into a role, an app mode
 * and the cloud-direct flag, without providers or storage. The truth table runs them as a chain,
 * where the result of one step is the input of the next. The remaining tests cover how a mode
 * filters the chosen branch, what a role may do, and how a record is read from and written to
 * JSON.
 */
#include "application/core/app_mode/app_mode.h"

#include "foundation/utils/json.h"

#include <gtest/gtest.h>

namespace {

const RoleIds ids{QStringLiteral("role-owner"), QStringLiteral("role-admin"),
                  QStringLiteral("role-kasir")};

// A null roleId becomes a missing role, while an empty tenant stays an empty string; the table
// needs both forms.
SessionUserFacts user(const char *roleId, const char *tenant = "tenant-1")
{
    return {QStringLiteral("u1"), QString::fromUtf8(tenant),
            roleId ? std::optional<QString>(QString::fromUtf8(roleId)) : std::nullopt};
}

SubscriptionInfo record(const char *package, bool migrated)
{
    return {QStringLiteral("Toko"), QString::fromUtf8(package), migrated};
}

} // namespace

TEST(AppModeTest, TruthTable)
{
    const struct
    {
        const char *name;
        std::optional<SessionUserFacts> user;
        std::optional<SubscriptionInfo> record;
        StaffRole role;
        AppMode mode;
        bool cloudDirect;
    } cases[] = {
        {"nobody, no record", std::nullopt, std::nullopt, StaffRole::Owner, AppMode::Lite, false},
        {"owner, no record", user("role-owner"), std::nullopt, StaffRole::Owner, AppMode::Lite,
         false},
        {"admin offline first start", user("role-admin"), std::nullopt, StaffRole::Admin,
         AppMode::Pro, true},
        {"kasir offline first start", user("role-kasir"), std::nullopt, StaffRole::Kasir,
         AppMode::Pro, true},
        {"unknown role id is kasir", user("other"), std::nullopt, StaffRole::Kasir, AppMode::Pro,
         true},
        {"no role id is kasir", user(nullptr), std::nullopt, StaffRole::Kasir, AppMode::Pro, true},
        {"staff without tenant", user("role-admin", ""), std::nullopt, StaffRole::Admin,
         AppMode::Lite, false},
        {"owner pro not migrated", user("role-owner"), record("Pro", false), StaffRole::Owner,
         AppMode::Pro, false},
        {"owner pro migrated", user("role-owner"), record("Pro", true), StaffRole::Owner,
         AppMode::Pro, true},
        {"staff on a lite record", user("role-kasir"), record("Lite", true), StaffRole::Kasir,
         AppMode::Lite, false},
        {"staff pro record not migrated", user("role-admin"), record("Pro", false),
         StaffRole::Admin, AppMode::Pro, false},
    };
    // Following the row "kasir offline first start": the role id gives Kasir, Kasir with a tenant
    // and no record gives Pro, and Pro with no record for staff gives cloud direct. With an empty
    // tenant the same kind of user ends in Lite and the flag is false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StaffRole role = roleForUser(c.user, ids);
        EXPECT_EQ(role, c.role);
        const AppMode mode = appModeFor(c.record, c.user, role);
        EXPECT_EQ(mode, c.mode);
        // A record decides once there is one: Pro with migrated false keeps even an admin off the
        // cloud, although the same admin without a record would be on it.
        EXPECT_EQ(cloudDirectFor(mode, c.record, role), c.cloudDirect);
    }
}

TEST(AppModeTest, BranchesAndRoleHelpers)
{
    const auto branch = std::optional<QString>(QStringLiteral("b1"));
    const auto all = std::optional<QString>(QStringLiteral("__all_branches__"));
    EXPECT_EQ(operationalBranchFor(AppMode::Pro, branch), branch);
    EXPECT_EQ(operationalBranchFor(AppMode::Pro, all), std::nullopt);
    // The optional holds a value here, but an empty string counts as no branch.
    EXPECT_EQ(operationalBranchFor(AppMode::Pro, QString()), std::nullopt);
    EXPECT_EQ(operationalBranchFor(AppMode::Lite, branch), std::nullopt);
    EXPECT_EQ(stockBranchFor(AppMode::Pro, branch), branch);
    EXPECT_EQ(stockBranchFor(AppMode::Lite, branch), std::nullopt);
    EXPECT_EQ(activeBranchStorageKey(QStringLiteral("u7")), QStringLiteral("active_branch_id_u7"));
    EXPECT_TRUE(roleIsManager(StaffRole::Admin));
    EXPECT_FALSE(roleIsManager(StaffRole::Kasir));
    EXPECT_TRUE(roleCanManageBusinessOwnership(StaffRole::Owner));
    EXPECT_FALSE(roleCanManageBusinessOwnership(StaffRole::Admin));
}

TEST(SubscriptionInfoTest, OnlyBooleanTrueCountsAsMigrated)
{
    // The flag is the text "true" and not a boolean, so it has to read as false; the package
    // beside it is still taken.
    const auto text = SubscriptionInfo::fromJson(
        Json::parse(R"({"package":"Pro","has_cloud_migration":"true"})"));
    EXPECT_FALSE(text.hasCloudMigration);
    EXPECT_TRUE(text.isPro());
    const SubscriptionInfo full{QStringLiteral("Kopi"), QStringLiteral("Pro"), true};
    EXPECT_EQ(SubscriptionInfo::fromJson(full.toJson()), full);
    // Compares the exact text, so a renamed key or a changed key order fails here even if the
    // round trip above still works.
    EXPECT_EQ(full.toJson().dump(),
              R"({"business_name":"Kopi","package":"Pro","has_cloud_migration":true})");
}
