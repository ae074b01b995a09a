#pragma once

#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_database.h"
#include "data/sync/sync_store.h"
#include "support/fake_http_transport.h"
#include "support/fake_secure_storage.h"
#include "support/test_database.h"

#include <QList>

#include <memory>

// What the sync engine runs over, in memory: the main and the sync database, and a cloud client
// whose server is the scripted transport.
struct SyncTestbed
{
    SyncTestbed()
        : syncDb(std::make_unique<DatabaseConnection>(QStringLiteral(":memory:")))
        , store(syncDb)
    {}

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
    FakeSecureStorage storage;
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    DirectusClient client{transport, tokens};
};
