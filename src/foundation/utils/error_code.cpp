/*
 * Condenses a failure into one short line. An exception pointer is rethrown to recover its type,
 * then handed to the overload that takes a reference.
 */
#include "foundation/utils/error_code.h"

#include "foundation/utils/app_exception.h"

#include <QRegularExpression>

QString errorCodeOfText(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString oneLine = text;
    // Runs of white space, line breaks included, shrink to one blank before the length is
    // measured, so the limit counts the text as shown.
    oneLine.replace(blanks, QStringLiteral(" "));
    oneLine = oneLine.trimmed();
    if (oneLine.size() <= 90)
        return oneLine;
    // The ellipsis comes on top of the 90 characters, so a cut text is 91 long.
    return oneLine.left(90) + QChar(0x2026);
}

QString errorCode(const std::exception &error)
{
    // HttpException derives from AppException, so it is tested first; otherwise its user text
    // would be shown instead of the status or kind.
    if (const auto *http = dynamic_cast<const HttpException *>(&error)) {
        if (http->hasStatus())
            return QStringLiteral("HTTP %1").arg(http->status());
        return QStringLiteral("NET ") + httpFailureKindName(http->kind());
    }
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return errorCodeOfText(app->userText());
    return errorCodeOfText(QString::fromUtf8(error.what()));
}

QString errorCode(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorCode(e);
    } catch (...) {
        return errorCodeOfText(QStringLiteral("Terjadi kesalahan"));
    }
}

int httpStatusOf(const std::exception_ptr &error)
{
    if (!error)
        return 0;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        return http.hasStatus() ? http.status() : 0;
    } catch (...) {
        return 0;
    }
}
