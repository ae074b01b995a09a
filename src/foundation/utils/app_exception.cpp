#include "foundation/utils/app_exception.h"

AppException::AppException(const QString &userText)
    : std::runtime_error(userText.toStdString())
    , m_userText(userText)
{}

AppException::AppException(const QString &userText, const std::string &diagnostic)
    : std::runtime_error(diagnostic)
    , m_userText(userText)
{}

AppException::AppException(Fault, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_userText(text)
    , m_refusal(false)
{}

FutureUnanswered::FutureUnanswered()
    : AppException(Fault{}, QStringLiteral("Permintaan berhenti sebelum ada jawaban."))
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

bool isConnectionFailure(const HttpException &http)
{
    // Something on the way answered or broke in the server's place (a captive portal, a socket
    // error of no named kind): the server itself was not reached.
    if (http.hasNetworkCause())
        return true;
    // A server that limits the rate is slowing this device down, not refusing it.
    if (http.hasStatus())
        return http.status() == 429;
    // The transport files socket failures under ConnectionError; what it leaves as Unknown
    // is not a failed connection.
    switch (http.kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout:
    case HttpFailureKind::ConnectionError:
        return true;
    case HttpFailureKind::BadResponse:
    case HttpFailureKind::Cancel:
    case HttpFailureKind::Unknown:
        return false;
    }
    return false;
}

bool isConnectionFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &http) {
        return isConnectionFailure(http);
    } catch (...) {
    }
    return false;
}
