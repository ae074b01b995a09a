/*
 * Checks that the cloud settings take their values from environment variables when these are
 * filled in, and from the values built into the program when they are blank. ScopedEnvironment
 * sets the variables for the length of a test. fromBuild reads them when it is called, so the
 * variables have to be in place before that call.
 */
#include "data/remote/cloud_settings.h"

#include "data/remote/build_settings.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for one test and removes them again.
class ScopedEnvironment
{
public:
    // Only the name pointers are kept, so the names must live as long as this object. String
    // literals, as used below, do.
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            m_names.push_back(name);
            qputenv(name, value);
        }
    }
    // The variables are removed, not put back: a value that was set before the test is gone
    // afterwards. The environment belongs to the whole process, so leaving them set would change
    // what later tests read.
    ~ScopedEnvironment()
    {
        for (const char *name : m_names)
            qunsetenv(name);
    }
    // A copy would remove the variables when it is destroyed, while the first object still counts
    // on them.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::vector<const char *> m_names;
};

} // namespace

TEST(CloudSettingsTest, TheEnvironmentHandsTheServerAndItsDemoAccountsAtStart)
{
    // The spaces around the address are deliberate, and the first check expects them to be
    // trimmed.
    const ScopedEnvironment environment{{"BRINDO_CLOUD_URL", " http://127.0.0.1:4000 "},
                                        {"BRINDO_DEMO_LITE_EMAIL", "lite@contoh.id"},
                                        {"BRINDO_DEMO_LITE_PASSWORD", "rahasia-lite"},
                                        {"BRINDO_DEMO_PRO_EMAIL", "pro@contoh.id"},
                                        {"BRINDO_DEMO_PRO_PASSWORD", "rahasia-pro"}};

    const CloudSettings settings = CloudSettings::fromBuild();

    EXPECT_EQ(settings.baseUrl, QStringLiteral("http://127.0.0.1:4000"));
    EXPECT_EQ(settings.demoLiteEmail, QStringLiteral("lite@contoh.id"));
    EXPECT_EQ(settings.demoLitePassword, QStringLiteral("rahasia-lite"));
    EXPECT_EQ(settings.demoProEmail, QStringLiteral("pro@contoh.id"));
    EXPECT_EQ(settings.demoProPassword, QStringLiteral("rahasia-pro"));
}

TEST(CloudSettingsTest, ABlankVariableKeepsTheBuildsValue)
{
    // Two kinds of blank are covered, a value made only of spaces and an empty one. Both must
    // count as not set.
    const ScopedEnvironment environment{{"BRINDO_CLOUD_URL", "  "}, {"BRINDO_DEMO_PRO_EMAIL", ""}};

    const CloudSettings settings = CloudSettings::fromBuild();

    // The comparison is with the built-in constants, not with fixed texts, so it holds whatever
    // values a build carries.
    EXPECT_EQ(settings.baseUrl, QString::fromUtf8(BuildSettings::CloudUrl));
    EXPECT_EQ(settings.demoProEmail, QString::fromUtf8(BuildSettings::DemoProEmail));
    EXPECT_EQ(settings.staffListFlowId, QString::fromUtf8(BuildSettings::StaffListFlowId));
    // Equality alone would also hold if both sides were empty, so the two flow ids are checked for
    // content as well.
    EXPECT_FALSE(settings.staffListFlowId.isEmpty());
    EXPECT_EQ(settings.migrationCompleteFlowId,
              QString::fromUtf8(BuildSettings::MigrationCompleteFlowId));
    EXPECT_FALSE(settings.migrationCompleteFlowId.isEmpty());
}
