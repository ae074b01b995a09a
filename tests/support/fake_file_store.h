/*
 * Keeps uploaded files in a list and answers a backup client's HTTP requests from it. The
 * constructor installs handle() as the transport's handler, so a test gives `transport` to the
 * client and then checks names() or files(). handle() chooses by method and path, and a request it
 * does not know gets a 404. One mutex covers the file list and the sequence number, for the test's
 * calls and the requests alike.
 */
#pragma once

#include "foundation/utils/json.h"
#include "support/fake_http_transport.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <mutex>

// The cloud file store as the backup client uses it: multipart uploads to "/files", listings
// filtered by name prefixes (alone or under "_or") and sorted newest first, deletes of
// "/files/<id>" and downloads of "/assets/<id>". Uploads or deletes can be made to fail.
class FakeFileStore final
{
public:
    struct File
    {
        QString id;
        QString name;
        QByteArray bytes;
        QString uploadedOn;
    };

    FakeFileStore()
    {
        // The lambda holds this, so the store must stay alive as long as a client can send through
        // the transport.
        transport.setHandler([this](const HttpRequest &request) { return handle(request); });
    }

    // A file uploaded earlier, under the given name.
    void add(const QString &name, const QByteArray &bytes = "old")
    {
        const std::lock_guard lock(m_mutex);
        addLocked(name, bytes);
    }
    [[nodiscard]] QList<File> files() const
    {
        const std::lock_guard lock(m_mutex);
        return m_files;
    }
    [[nodiscard]] QStringList names() const
    {
        QStringList out;
        for (const File &file : files())
            out << file.name;
        return out;
    }

    bool failUploads = false;
    bool failDeletes = false;
    FakeHttpTransport transport;

private:
    // The caller must already hold m_mutex, as add() and handle() do; std::mutex is not recursive,
    // so locking again here would deadlock.
    void addLocked(const QString &name, const QByteArray &bytes)
    {
        ++m_sequence;
        // The third file gets id "f3" and minute 03. The two-digit padding keeps text order equal
        // to upload order up to sequence number 99, which the newest-first listing depends on.
        m_files.append({QStringLiteral("f%1").arg(m_sequence), name, bytes,
                        QStringLiteral("2024-06-10T10:%1:00").arg(m_sequence, 2, 10, QChar('0'))});
    }

    static bool matches(const Json &filter, const QString &name)
    {
        // One matching condition is enough. Each goes through this same function, so "_or" may
        // nest, and an empty "_or" matches nothing.
        if (filter.contains("_or")) {
            return std::any_of(filter["_or"].begin(), filter["_or"].end(),
                               [&](const Json &condition) { return matches(condition, name); });
        }
        const QString prefix = filter["filename_download"]["_starts_with"].get<QString>();
        return name.startsWith(prefix);
    }

    HttpResponse handle(const HttpRequest &request)
    {
        const std::lock_guard lock(m_mutex);
        if (request.method == "POST" && request.path == QLatin1String("/files")) {
            // Refused before anything is stored, so the file list stays as it was.
            if (failUploads)
                return jsonResponse(503, Json::object());
            const QByteArray body = request.body;
            // The searched text is 10 characters long, so nameAt points at the first character of
            // the name, which runs up to the next quote.
            const qsizetype nameAt = body.indexOf("filename=\"") + 10;
            const QString name =
                QString::fromUtf8(body.mid(nameAt, body.indexOf('"', nameAt) - nameAt));
            // The file's bytes lie between the first blank line, which ends the part's headers,
            // and the last boundary, so the body must hold the file as its only part.
            const qsizetype dataAt = body.indexOf("\r\n\r\n") + 4;
            const qsizetype dataEnd = body.lastIndexOf("\r\n--");
            addLocked(name, body.mid(dataAt, dataEnd - dataAt));
            return jsonResponse(200, {{"data", {{"id", m_files.last().id}}}});
        }
        if (request.method == "GET" && request.path == QLatin1String("/files")) {
            Json filter;
            int limit = 100;
            for (const auto &[key, value] : request.query) {
                if (key == QLatin1String("filter"))
                    filter = Json::parse(value.toStdString());
                if (key == QLatin1String("limit"))
                    limit = value.toInt();
            }
            QList<File> listed;
            for (const File &file : m_files) {
                if (matches(filter, file.name))
                    listed.append(file);
            }
            std::sort(listed.begin(), listed.end(),
                      [](const File &a, const File &b) { return a.uploadedOn > b.uploadedOn; });
            Json data = Json::array();
            // Cut after the sort, so the newest files survive: with f1 to f3 matching and a limit
            // of 2, f3 and f2 are returned. A limit of -1 keeps them all.
            for (const File &file : listed.mid(0, limit)) {
                data.push_back({{"id", file.id},
                                {"title", file.name},
                                {"filename_download", file.name},
                                {"uploaded_on", file.uploadedOn}});
            }
            return jsonResponse(200, {{"data", data}});
        }
        const bool isDelete = request.method == "DELETE" && request.path.startsWith("/files/");
        const bool isAsset = request.method == "GET" && request.path.startsWith("/assets/");
        if (isDelete || isAsset) {
            // The leading slash makes section 0 empty, so "/files/f3" splits into "", "files" and
            // "f3".
            const QString id = request.path.section('/', 2);
            for (qsizetype i = 0; i < m_files.size(); ++i) {
                if (m_files[i].id != id)
                    continue;
                if (isAsset)
                    return rawResponse(200, m_files[i].bytes);
                // Checked only once the file is found, so an unknown id gets the 403 below even
                // when deletes are set to fail.
                if (failDeletes)
                    return jsonResponse(500, Json::object());
                m_files.removeAt(i);
                return rawResponse(204, {});
            }
            return jsonResponse(403, Json::object());
        }
        return jsonResponse(404, Json::object());
    }

    mutable std::mutex m_mutex;
    QList<File> m_files;
    int m_sequence = 0;
};
