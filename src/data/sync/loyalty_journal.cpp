/*
 * Carries loyalty requests from the local loyalty_checkouts table to the cloud and records how
 * each one ended. stage writes a row, drain walks the rows from oldest to newest, and send obtains
 * the server's result, stores it as Committed and passes it to applyResult, which puts the id
 * pairs into the sync store. mirrored then closes a Committed row as Done. The stored response is
 * the hinge: once it is there, a repeated send works from it without asking the server again.
 */
#include "data/sync/loyalty_journal.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/clock.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/dao_reads.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"
#include "data/local/loyalty_pending_exception.h"
#include "data/local/tables/loyalty_rules.h"
#include "data/remote/directus_client.h"
#include "data/sync/sync_store.h"

#include <QSet>

#include <utility>

using DaoReads::boolOf;
using DaoReads::intOf;
using DaoReads::optionalText;
using DaoReads::textOf;

namespace {

// Shared by entries and entry. It must name every column entryOf reads.
const QString kColumns = QStringLiteral(
    "id, subscription, actor, branch, order_id, action, request, local_committed, acknowledged, "
    "state, response, error, created_at");

QString stateName(LoyaltyCheckoutState state)
{
    return LoyaltyCheckoutStateX::storageName(state);
}

// An absent response stays absent instead of becoming empty text; send relies on that to tell
// whether a result is already stored.
LoyaltyJournalEntry entryOf(const ResultRow &row)
{
    return {.id = textOf(row, "id"),
            .subscription = textOf(row, "subscription"),
            .actor = textOf(row, "actor"),
            .branch = textOf(row, "branch"),
            .orderId = textOf(row, "order_id"),
            .action = textOf(row, "action"),
            .request = textOf(row, "request"),
            .localCommitted = boolOf(row, "local_committed"),
            .acknowledged = boolOf(row, "acknowledged"),
            .state = textOf(row, "state"),
            .response = optionalText(row, "response"),
            .error = optionalText(row, "error"),
            .createdAt = intOf(row, "created_at")};
}

// Compact UTF-8 JSON: the text two stagings of one request are compared by.
QString encoded(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace

LoyaltyJournal::LoyaltyJournal(DatabaseContext &db, DirectusClient &client, SyncStore &store,
                               QString tenant, QString actor)
    : m_db(db)
    , m_client(client)
    , m_store(store)
    , m_tenant(std::move(tenant))
    , m_actor(std::move(actor))
{}

// Matches whole codes exactly. A listed code is not enough to fail a request: send also wants
// serverKnowsNothingOf to agree. A code outside this list leaves the request Pending.
bool LoyaltyJournal::isRejectionCode(const QString &code)
{
    static const QSet<QString> codes{
        QStringLiteral("LOYALTY_RULES_CHANGED"),     QStringLiteral("REDEMPTION_NOT_ALLOWED"),
        QStringLiteral("LOYALTY_PRICE_CHANGED"),     QStringLiteral("LOYALTY_TOTAL_MISMATCH"),
        QStringLiteral("LOYALTY_PAYMENT_MISMATCH"),  QStringLiteral("LOYALTY_INVALID_ITEMS"),
        QStringLiteral("LOYALTY_CUSTOMER_MISMATCH"), QStringLiteral("LOYALTY_PROGRAM_DISABLED"),
        QStringLiteral("LOYALTY_ACCOUNT_INACTIVE"),  QStringLiteral("INVALID_LOYALTY_INPUT")};
    return codes.contains(code);
}

// Staging the same request twice under one id is harmless: the second call finds equal text, actor
// and tenant and returns. Any difference throws, so an id stays bound to one request. The state,
// response, error and acknowledged columns are left to the table's defaults.
void LoyaltyJournal::stage(const QString &action, const QString &branch, const QString &id,
                           bool localCommitted, const QString &orderId, const Json &request)
{
    const QString text = encoded(request);
    DatabaseConnection &db = m_db.connection();
    // Joins the caller's transaction: the row and the sale it describes go in together.
    db.transaction([&] {
        // Searches by id alone, without the tenant, so an id already used under another tenant or
        // actor is refused with the message below.
        const std::optional<ResultRow> row = db.selectOne(
            QStringLiteral("SELECT request, actor, subscription FROM loyalty_checkouts "
                           "WHERE id = ?"),
            {id});
        if (row) {
            const bool same = textOf(*row, "request") == text && textOf(*row, "actor") == m_actor
                              && textOf(*row, "subscription") == m_tenant;
            if (same)
                return;
            throw AppException(QStringLiteral("Identitas request Loyalty sudah digunakan."));
        }
        db.execute(QStringLiteral("INSERT INTO loyalty_checkouts (id, subscription, actor, "
                                  "branch, order_id, action, request, local_committed, "
                                  "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, m_tenant, m_actor, branch, orderId, action, text, localCommitted,
                    Clock::nowUnix()});
    });
}

QList<LoyaltyJournalEntry> LoyaltyJournal::entries() const
{
    QList<LoyaltyJournalEntry> found;
    // The rowid settles the order of rows that share a created_at, so they come back in the order
    // they were inserted.
    for (const ResultRow &row : m_db.connection().select(
             QStringLiteral("SELECT %1 FROM loyalty_checkouts WHERE subscription = ? "
                            "ORDER BY created_at, rowid")
                 .arg(kColumns),
             {m_tenant}))
        found << entryOf(row);
    return found;
}

// An id staged under another tenant gives nothing, just like an id that does not exist.
std::optional<LoyaltyJournalEntry> LoyaltyJournal::entry(const QString &id) const
{
    const std::optional<ResultRow> row = m_db.connection().selectOne(
        QStringLiteral("SELECT %1 FROM loyalty_checkouts WHERE id = ? AND subscription = ?")
            .arg(kColumns),
        {id, m_tenant});
    if (!row)
        return std::nullopt;
    return entryOf(*row);
}

// Returns the object under "data" and throws for any other shape, so callers can look up keys in
// it without checking its type.
Json LoyaltyJournal::post(const QString &action, const Json &body)
{
    const Json reply = m_client.post(DirectusClient::path({QStringLiteral("brindo-checkout"),
                                                           QStringLiteral("loyalty"), action}),
                                     body);
    if (!reply.is_object() || !reply.contains("data") || !reply.at("data").is_object()) {
        throw AppException(
            QStringLiteral("Jawaban Loyalty \"%1\" tidak berbentuk yang diharapkan.").arg(action));
    }
    return reply.at("data");
}

// True only when the server itself answers "unknown". A failed call, a missing state or any other
// answer gives false, so doubt counts as the server possibly holding the request.
bool LoyaltyJournal::serverKnowsNothingOf(const QString &id)
{
    try {
        const Json status = post(QStringLiteral("status"), {{"request_id", id}});
        const auto state = status.find("state");
        return state != status.end() && state->is_string()
               && state->get<QString>() == QLatin1String("unknown");
    } catch (const std::exception &) {
        return false;
    }
}

// Writes response and error on every call. A caller that wants to keep a stored response must pass
// it in again, as send does when a call fails.
void LoyaltyJournal::updateState(const QString &id, const QString &state,
                                 const std::optional<QString> &response,
                                 const std::optional<QString> &error)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE loyalty_checkouts SET state = ?, response = ?, error = ? "
                       "WHERE id = ? AND subscription = ?"),
        {state, response, error, id, m_tenant});
}

