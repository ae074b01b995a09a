/*
 * Posts loyalty actions to the server and keeps the programme and accounts in the local cache for
 * offline use. Requests go through readData, which checks the action and unwraps "data"; request
 * adds the demand for an object. Online, program and refreshAccount check that a record belongs to
 * the tenant before they write it, so a mismatch leaves the cache as it was. customer and enroll
 * learn an account id from their own reply, then let refreshAccount fetch and store the account.
 * Offline, program and customer decode the payload text saved by an earlier online read.
 */
#include "application/loyalty/data/loyalty_repository.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/app_database.h"
#include "data/local/daos/loyalty_cache_dao.h"
#include "data/remote/directus_client.h"
#include "domain/sale/loyalty_record.h"

#include <QSet>

#include <stdexcept>
#include <utility>

namespace {

// The actions this client may post; the checkout journal's own ("void", "void-pending") and
// the sync engine's go through their own senders.
const QSet<QString> &allowedActions()
{
    // Built once, on the first call. An action missing from this set is refused before a request
    // is made, so a new server action must be added here first.
    static const QSet<QString> actions{
        QStringLiteral("members"),  QStringLiteral("program"),   QStringLiteral("customer"),
        QStringLiteral("ledger"),   QStringLiteral("configure"), QStringLiteral("enroll"),
        QStringLiteral("quote"),    QStringLiteral("complete"),  QStringLiteral("adjust"),
        QStringLiteral("reverse"),  QStringLiteral("account"),   QStringLiteral("status"),
        QStringLiteral("reconcile")};
    return actions;
}

// Turns a parse failure of stored text into LoyaltyTypeError, so a damaged cache row reaches the
// caller as the same type as a malformed server reply.
Json decodedPayload(const QString &payload)
{
    try {
        return Json::parse(payload.toStdString());
    } catch (const Json::exception &error) {
        throw LoyaltyTypeError(
            QStringLiteral("cached loyalty record: %1").arg(QString::fromUtf8(error.what())));
    }
}

QString encoded(const Json &record)
{
    return QString::fromStdString(record.dump());
}

// A missing key, a null or a value that is not a string counts as unequal instead of throwing, so
// a record without "subscription" fails the tenant check.
bool textEquals(const Json &record, const char *key, const QString &expected)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get<QString>() == expected;
}

} // namespace

LoyaltyRepository::LoyaltyRepository(std::shared_ptr<DirectusClient> client,
                                     std::shared_ptr<AppDatabase> db, QString tenant)
    : m_client(std::move(client))
    , m_db(std::move(db))
    , m_tenant(std::move(tenant))
{}

Json LoyaltyRepository::readData(const QString &action, const Json &body)
{
    // Checked before the path is built, so an unknown action costs no network call.
    if (!allowedActions().contains(action)) {
        throw std::invalid_argument(
            QStringLiteral("Invalid argument (action): \"%1\"").arg(action).toStdString());
    }
    const Json reply = m_client->post(DirectusClient::path({QStringLiteral("brindo-checkout"),
                                                            QStringLiteral("loyalty"), action}),
                                      body);
    // A present but null "data" passes here; program and customer give that null a meaning of its
    // own.
    if (!reply.is_object() || !reply.contains("data"))
        throw LoyaltyTypeError(QStringLiteral("loyalty reply without \"data\""));
    return reply.at("data");
}

Json LoyaltyRepository::request(const QString &action, const Json &body)
{
    Json data = readData(action, body);
    // Null is refused here too, so actions that may answer null go through readData instead.
    if (!data.is_object())
        throw LoyaltyTypeError(QStringLiteral("\"data\" of %1 is not an object").arg(action));
    return data;
}

std::optional<Json> LoyaltyRepository::program(bool online)
{
    LoyaltyCacheDao &cache = m_db->dao<LoyaltyCacheDao>();
    if (!online) {
        const std::optional<LoyaltyProgram> row = cache.program(m_tenant);
        if (!row)
            return std::nullopt;
        return decodedPayload(row->payload);
    }
    Json record = readData(QStringLiteral("program"), Json::object());
    // Null means the tenant has no programme. The cached copy goes as well, or an offline call
    // would still return the old one.
    if (record.is_null()) {
        cache.deletePrograms(m_tenant);
        return std::nullopt;
    }
    if (!record.is_object())
        throw LoyaltyTypeError(QStringLiteral("\"data\" of program is not an object"));
    // Must come before putProgram: the row is stored under m_tenant, so another tenant's record
    // would otherwise be read back offline as this tenant's.
    if (!textEquals(record, "subscription", m_tenant))
        throw AppException(QStringLiteral("Program bukan milik bisnis aktif."));
    LoyaltyProgram row;
    row.id = LoyaltyRecord::text(record, "id");
    row.subscription = m_tenant;
    row.enabled = LoyaltyRecord::enabledFlag(record);
    row.version = LoyaltyRecord::integer(record, "version");
    // The whole record is kept as text beside the columns picked out above; the offline branch
    // returns this text decoded.
    row.payload = encoded(record);
    cache.putProgram(row);
    return record;
}

