#include "support/test_run_end.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    // Day bounds and report keys are checked in one fixed zone unless a test picks its own.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Jakarta");
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    limitEachTest();
    return endTestRun(RUN_ALL_TESTS());
}
