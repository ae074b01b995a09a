#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

using QueryParams = QList<std::pair<QString, QString>>;
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QString path;      // relative to the server address; segments already percent-encoded
    QueryParams query; // encoded by the transport, in this order
    HttpHeaders headers;
    QByteArray body;
    // When set, the exchange is abandoned at this instant with a time-out failure, whatever
    // the transport's own limits are.
    std::optional<std::chrono::steady_clock::time_point> deadline;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// One HTTP exchange with the cloud server. Blocks; safe to call from several threads at once.
// Answers every status; throws HttpException with a failure kind when no answer arrives.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    [[nodiscard]] virtual HttpResponse perform(const HttpRequest &request) = 0;
};