std::optional<Json> LoyaltyRepository::customer(const QString &customerCloudId, bool online)
{
    if (!online) {
        const std::optional<LoyaltyAccount> row =
            m_db->dao<LoyaltyCacheDao>().accountOfCustomer(m_tenant, customerCloudId);
        if (!row)
            return std::nullopt;
        return decodedPayload(row->payload);
    }
    const Json data = readData(QStringLiteral("customer"), Json{{"customer", customerCloudId}});
    // Null is the answer for a customer who is not a member. It must be caught before the id is
    // read, and nothing is written to the cache.
    if (data.is_null())
        return std::nullopt;
    const QString accountId = LoyaltyRecord::text(data, "id");
    // This reply gives just the account id. The record returned is the one refreshAccount fetches
    // by that id, so an online call for a member makes two requests.
    return decodedPayload(refreshAccount(accountId).payload);
}

LoyaltyAccount LoyaltyRepository::refreshAccount(const QString &accountId)
{
    const Json record = request(QStringLiteral("account"), Json{{"account", accountId}});
    // Both the tenant and the id must match what was asked for, since the row below is filed under
    // those two values and not under the reply's.
    if (!textEquals(record, "subscription", m_tenant) || !textEquals(record, "id", accountId)) {
        throw AppException(
            QStringLiteral("Loyalty response does not match the active tenant/account"));
    }
    LoyaltyAccount row;
    row.id = accountId;
    row.subscription = m_tenant;
    row.customer = LoyaltyRecord::text(record, "customer");
    row.status = LoyaltyRecord::text(record, "status");
    row.balance = LoyaltyRecord::integer(record, "balance");
    // The device's time at which the server's balance was received, not a time from the record.
    row.confirmedAt = Clock::nowUnix();
    row.payload = encoded(record);
    LoyaltyCacheDao &cache = m_db->dao<LoyaltyCacheDao>();
    cache.putAccount(row);
    // Read back so that the caller gets the row as the cache holds it; an absent row is reported
    // as an error.
    std::optional<LoyaltyAccount> cached = cache.account(m_tenant, accountId);
    if (!cached)
        throw AppException(QStringLiteral("Akun loyalty tidak tersimpan."));
    return *cached;
}

std::optional<LoyaltyAccount> LoyaltyRepository::cachedAccount(const QString &accountId) const
{
    return m_db->dao<LoyaltyCacheDao>().account(m_tenant, accountId);
}

QList<Json> LoyaltyRepository::ledger(const QString &accountId)
{
    const Json data =
        readData(QStringLiteral("ledger"), Json{{"account", accountId}, {"limit", 100}});
    // An account without events is an empty list; null is refused as the wrong shape.
    if (!data.is_array())
        throw LoyaltyTypeError(QStringLiteral("\"data\" of ledger is not a list"));
    QList<Json> events;
    events.reserve(static_cast<qsizetype>(data.size()));
    for (const Json &event : data) {
        if (!event.is_object())
            throw LoyaltyTypeError(QStringLiteral("a ledger entry is not an object"));
        events.append(event);
    }
    return events;
}

LoyaltyAccount LoyaltyRepository::enroll(const QString &customerCloudId,
                                         const std::optional<QString> &branchId)
{
    Json body{{"request_id", IdGen::v4()}, {"customer", customerCloudId}};
    // Without a branch the key is still sent, with an explicit null.
    body["branch"] = branchId ? Json(*branchId) : Json(nullptr);
    const Json data = request(QStringLiteral("enroll"), body);
    // The enrol request has been answered by now. An exception from this fetch therefore does not
    // mean that the enrolment was refused.
    return refreshAccount(LoyaltyRecord::text(data, "id"));
}
