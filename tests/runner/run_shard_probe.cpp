// A test program whose tests fail, crash or hang on their first run when asked to, for the check
// of tests/run-shard. PROBE_DIR holds a marker per test that has had its first run.

#include "support/test_run_end.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool asked(const char *variable)
{
    return std::getenv(variable) != nullptr;
}

// True on the first call for a tag in this probe directory, false after.
bool firstRun(const char *tag)
{
    const std::string marker = std::string(std::getenv("PROBE_DIR")) + "/" + tag;
    if (std::ifstream(marker).good())
        return false;
    std::ofstream(marker) << 1;
    return true;
}

class ProbeParam : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST(Probe, Passes)
{
    SUCCEED();
}

TEST(Probe, FailsOnce)
{
    EXPECT_FALSE(asked("PROBE_FLAKY") && firstRun("fails"));
}

TEST(Probe, CrashesOnce)
{
    if (asked("PROBE_FLAKY") && firstRun("crashes"))
        std::abort();
}

TEST(Probe, HangsOnce)
{
    if (asked("PROBE_FLAKY") && firstRun("hangs")) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

TEST(Probe, FailsAlways)
{
    EXPECT_FALSE(asked("PROBE_BROKEN"));
}

TEST_P(ProbeParam, Passes)
{
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Set, ProbeParam, ::testing::Values(1, 2, 3, 4));

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    limitEachTest(std::chrono::seconds(2));
    return endTestRun(RUN_ALL_TESTS());
}
