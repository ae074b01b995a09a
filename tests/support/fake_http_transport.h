/*
 * Replaces the network with a function supplied by the test. perform() records the request, then
 * returns the handler's answer or lets its exception through to the caller. Tests inspect the
 * record afterwards, and the free functions build replies for handlers and take requests apart.
 */
#pragma once

#include "foundation/utils/json.h"
#include "data/remote/http_transport.h"

#include <QList>

#include <functional>
#include <mutex>

// A scripted cloud server: a handler answers each request (or throws HttpException to act as a
// lost connection); every request is recorded.
class FakeHttpTransport final : public HttpTransport
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    // A handler must be in place before the first perform(), since calling an empty std::function
    // throws std::bad_function_call.
    explicit FakeHttpTransport(Handler handler = {})
        : m_handler(std::move(handler))
    {}

    // Takes no lock, so set the handler before other threads start sending.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    HttpResponse perform(const HttpRequest &request) override
    {
        {
            // The lock is released before the handler runs, so a handler may itself call
            // requests(). A request whose handler throws is still recorded.
            const std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        return m_handler(request);
    }

    QList<HttpRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    QList<HttpRequest> requestsTo(const QString &path) const
    {
        QList<HttpRequest> matching;
        for (const HttpRequest &request : requests()) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    QList<HttpRequest> m_requests;
};

inline HttpResponse jsonResponse(int status, const Json &body)
{
    return {status, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json"}}};
}

inline HttpResponse rawResponse(int status, const QByteArray &body)
{
    return {status, body, {}};
}

inline Json requestJson(const HttpRequest &request)
{
    return Json::parse(request.body.toStdString());
}

// The value of a query parameter of the request, "" when it has none.
inline QString queryValue(const HttpRequest &request, const char *name)
{
    // The first parameter of that name wins; one sent with an empty value looks the same as a
    // missing one.
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String(name))
            return value;
    }
    return {};
}
