/*
 * Checks that runAsync hands back a worker's result and rethrows its exception with the concrete
 * type, so a caller can catch AppException and read its text.
 */
#include "core/utils/app_exception.h"
#include "core/utils/run_async.h"

#include <gtest/gtest.h>

TEST(RunAsyncTest, DeliversResultAndKeepsExceptionType)
{
    auto ok = runAsync([] { return 41 + 1; });
    EXPECT_EQ(ok.result(), 42);
    auto failed = runAsync([]() -> int { throw AppException(QStringLiteral("Stok tidak cukup")); });
    try {
        failed.waitForFinished();
        FAIL() << "expected a throw";
    } catch (const AppException &error) {
        EXPECT_EQ(error.userText(), QStringLiteral("Stok tidak cukup"));
    }
}
