/*
 * Checks that modules are off by default and come on only through a stored switch. The flags are
 * loaded in the background: the first question gets the answer off and starts the load, and the
 * event loop has to run before the loaded values show. The tests replace the session and either
 * the setting reader or the settings table in a provider container, then wait for the state to
 * change or watch that it does not.
 */
#include "features/settings/application/feature_flags.h"

#include "core/providers/database_providers.h"
#include "core/providers/session_providers.h"
#include "data/local/daos/setting_dao.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// Gives the container a session without a user, so the flags can load without a real sign-in.
void signedOut(ProviderContainer &container)
{
    container.overrideWithValue(authControllerProvider,
                                std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, true}));
}

} // namespace

TEST(FeatureFlagsTest, OnlyOneAndTrueSwitchAModuleOn)
{
    // The comparison is exact: TRUE in capitals stays off although true is on, and so does a row
    // that is absent.
    const struct
    {
        const char *name;
        std::optional<QString> stored;
        bool on;
    } cases[] = {
        {"one", QStringLiteral("1"), true},      {"true", QStringLiteral("true"), true},
        {"TRUE", QStringLiteral("TRUE"), false}, {"zero", QStringLiteral("0"), false},
        {"yes", QStringLiteral("yes"), false},   {"empty", QString(), false},
        {"absent", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSwitchOn(c.stored), c.on);
    }
}

TEST(FeatureFlagsTest, SwitchesAreOffUntilReadAndReadAgainForAnotherUser)
{
    QHash<QString, QString> stored{
        {QStringLiteral("feature_tables_enabled"), QStringLiteral("1")},
        {QStringLiteral("feature_self_order_enabled"), QStringLiteral("0")},
        {QStringLiteral("feature_unknown"), QStringLiteral("1")}};
    // Atomic, so that the count stays sound if the reader is called from another thread.
    std::atomic<int> reads = 0;
    auto session = std::make_shared<AuthSessionNotifier>(AuthSessionState{{}, true});
    ProviderContainer container;
    container.overrideWithValue(authControllerProvider, session);
    container.overrideWithValue<SettingReader>(
        featureSettingReaderProvider,
        [&stored, &reads](const QString &key) -> std::optional<QString> {
            ++reads;
            return stored.contains(key) ? std::optional<QString>(stored.value(key)) : std::nullopt;
        });
    const auto enabled = [&container](const char *key) {
        return container.read(featureEnabledProvider(QString::fromLatin1(key)));
    };

    EXPECT_FALSE(enabled("feature_tables_enabled"));
    // Waiting runs the event loop, which the finished load needs to deliver its values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return enabled("feature_tables_enabled"); }, 5000));
    EXPECT_FALSE(enabled("feature_self_order_enabled"));
    EXPECT_FALSE(enabled("feature_production_enabled"));
    // Stored as 1 and still off: a key outside the known switches is not turned on by its row.
    EXPECT_FALSE(enabled("feature_unknown"));
    // One load reads five switches, and the questions above were answered from it without reading
    // again.
    EXPECT_EQ(reads, 5);

    // Another tenant's switches: off until they are read.
    stored.insert(QStringLiteral("feature_tables_enabled"), QStringLiteral("0"));
    // The change of user starts a second load, which takes the count from 5 to 10. The stored
    // value was changed before this, so the second load finds 0.
    session->set(
        {DirectusUser{QStringLiteral("u-2"), {}, {}, {}, QStringLiteral("t-9"), {}}, true});
    EXPECT_FALSE(enabled("feature_tables_enabled"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 10; }, 5000));
    // The tenth read only shows that the reader was called, not that its values have arrived, so
    // the flag is watched a while longer.
    EXPECT_TRUE(staysFalse([&] { return enabled("feature_tables_enabled"); }));
}

TEST(FeatureFlagsTest, SwitchesComeFromTheLocalSettingRows)
{
    TestDatabase db;
    auto settings = std::make_shared<SettingDao>(db);
    settings->setValue(QStringLiteral("feature_production_enabled"), QStringLiteral("true"));
    settings->setValue(QStringLiteral("feature_jobs_enabled"), QStringLiteral("1"));
    ProviderContainer container;
    container.overrideWithValue(settingDaoProvider, settings);
    signedOut(container);
    const std::shared_ptr<FeatureFlagsNotifier> flags = container.read(featureFlagsProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flags->state().isEmpty(); }, 5000));
    EXPECT_TRUE(
        container.read(featureEnabledProvider(QStringLiteral("feature_production_enabled"))));
    // The stored row is for feature_jobs_enabled; a similar name does not switch this one on.
    EXPECT_FALSE(
        container.read(featureEnabledProvider(QStringLiteral("feature_job_status_enabled"))));
}

TEST(FeatureFlagsTest, AFailedReadLeavesEveryModuleOff)
{
    ProviderContainer container;
    signedOut(container);
    container.overrideWithValue<SettingReader>(featureSettingReaderProvider,
                                               [](const QString &) -> std::optional<QString> {
                                                   throw std::runtime_error("database is locked");
                                               });
    const std::shared_ptr<FeatureFlagsNotifier> flags = container.read(featureFlagsProvider);
    // The failure may arrive late, so a single look at the state would prove nothing.
    EXPECT_TRUE(staysFalse([&] { return !flags->state().isEmpty(); }));
}
