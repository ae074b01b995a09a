#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The one exception base below the UI: carries the Indonesian text shown to the user.
class AppException : public std::runtime_error
{
public:
    explicit AppException(const QString &userText);

    [[nodiscard]] QString userText() const { return m_userText; }
    // Whether the text says why the system refused (something the user can act on); false for
    // a fault whose text only describes it, such as SQLite's own message.
    [[nodiscard]] bool isRefusal() const { return m_refusal; }

protected:
    // For a failure whose diagnostic text (what()) is not the user's.
    AppException(const QString &userText, const std::string &diagnostic);

    struct Fault
    {
    };
    // A fault: screens show their own words for it rather than its text.
    AppException(Fault, const QString &text);

private:
    QString m_userText;
    bool m_refusal = true;
};

// The failure of a future that ended without its answer: its promise was let go, or it was
// cancelled (its context or its provider gone first). A fault, not a refusal.
class FutureUnanswered final : public AppException
{
public:
    FutureUnanswered();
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
    [[nodiscard]] bool hasNetworkCause() const { return m_networkCause; }

private:
    int m_status = 0;
    HttpFailureKind m_kind = HttpFailureKind::BadResponse;
    QString m_body;
    bool m_networkCause = false;
};

// Whether the failure is that the server could not be reached: no connection, a refused port, a
// time-out, a failure on the way (a captive portal's answer, a socket error of no named kind) or
// a server slowing this device down (429). Worth trying again later, and never a judgement on the
// request; every other answer with a status is the server's.
[[nodiscard]] bool isConnectionFailure(const HttpException &error);
[[nodiscard]] bool isConnectionFailure(const std::exception_ptr &error);