// Returning normally means that the result is stored and applied, or that the row was already
// Done. Otherwise it throws, mostly LoyaltyPendingException, and the row can be sent again later.
void LoyaltyJournal::send(const LoyaltyJournalEntry &entry)
{
    // entries filters by tenant but not by actor, so drain can bring a row of another actor here.
    // It is reported as pending and not sent in this actor's name.
    if (entry.subscription != m_tenant || entry.actor != m_actor)
        throw LoyaltyPendingException(entry.id);
    if (entry.state == stateName(LoyaltyCheckoutState::Done))
        return;

    Json result;
    // A result stored by an earlier send is used again without a call. Text that cannot be parsed
    // becomes null, and the server is asked as if nothing were stored.
    if (entry.response) {
        const QByteArray stored = entry.response->toUtf8();
        result = Json::parse(stored.cbegin(), stored.cend(), nullptr, false);
        if (result.is_discarded())
            result = Json();
    }
    if (result.is_null()) {
        try {
            // Status comes before the post because an earlier post may have reached the server
            // while its reply was lost. A confirmed result is taken over from there, and only
            // without one is the request posted.
            const Json status = post(QStringLiteral("status"), {{"request_id", entry.id}});
            const auto state = status.find("state");
            if (state != status.end() && state->is_string()
                && state->get<QString>() == QLatin1String("confirmed") && status.contains("result")
                && !status.at("result").is_null()) {
                result = status.at("result");
            }
            if (result.is_null()) {
                const QByteArray body = entry.request.toUtf8();
                result = post(entry.action, Json::parse(body.cbegin(), body.cend()));
            }
        } catch (const HttpException &error) {
            const std::optional<QString> code = httpErrorCode(error);
            // Both conditions are needed. LOYALTY_PRICE_CHANGED with status "unknown" gives
            // Failed; the same code with status "confirmed", or with a status call that fails,
            // gives Pending. An error without a code is also Pending, stored as
            // CONNECTION_UNCERTAIN.
            const bool rejected = code && isRejectionCode(*code) && serverKnowsNothingOf(entry.id);
            updateState(
                entry.id,
                stateName(rejected ? LoyaltyCheckoutState::Failed : LoyaltyCheckoutState::Pending),
                entry.response, code.value_or(QStringLiteral("CONNECTION_UNCERTAIN")));
            // An online sale the server refused changed nothing: the cashier sees why.
            if (rejected && !entry.localCommitted)
                throw;
            // A refused request whose sale is already committed locally also ends here: its row
            // says Failed, yet the caller is told it is pending, and drain will try it again.
            throw LoyaltyPendingException(entry.id);
        } catch (const std::exception &) {
            // A reply of another shape: nothing is known, nothing is written.
            throw LoyaltyPendingException(entry.id);
        }
        // Stored before it is applied. If applyResult throws, the next send finds the response and
        // repeats only the local part.
        updateState(entry.id, stateName(LoyaltyCheckoutState::Committed), encoded(result),
                    std::nullopt);
    }
    // The row stays Committed after this; only mirrored moves it to Done.
    applyResult(entry, result);
}

