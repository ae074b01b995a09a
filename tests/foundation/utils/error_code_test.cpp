/*
 * Checks the short code made from an exception: the HTTP status if there was an answer, the kind
 * of connection failure if there was none, and otherwise the exception's own text, tidied and
 * shortened.
 */
#include "foundation/utils/app_exception.h"
#include "foundation/utils/error_code.h"

#include <gtest/gtest.h>

TEST(ErrorCodeTest, HttpStatusAndConnectionKinds)
{
    EXPECT_EQ(errorCode(HttpException(404, QStringLiteral("Not found"))),
              QStringLiteral("HTTP 404"));
    // An answer with a status is named by it, a rate limit too.
    EXPECT_EQ(errorCode(HttpException(429, QStringLiteral("Too many"))),
              QStringLiteral("HTTP 429"));
    EXPECT_EQ(errorCode(HttpException(HttpFailureKind::ConnectionError, QStringLiteral("x"))),
              QStringLiteral("NET connectionError"));
    EXPECT_EQ(errorCode(HttpException(HttpFailureKind::ReceiveTimeout, QStringLiteral("x"))),
              QStringLiteral("NET receiveTimeout"));
    // The code can also be taken from an exception_ptr, and the HTTP type inside must still be
    // recognised.
    EXPECT_EQ(
        errorCode(std::make_exception_ptr(HttpException(HttpFailureKind::Unknown, QString()))),
        QStringLiteral("NET unknown"));
}

TEST(ErrorCodeTest, TextIsCollapsedAndCutAtNinety)
{
    const QString ninety(90, QLatin1Char('a'));
    EXPECT_EQ(errorCode(AppException(ninety)), ninety);
    // Ninety characters pass untouched; the 91st is replaced by an ellipsis (U+2026).
    EXPECT_EQ(errorCode(AppException(ninety + QLatin1Char('b'))), ninety + QChar(0x2026));
    EXPECT_EQ(errorCode(std::runtime_error("  baris satu\n\tbaris   dua ")),
              QStringLiteral("baris satu baris dua"));
    // The no-break space and the Unicode line separator count as blanks too.
    EXPECT_EQ(errorCode(std::runtime_error("baris\u00a0satu\u2028dua")),
              QStringLiteral("baris satu dua"));
    EXPECT_EQ(errorCode(AppException(QStringLiteral("Stok tidak cukup"))),
              QStringLiteral("Stok tidak cukup"));
}
