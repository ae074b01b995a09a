/*
 * Builds the exceptions that carry a text for the user, and names the HTTP failure kinds. An
 * HttpException starts either from a server status, which sets the kind to BadResponse, or from a
 * kind alone, which leaves the status at 0 so that hasStatus() is false.
 */
#include "core/utils/app_exception.h"

AppException::AppException(const QString &userText)
    : std::runtime_error(userText.toStdString())
    , m_userText(userText)
{}

// Here what() gives the diagnostic and userText() the text for the user; the form with one
// argument uses the same text for both.
AppException::AppException(const QString &userText, const std::string &diagnostic)
    : std::runtime_error(diagnostic)
    , m_userText(userText)
{}

QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpFailureKind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::BadResponse:
        return QStringLiteral("badResponse");
    case HttpFailureKind::Cancel:
        return QStringLiteral("cancel");
    case HttpFailureKind::ConnectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HttpException::HttpException(int status, const QString &userText, const QString &body)
    : AppException(userText)
    , m_status(status)
    , m_kind(HttpFailureKind::BadResponse)
    , m_body(body)
{}

HttpException::HttpException(HttpFailureKind kind, const QString &userText)
    : AppException(userText)
    , m_kind(kind)
{}
