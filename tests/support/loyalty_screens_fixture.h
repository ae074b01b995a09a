/*
 * Puts a real loyalty repository and client over a fake HTTP transport into the container. A
 * request reaches the handler set in SetUp(), which takes the action from the path and passes it
 * with the body to `answer`. Tests replace `answer` through serve() and look at what went out
 * through sent(). The static helpers build the JSON records and the reply around them.
 */
#pragma once

#include "application/core/sync/sync_service_providers.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/remote/directus_client.h"
#include "data/remote/token_store.h"
#include "data/remote/write_queue.h"
#include "data/sync/sync_service.h"
#include "application/loyalty/loyalty_repository_provider.h"
#include "application/loyalty/data/loyalty_repository.h"
#include "support/fake_http_transport.h"
#include "support/fake_loyalty_server.h"
#include "support/fake_secure_storage.h"
#include "support/signed_in_fixture.h"
#include "support/test_database.h"

#include <functional>
#include <memory>
#include <mutex>

// A signed-in owner whose loyalty client talks to a scripted server: `answer` gives the "data"
// of each action or throws to fail it.
class LoyaltyScreensTest : public SignedInFixture
{
protected:
    static constexpr const char *kTenant = "t-1";

    // Keys in extra replace the defaults and the others stay: program({{"enabled", false}}) is
    // still version 3 with earn_every 10000. extra must be an object, as update() merges keys.
    static Json program(Json extra = Json::object())
    {
        Json record{{"id", "p-1"},          {"subscription", kTenant}, {"enabled", true},
                    {"version", 3},         {"earn_every", 10000},     {"redeem_value", 100},
                    {"minimum_redeem", 10}, {"maximum_percent", 50}};
        record.update(extra);
        return record;
    }

    static Json account(const char *id, const char *customer, qint64 balance)
    {
        return Json{{"id", id},
                    {"subscription", kTenant},
                    {"customer", customer},
                    {"balance", balance},
                    {"status", "active"}};
    }

    // The index gives both the customer id and the balance, so members(2, 20) yields c-20 with
    // balance 20 and c-21 with balance 21. Moving `from` on by the count makes a following page
    // with no repeated ids.
    static Json members(int count, int from = 0)
    {
        Json list = Json::array();
        for (int i = from; i < from + count; ++i)
            list.push_back({{"customer", QStringLiteral("c-%1").arg(i)},
                            {"name", QStringLiteral("Anggota %1").arg(i)},
                            {"phone", "0812"},
                            {"status", "active"},
                            {"balance", i}});
        return list;
    }

    void SetUp() override
    {
        SignedInFixture::SetUp();
        repository = std::make_shared<LoyaltyRepository>(
            client, std::make_shared<AppDatabase>(TestDatabase::openConnection()),
            QString::fromLatin1(kTenant));
        container.overrideWithValue(loyaltyRepositoryProvider, repository);
        // No branch refresh before a checkout load: the tests script the loyalty actions only.
        container.overrideWithValue(loyaltyRecoverySyncProvider, std::shared_ptr<SyncService>());
        transport.setHandler([this](const HttpRequest &request) {
            // Cuts the prefix by its length, so a path of Prefix plus "account" gives the action
            // "account".
            const QString action = request.path.mid(int(qstrlen(FakeLoyaltyServer::Prefix)));
            std::function<HttpResponse(const QString &, const Json &)> answerNow;
            {
                // Copies the function under the lock and calls it after the lock is gone. An
                // answer may then call serve() itself without locking the same mutex twice, and a
                // slow one does not block serve().
                const std::lock_guard lock(mutex);
                answerNow = answer;
            }
            return answerNow(action, requestJson(request));
        });
    }

    static HttpResponse data(const Json &value) { return jsonResponse(200, Json{{"data", value}}); }

    QList<Json> sent(const QString &action) const
    {
        QList<Json> bodies;
        for (const HttpRequest &request : transport.requests())
            if (request.path == QLatin1String(FakeLoyaltyServer::Prefix) + action)
                bodies.append(requestJson(request));
        return bodies;
    }

    // Takes effect for requests that copy `answer` after this; one already being answered finishes
    // with the earlier function.
    void serve(std::function<HttpResponse(const QString &, const Json &)> next)
    {
        const std::lock_guard lock(mutex);
        answer = std::move(next);
    }

    // The order of these members matters: they are built from top to bottom, so storage and queue
    // must come before tokens, and transport and tokens before client.
    FakeSecureStorage storage{sessionTokens()};
    WriteQueue queue;
    TokenStore tokens{storage, queue};
    FakeHttpTransport transport;
    std::shared_ptr<DirectusClient> client = std::make_shared<DirectusClient>(transport, tokens);
    std::shared_ptr<LoyaltyRepository> repository;
    std::mutex mutex;
    // Until serve() is called, an action succeeds with status 200 and null data.
    std::function<HttpResponse(const QString &, const Json &)> answer =
        [](const QString &, const Json &) { return data(Json()); };
};
