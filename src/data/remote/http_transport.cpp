/*
 * Reads and edits headers kept as a list of pairs, matching names without regard to case.
 */
#include "data/remote/http_transport.h"

namespace {

QByteArray findHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // An absent header and a header with an empty value look the same to the caller.
    return {};
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Drops every entry of this name, however it is cased, so that one value remains; the new
    // entry goes last.
    removeHeader(name);
    headers.append({name, value});
}

void HttpRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf(
        [&name](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}
