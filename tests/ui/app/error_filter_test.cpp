/*
 * Sends Qt messages and uncaught exceptions through one filter and checks which come out the other
 * side. A recording message handler and a recording hook are set first and the filter goes on top,
 * so both lists hold only what it let through. The message handler is process-wide, so the first
 * test puts the earlier one back.
 */
#include "ui/app/error_filter.h"

#include <QDebug>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList forwarded;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    forwarded << message;
}

} // namespace

TEST(ErrorFilterTest, BenignFocusScopeErrorsAreDroppedAndOthersForwardedUnchanged)
{
    const QtMessageHandler original = qInstallMessageHandler(recordMessage);
    QStringList hooked;
    (void)setUncaughtErrorHook([&hooked](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            hooked << QString::fromUtf8(e.what());
        }
        // False means not handled, so a true answer below can only come from the filter.
        return false;
    });
    installBenignErrorFilter();

    const QString benign =
        QStringLiteral("Assertion: A FocusScopeNode was used after being disposed. Once...");
    const QString other = QStringLiteral("QWidget::repaint: Recursive repaint detected");
    // Without noquote, QDebug would wrap the text in quotation marks and the comparison below
    // would fail.
    qWarning().noquote() << benign;
    qCritical().noquote() << other;
    EXPECT_EQ(forwarded, QStringList{other});

    EXPECT_TRUE(
        reportUncaughtError(std::make_exception_ptr(std::runtime_error(benign.toStdString()))));
    EXPECT_FALSE(
        reportUncaughtError(std::make_exception_ptr(std::runtime_error(other.toStdString()))));
    EXPECT_EQ(hooked, QStringList{other});

    qInstallMessageHandler(original);
    (void)setUncaughtErrorHook({});
}

TEST(ErrorFilterTest, WithoutAnEarlierHookAnUncaughtErrorIsNotHandled)
{
    (void)setUncaughtErrorHook({});
    EXPECT_FALSE(reportUncaughtError(std::make_exception_ptr(std::logic_error("x"))));
    installBenignErrorFilter();
    EXPECT_FALSE(reportUncaughtError(std::make_exception_ptr(std::logic_error("x"))));
    // These words match without the prefix and tail of the message in the test above.
    EXPECT_TRUE(reportUncaughtError(
        std::make_exception_ptr(std::logic_error("FocusScopeNode was used after being disposed"))));
    (void)setUncaughtErrorHook({});
}
