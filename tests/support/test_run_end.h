#pragma once

#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

// Ends a test program: work a test left on the global pool finishes while the application
// still exists. A task that never finishes would keep the process from exiting; it fails the
// run with a message instead of hanging it until the runner's timeout.
inline int endTestRun(int result)
{
    constexpr int waitMs = 30000;
    if (!QThreadPool::globalInstance()->waitForDone(waitMs)) {
        std::fprintf(stderr, "A worker task was still running %d s after the last test.\n",
                     waitMs / 1000);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return result;
}
