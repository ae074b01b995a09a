#pragma once

#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/local/attachment_storage.h"
#include "data/remote/directus_client.h"
#include "data/sync/branch_price_store.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_source_list.h"
#include "data/sync/sync_store.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>

// What the sync engine runs over, in memory: the main and the sync database, a documents folder
// of its own, and a cloud client whose server is the scripted transport.
struct SyncTestbed
{
    SyncTestbed()
        : syncDb(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
        , store(syncDb)
    {}

    // The 26 mirror sources over the scripted client; the jobs flow is "jobs-flow".
    [[nodiscard]] SyncSources sources(bool includeCost = true)
    {
        return syncSourceList(client, prices, attachments,
                              {includeCost, QStringLiteral("jobs-flow")});
    }

    // Requests that write to the cloud (anything but GET).
    [[nodiscard]] QList<HttpRequest> writes() const
    {
        QList<HttpRequest> found;
        for (const HttpRequest &request : transport.requests()) {
            if (request.method != "GET")
                found.append(request);
        }
        return found;
    }

    // The outbox, oldest first.
    [[nodiscard]] QList<SyncOutboxData> outbox()
    {
        QList<SyncOutboxData> rows;
        for (const ResultRow &row : syncDb.connection().select(
                 QStringLiteral("SELECT * FROM sync_outbox ORDER BY created_at, rowid")))
            rows.append(SyncOutboxData::fromRow(row));
        return rows;
    }

    TestDatabase mainDb;
    SyncDatabase syncDb;
    SyncStore store;
    BranchPriceStore prices{syncDb};
    QTemporaryDir documents;
    AttachmentStorage attachments{documents.path()};
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
};
