#include "support/test_run_end.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    // Day bounds and report keys are checked in one fixed zone unless a test picks its own.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Jakarta");
    tzset();
    // Test discovery runs the binary without the test environment: never need a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    limitEachTest();
    return endTestRun(RUN_ALL_TESTS());
}
