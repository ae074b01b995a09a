#pragma once

#include <QString>

#include <stdexcept>

// The one exception base below the UI: carries the Indonesian text shown to the user.
class AppException : public std::runtime_error
{
public:
    explicit AppException(const QString &userText);

    [[nodiscard]] QString userText() const { return m_userText; }

private:
    QString m_userText;
};

// Failure kinds of the HTTP client, named as the short error texts show them.
enum class HttpFailureKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadResponse,
    Cancel,
    ConnectionError,
    Unknown,
};

[[nodiscard]] QString httpFailureKindName(HttpFailureKind kind);

// A failure of the HTTP client: a server answer with a status, or a connection failure.
class HttpException : public AppException
{
public:
    HttpException(int status, const QString &userText, const QString &body = {});
    HttpException(HttpFailureKind kind, const QString &userText);

    [[nodiscard]] bool hasStatus() const { return m_status > 0; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] HttpFailureKind kind() const { return m_kind; }
    [[nodiscard]] QString body() const { return m_body; }

    // The failure lies on the way to the server rather than with the server: a socket error of
    // no named kind, or an answer a network device gave in the server's place (a captive
    // portal's redirect, 407, or a page that is not JSON).
    void setNetworkCause() { m_networkCause = true; }
    // No connection, a time-out, a failure on the way (above) or a server slowing this device
    // down (429): worth trying again later, and never a judgement on the request.
    [[nodiscard]] bool isNetworkFailure() const;

private:
    int m_status = 0;
    HttpFailureKind m_kind = HttpFailureKind::BadResponse;
    QString m_body;
    bool m_networkCause = false;
};