void LoyaltyJournal::applyResult(const LoyaltyJournalEntry &entry, const Json &result)
{
    if (!result.is_object())
        return;
    // A result can also carry the outcome of another request. When sending B returns
    // "settled_request" A with a "checkout_result", row A becomes Committed with that result as
    // its response, and a later send of A needs no call.
    const auto settled = result.find("settled_request");
    const auto checkout = result.find("checkout_result");
    if (settled != result.end() && settled->is_string() && checkout != result.end()
        && checkout->is_object()) {
        updateState(settled->get<QString>(), stateName(LoyaltyCheckoutState::Committed),
                    encoded(*checkout), std::nullopt);
    }
    const auto mappings = result.find("mappings");
    if (mappings == result.end() || !mappings->is_array())
        return;
    // Ids may arrive as text or as numbers: "42" and 42 both give 42. Null or a missing key gives
    // an empty text, which makes the loop below skip the mapping.
    const auto textOfValue = [](const Json &value) {
        if (value.is_string())
            return value.get<QString>();
        return value.is_null() ? QString() : QString::fromStdString(value.dump());
    };
    // One transaction for all mappings, so a failure halfway does not leave some rows paired and
    // others not.
    m_store.transaction([&] {
        for (const Json &mapping : *mappings) {
            if (!mapping.is_object())
                continue;
            const QString collection = textOfValue(mapping.value("collection", Json()));
            // The stock rows of an online sale were rolled back here: nothing to pair.
            if (collection == Collection::Stocks && !entry.localCommitted)
                continue;
            const QString cloudId = textOfValue(mapping.value("cloud_id", Json()));
            const QString localPk = textOfValue(mapping.value("local_pk", Json()));
            if (collection.isEmpty() || cloudId.isEmpty() || localPk.isEmpty())
                continue;
            // The pair and the closing of the row's queued writes go together, since the result
            // shows that the row already has its cloud counterpart.
            m_store.putMappings(collection, {{cloudId, localPk}});
            m_store.markEntityWritesDone(collection, localPk);
        }
    });
}

