/*
 * Wires the job cloud service to its DAOs, attachment storage and HTTP client, with only the
 * transport and the secure storage faked. A test adds attachments, runs the service and then reads
 * back the flow requests that the transport recorded. The scripted answers look at the fixture's
 * counters on each request, so a test can change the number of conflicts between calls.
 */
#pragma once

#include "data/local/attachment_storage.h"
#include "data/local/daos/job_dao.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "application/jobs/data/job_cloud_service.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A job cloud service over an in-memory database, a temporary documents folder and a scripted
// server: the jobs flow answers ok (with `conflictsPerCall` conflicts per migrate call) and the
// file store gives "file-1", "file-2"...
struct JobCloudFixture
{
    JobCloudFixture()
    {
        transport.setHandler([this](const HttpRequest &request) {
            // Checked before the body is decoded, so an upload is never parsed as JSON here. Any
            // other path gets the flow answer.
            if (request.path == QLatin1String("/files"))
                return jsonResponse(200, {{"data", {{"id", "file-" + std::to_string(++uploads)}}}});
            const Json body = requestJson(request);
            Json data = Json::object();
            // With a count of 0, or for another action, the answer has no "conflicts" key at all
            // rather than an empty list.
            if (body["action"] == "job-cloud-migrate" && conflictsPerCall > 0)
                data["conflicts"] = Json(std::vector<Json>(conflictsPerCall, {{"id", "x"}}));
            return jsonResponse(200, {{"ok", true}, {"data", data}});
        });
    }

    // The flow calls sent, in order.
    QList<Json> flowCalls() const
    {
        QList<Json> calls;
        // The last part of the path has to match the flow id given to the service below, or the
        // list stays empty.
        for (const HttpRequest &request : transport.requestsTo("/flows/trigger/flow-jobs"))
            calls << requestJson(request);
        return calls;
    }

    QList<Json> flowCalls(const char *action) const
    {
        QList<Json> calls;
        for (const Json &call : flowCalls()) {
            if (call["action"] == action)
                calls << call;
        }
        return calls;
    }

    // A file of `size` bytes in the attachment folder, and its live row.
    QString addAttachment(const QString &id, const QString &name, qint64 size,
                          std::optional<QString> cloudFileId = {}, const char *order = "o1")
    {
        // QFile doesn't create missing folders, so the folder has to exist before the file is
        // opened.
        QDir(documents.path()).mkpath("attachments");
        const QString path = "attachments/" + name;
        QFile file(storage->absolutePathOf(path));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
        file.close();
        // The row stores the path relative to the documents folder, the same value that is
        // returned; only the file access uses the absolute one.
        OrderAttachmentsCompanion row = OrderAttachmentsCompanion::insert(
            {.id = id, .orders = QString::fromLatin1(order), .path = path});
        row.cloudFileId = Value<QString>(cloudFileId);
        row.createdAt = 1709251200;
        attachments->insertRow(row);
        return path;
    }

    // Declaration order is build order: tokens need the storage and the queue, the client needs
    // the transport and the tokens, and the service comes after all it is given.
    FakeSecureStorage secure{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{secure, queue};
    FakeHttpTransport transport;
    std::shared_ptr<DirectusClient> client = std::make_shared<DirectusClient>(transport, tokens);
    TestDatabase db;
    QTemporaryDir documents;
    std::shared_ptr<JobDao> jobs = std::make_shared<JobDao>(db);
    std::shared_ptr<OrderAttachmentDao> attachments = std::make_shared<OrderAttachmentDao>(db);
    std::shared_ptr<AttachmentStorage> storage =
        std::make_shared<AttachmentStorage>(documents.path());
    std::shared_ptr<JobCloudService> service =
        std::make_shared<JobCloudService>(client, jobs, attachments, storage, "flow-jobs");
    int uploads = 0;
    int conflictsPerCall = 0;
};
