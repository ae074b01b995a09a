/*
 * Sends scoped reads to Directus and lets identical ones share a single request. The public reads
 * build a parameter list around the scoped filter and pass it to read(), which turns it into a key
 * and looks for a flight under that key, first among the session's kept answers, then in the
 * in-flight table. The caller that creates the flight fetches, reports the collection for
 * mirroring and publishes rows or error; the others block until then. A session shares the
 * in-flight table with its parent but keeps its own answers and its own list of collections to
 * mirror.
 */
#include "data/cloud_read/cloud_read_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/remote/directus_client.h"

#include <QHash>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace {

// An empty object counts as no filter, like null, so that scopedFilter adds no empty condition to
// its "_and" list.
bool isAbsent(const Json &filter)
{
    return filter.is_null() || (filter.is_object() && filter.empty());
}

// The request key: the parameters, in the order they are sent, as one JSON object.
QString requestKey(const QString &collection, const QueryParams &params)
{
    Json object = Json::object();
    for (const auto &[name, value] : params)
        object[name.toStdString()] = value;
    return collection + QLatin1Char(':') + QString::fromStdString(object.dump());
}

[[noreturn]] void badAnswer(const QString &collection)
{
    // Being an HttpException, this makes cloudFirst fall back to the local loader, just as a
    // failed connection does.
    throw HttpException(
        HttpFailureKind::BadResponse,
        QStringLiteral("Jawaban server untuk %1 tidak dapat dibaca.").arg(collection));
}

} // namespace

const QString CloudReadApi::missingBranchText =
    QStringLiteral("Belum ada akses cabang. Hubungi Owner untuk menentukan cabang Anda.");

// One request on its way: whoever asks for the same key meanwhile waits for this answer.
struct CloudReadApi::Flight
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QList<Json> rows;
    std::exception_ptr error;

    // Called once, by the caller that created the flight, with either rows or an error; until then
    // every waiter stays blocked.
    void finish(QList<Json> answer, std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(mutex);
            rows = std::move(answer);
            error = std::move(failure);
            finished = true;
        }
        done.notify_all();
    }

    QList<Json> wait()
    {
        std::unique_lock lock(mutex);
        // The predicate also covers callers that come after finish(), such as a session repeating
        // a read: they return at once without needing a notification.
        done.wait(lock, [this] { return finished; });
        // Each waiter gets the same failure as the caller that sent the request.
        if (error)
            std::rethrow_exception(error);
        return rows;
    }
};

struct CloudReadApi::InFlightTable
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Flight>> flights;

    // The flight of key, and whether the caller has just made it and must send the request.
    std::pair<std::shared_ptr<Flight>, bool> join(const QString &key)
    {
        // Lookup and insertion happen under one lock, so two simultaneous callers cannot both
        // become the sender for a key.
        const std::lock_guard lock(mutex);
        if (const auto found = flights.constFind(key); found != flights.cend())
            return {*found, false};
        auto flight = std::make_shared<Flight>();
        flights.insert(key, flight);
        return {flight, true};
    }

    void remove(const QString &key, const std::shared_ptr<Flight> &flight)
    {
        const std::lock_guard lock(mutex);
        // Removes the entry only while it is still this flight, so a newer request under the same
        // key stays in place.
        if (flights.value(key) == flight)
            flights.remove(key);
    }
};

// The answers of one read session; kept for its whole life.
struct CloudReadApi::Session
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Flight>> results;
};

// While active, names gathers each collection once, in first-read order; otherwise collections go
// straight to the mirror.
struct CloudReadApi::Collected
{
    std::mutex mutex;
    bool active = false;
    QStringList names;
};

CloudReadApi::CloudReadApi(DirectusClient &client, Scope scope, MirrorCallback mirror)
    : CloudReadApi(std::move(scope))
{
    // Only the address is kept, so the client must outlive this object and its sessions.
    m_client = &client;
    m_mirror = std::move(mirror);
}

CloudReadApi::CloudReadApi(Scope scope)
    : m_scope(std::move(scope))
    , m_inFlight(std::make_shared<InFlightTable>())
    , m_collected(std::make_unique<Collected>())
{}

// Defined here because the unique_ptr members need the complete Session and Collected types to
// delete them.
CloudReadApi::~CloudReadApi() = default;

Json CloudReadApi::branchFilterForCollection(const QString &collection,
                                             const std::optional<QString> &branchId,
                                             bool restricted)
{
    const CloudCollection *declared = CloudCollections::find(collection);
    const QStringList path = declared ? declared->branchPath() : QStringList();
    if (path.isEmpty())
        return Json();
    // An empty id counts as no branch; otherwise the condition would compare against an empty
    // string.
    if (!branchId || branchId->isEmpty()) {
        if (restricted)
            throw AppException(missingBranchText);
        return Json(); // the owner's all-branches view
    }
    Json condition = {{"_eq", *branchId}};
    // Wraps from the innermost field outwards: path [a, b] with branch 7 gives {"b": {"_eq":
    // "7"}}, then {"a": {"b": {"_eq": "7"}}}.
    for (auto step = path.crbegin(); step != path.crend(); ++step)
        condition = Json{{step->toStdString(), std::move(condition)}};
    return condition;
}

Json CloudReadApi::scopedFilter(const QString &collection, const Json &filter) const
{
    // The caller's filter is one more operand of "_and", so even an "_or" inside it can only
    // narrow the tenant and branch scope, never widen it.
    Json conditions = Json::array();
    conditions.push_back(Json{{"subscription", {{"_eq", m_scope.tenantId}}}});
    Json branch = branchFilterForCollection(collection, m_scope.branchId, m_scope.restricted);
    if (!branch.is_null())
        conditions.push_back(std::move(branch));
    if (!isAbsent(filter))
        conditions.push_back(filter);
    return Json{{"_and", std::move(conditions)}};
}