// An exception from send ends the loop, so later requests wait for the next drain and are not sent
// ahead of an unsettled one. Rows staged after the list was read also wait.
void LoyaltyJournal::drain()
{
    const QString done = stateName(LoyaltyCheckoutState::Done);
    const QString superseded = stateName(LoyaltyCheckoutState::Superseded);
    const QString failed = stateName(LoyaltyCheckoutState::Failed);
    for (const LoyaltyJournalEntry &listed : entries()) {
        // Read again: an earlier send may have settled it through "settled_request".
        const std::optional<LoyaltyJournalEntry> current = entry(listed.id);
        if (!current)
            continue;
        // Committed is not skipped: such a row goes through send again, which applies its stored
        // response once more.
        if (current->state == done || current->state == superseded)
            continue;
        // A refused request without a local sale has nothing left to settle. One with a local sale
        // is tried again.
        if (current->state == failed && !current->localCommitted)
            continue;
        send(*current);
    }
}

void LoyaltyJournal::mirrored(const QString &id, const std::optional<QString> &orderLoyaltyState)
{
    DatabaseConnection &db = m_db.connection();
    // The actor must match too, so a row staged by someone else is reported as not found.
    const std::optional<ResultRow> row = db.selectOne(
        QStringLiteral("SELECT response FROM loyalty_checkouts WHERE id = ? AND subscription = ? "
                       "AND actor = ?"),
        {id, m_tenant, m_actor});
    if (!row)
        throw AppException(QStringLiteral("Transaksi Loyalty %1 tidak ditemukan.").arg(id));
    // Starts from an empty object, which stays in use when the stored response is absent,
    // unreadable or not an object.
    Json response = Json::object();
    if (const std::optional<QString> stored = optionalText(*row, "response")) {
        const QByteArray text = stored->toUtf8();
        Json parsed = Json::parse(text.cbegin(), text.cend(), nullptr, false);
        if (parsed.is_object())
            response = std::move(parsed);
    }
    // Added beside the stored result: {"mappings": []} with state "x" becomes {"mappings": [],
    // "mirrored_order_state": "x"}.
    if (orderLoyaltyState)
        response["mirrored_order_state"] = *orderLoyaltyState;
    // The state condition lets only Committed and Done rows change. A Pending or Failed row stays
    // as it is, without an error, while repeating the call on a Done row is allowed.
    db.execute(QStringLiteral("UPDATE loyalty_checkouts SET state = ?, response = ? "
                              "WHERE id = ? AND subscription = ? AND actor = ? "
                              "AND state IN (?, ?)"),
               {stateName(LoyaltyCheckoutState::Done), encoded(response), id, m_tenant, m_actor,
                stateName(LoyaltyCheckoutState::Committed), stateName(LoyaltyCheckoutState::Done)});
}

// Replaces whatever state the row had and keeps its response and error. drain passes over the row
// from then on. An unknown id changes nothing and raises no error.
void LoyaltyJournal::supersede(const QString &id)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE loyalty_checkouts SET state = ? WHERE id = ? AND subscription = ?"),
        {stateName(LoyaltyCheckoutState::Superseded), id, m_tenant});
}

// Sets only the flag. The state is untouched, and drain does not look at the flag, so an
// acknowledged request is still sent.
void LoyaltyJournal::acknowledge(const QString &id)
{
    m_db.connection().execute(
        QStringLiteral("UPDATE loyalty_checkouts SET acknowledged = 1 WHERE id = ? AND "
                       "subscription = ?"),
        {id, m_tenant});
}

void LoyaltyJournal::assertMirrorSafe()
{
    assertLoyaltyMirrorSafe(m_db, m_tenant);
}
