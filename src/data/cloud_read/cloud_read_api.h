#pragma once

#include "foundation/utils/json.h"
#include "data/remote/http_transport.h"

#include <QList>
#include <QScopeGuard>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class DirectusClient;

// The one road by which features read business rows from the cloud. Every read is confined to
// the tenant and, for collections that belong to a branch, to the operational branch; identical
// reads that overlap share one request; every collection that was read is handed to the mirror,
// so that the local database catches up in the background.
//
// Reads block their worker thread and may come from several threads at once. A read whose twin
// is already on its way waits for that request's answer instead of sending its own.
class CloudReadApi
{
public:
    // Starts the mirror of one collection and returns at once; called from worker threads.
    using MirrorCallback = std::function<void(const QString &collection)>;

    // What every read is confined to.
    struct Scope
    {
        QString tenantId;
        std::optional<QString> branchId; // none or empty: no branch
        bool restricted = true;          // every role but the owner
    };

    static const QString missingBranchText;

    CloudReadApi(DirectusClient &client, Scope scope, MirrorCallback mirror = {});
    virtual ~CloudReadApi();
    CloudReadApi(const CloudReadApi &) = delete;
    CloudReadApi &operator=(const CloudReadApi &) = delete;

    [[nodiscard]] const Scope &scope() const { return m_scope; }

    // The rows of a collection: fields is comma-separated (dotted paths reach related rows), sort
    // comma-separated with "-" for descending, limit -1 for every row. Throws AppException with
    // missingBranchText before any request when a restricted user without a branch reads a
    // branch-scoped collection, HttpException when the server cannot be read.
    [[nodiscard]] virtual QList<Json> list(const QString &collection, const QString &fields,
                                           const Json &filter = Json(), const QString &sort = {},
                                           int limit = -1, int offset = 0);
    // The row count ("count" of "id") per group; the same scoping and failures as list.
    [[nodiscard]] virtual QList<Json> aggregate(const QString &collection,
                                                const Json &filter = Json(),
                                                const QStringList &groupBy = {});
    // A read session: same client, scope, mirror and in-flight table, plus its own table of
    // answers, so that a read repeated inside the session is answered once.
    [[nodiscard]] virtual std::shared_ptr<CloudReadApi> readSession();

    // Runs body with a fresh read session of api and returns what it returns. The collections
    // the body read are mirrored once each, in the order first read, after the body, also when
    // it throws.
    template<typename Body>
    static auto withReadSession(CloudReadApi &api, Body &&body)
        -> std::invoke_result_t<Body, CloudReadApi &>
    {
        const std::shared_ptr<CloudReadApi> session = api.readSession();
        session->beginCollecting();
        const auto mirrorAfter = qScopeGuard([&session] { session->mirrorCollected(); });
        return std::forward<Body>(body)(*session);
    }

    // The branch condition added to a read of collection, or null when there is none. Throws
    // AppException (missingBranchText) for a restricted user without a branch in a
    // branch-scoped collection.
    [[nodiscard]] static Json branchFilterForCollection(const QString &collection,
                                                        const std::optional<QString> &branchId,
                                                        bool restricted);
    // {"_and": [tenant, branch condition if any, filter if any]}; throws as
    // branchFilterForCollection.
    [[nodiscard]] Json scopedFilter(const QString &collection, const Json &filter) const;

protected:
    // For test doubles: no client, no mirror.
    explicit CloudReadApi(Scope scope);

private:
    struct Flight;
    struct InFlightTable;
    struct Session;

    [[nodiscard]] QList<Json> read(const QString &collection, const QueryParams &params);
    [[nodiscard]] QList<Json> fetch(const QString &collection, const QueryParams &params);
    void readDone(const QString &collection);
    void beginCollecting();
    void mirrorCollected() noexcept;
    void startMirror(const QString &collection) const noexcept;

    DirectusClient *m_client = nullptr;
    Scope m_scope;
    MirrorCallback m_mirror;
    std::shared_ptr<InFlightTable> m_inFlight;
    // Only in a read session.
    std::unique_ptr<Session> m_session;
    // Collections read while withReadSession runs.
    struct Collected;
    std::unique_ptr<Collected> m_collected;
};