QList<Json> CloudReadApi::list(const QString &collection, const QString &fields, const Json &filter,
                               const QString &sort, int limit, int offset)
{
    QueryParams params{DirectusClient::filterParam(scopedFilter(collection, filter)),
                       {QStringLiteral("fields"), fields}};
    if (!sort.isEmpty())
        params.append({QStringLiteral("sort"), sort});
    // Limit and offset are sent even at their defaults and are part of the request key, so
    // different pages never share an answer.
    params.append({QStringLiteral("limit"), QString::number(limit)});
    params.append({QStringLiteral("offset"), QString::number(offset)});
    return read(collection, params);
}

QList<Json> CloudReadApi::aggregate(const QString &collection, const Json &filter,
                                    const QStringList &groupBy)
{
    QueryParams params{DirectusClient::filterParam(scopedFilter(collection, filter)),
                       {QStringLiteral("aggregate[count]"), QStringLiteral("id")}};
    if (!groupBy.isEmpty())
        params.append({QStringLiteral("groupBy"), groupBy.join(QLatin1Char(','))});
    // Asks for every group; without it Directus would apply its default limit and could cut the
    // list short.
    params.append({QStringLiteral("limit"), QStringLiteral("-1")});
    return read(collection, params);
}

std::shared_ptr<CloudReadApi> CloudReadApi::readSession()
{
    // Uses new because make_shared cannot reach the protected constructor.
    std::shared_ptr<CloudReadApi> session(new CloudReadApi(m_scope));
    session->m_client = m_client;
    session->m_mirror = m_mirror;
    // Replaces the table the constructor made, so reads of the session and its parent can join
    // each other's requests.
    session->m_inFlight = m_inFlight;
    session->m_session = std::make_unique<Session>();
    return session;
}

QList<Json> CloudReadApi::read(const QString &collection, const QueryParams &params)
{
    const QString key = requestKey(collection, params);
    std::shared_ptr<Flight> flight;
    bool leads = false;
    if (m_session) {
        // The session lock is held while joining, which takes the table's lock second. The flight
        // is stored before it has an answer, so a parallel repeat in this session finds it too.
        const std::lock_guard lock(m_session->mutex);
        if (const auto kept = m_session->results.constFind(key);
            kept != m_session->results.cend()) {
            flight = *kept;
        } else {
            std::tie(flight, leads) = m_inFlight->join(key);
            m_session->results.insert(key, flight);
        }
    } else {
        std::tie(flight, leads) = m_inFlight->join(key);
    }

    if (leads) {
        QList<Json> rows;
        std::exception_ptr failure;
        // Catches everything, because the waiters must be released whatever goes wrong in the
        // fetch.
        try {
            rows = fetch(collection, params);
            // Runs before the flight finishes, so the collection is already recorded when the
            // session's body gets its rows and returns.
            readDone(collection);
        } catch (...) {
            failure = std::current_exception();
        }
        // Removed before finishing, so a caller arriving after the answer sends a fresh request
        // instead of joining a completed one.
        m_inFlight->remove(key, flight);
        flight->finish(std::move(rows), failure);
    }

    try {
        return flight->wait();
    } catch (...) {
        // A failed read is never kept: the next one in this session asks again.
        if (m_session) {
            const std::lock_guard lock(m_session->mutex);
            // Several waiters may fail together; the comparison keeps a slower one from dropping
            // the retry that another has already stored.
            if (m_session->results.value(key) == flight)
                m_session->results.remove(key);
        }
        throw;
    }
}

QList<Json> CloudReadApi::fetch(const QString &collection, const QueryParams &params)
{
    // A logic_error is no HttpException, so cloudFirst passes it on instead of hiding it behind
    // local data.
    if (!m_client)
        throw std::logic_error("CloudReadApi without a client");
    const Json answer =
        m_client->get(DirectusClient::path({QStringLiteral("items"), collection}), params);
    QList<Json> rows;
    // A missing or null "data" reads as no rows, whereas "data" of another type than an array is a
    // failure.
    if (!answer.is_object() || !answer.contains("data") || answer.at("data").is_null())
        return rows;
    const Json &data = answer.at("data");
    if (!data.is_array())
        badAnswer(collection);
    rows.reserve(qsizetype(data.size()));
    for (const Json &row : data) {
        if (!row.is_object())
            badAnswer(collection);
        rows.append(row);
    }
    return rows;
}

void CloudReadApi::readDone(const QString &collection)
{
    {
        const std::lock_guard lock(m_collected->mutex);
        if (m_collected->active) {
            if (!m_collected->names.contains(collection))
                m_collected->names.append(collection);
            return;
        }
    }
    // Called after the lock is released, so the callback never runs with the mutex held.
    startMirror(collection);
}

void CloudReadApi::beginCollecting()
{
    const std::lock_guard lock(m_collected->mutex);
    m_collected->active = true;
    m_collected->names.clear();
}

// Must not throw, since the scope guard in withReadSession may run it while an exception from the
// body is unwinding.
void CloudReadApi::mirrorCollected() noexcept
{
    QStringList names;
    {
        const std::lock_guard lock(m_collected->mutex);
        // Taking the names and ending collection under one lock means a read finishing later
        // starts its own mirror instead of adding to a list nobody empties.
        names.swap(m_collected->names);
        m_collected->active = false;
    }
    for (const QString &collection : std::as_const(names))
        startMirror(collection);
}

void CloudReadApi::startMirror(const QString &collection) const noexcept
{
    if (!m_mirror)
        return;
    try {
        m_mirror(collection);
    } catch (const std::exception &) {
        // The mirror is background work: its failures never reach the reader.
    }
}
