#pragma once

#include "foundation/utils/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

class DatabaseContext;
class DirectusClient;
class SyncStore;

// One request of the loyalty checkout journal (a loyalty_checkouts row). A sale's request id
// is its order id.
struct LoyaltyJournalEntry
{
    QString id;
    QString subscription;
    QString actor;
    QString branch;
    QString orderId;
    QString action;  // "complete", "void" or "void-pending"
    QString request; // the body as JSON text
    bool localCommitted = false;
    bool acknowledged = false;
    QString state;
    std::optional<QString> response;
    std::optional<QString> error;
    qint64 createdAt = 0;
};

// Makes every loyalty sale and void take effect exactly once on the server. A request is staged
// as a row first (inside the caller's transaction when it has one), then sent; every send asks
// the server for the request's status before posting it again, so a reply lost on the way never
// settles a request twice. Only the user who staged a request may send it.
//
// Blocking; for worker threads. Sends must not overlap: the sync engine runs them as jobs of its
// write queue.
class LoyaltyJournal final
{
public:
    LoyaltyJournal(DatabaseContext &db, DirectusClient &client, SyncStore &store, QString tenant,
                   QString actor);

    // Inserts the request unless the same one is staged already. A known id with another body,
    // actor or tenant throws AppException, writing nothing.
    void stage(const QString &action, const QString &branch, const QString &id, bool localCommitted,
               const QString &orderId, const Json &request);

    // The tenant's rows, oldest first.
    [[nodiscard]] QList<LoyaltyJournalEntry> entries() const;
    [[nodiscard]] std::optional<LoyaltyJournalEntry> entry(const QString &id) const;

    // Settles one request with the server. Throws LoyaltyPendingException while its outcome is
    // open, and the server's HttpException when it refused a request that changed nothing here.
    void send(const LoyaltyJournalEntry &entry);
    // Sends every open request in order; the first failure stops it and reaches the caller.
    void drain();
    // Marks a settled request as reflected in the local tables, recording the order's loyalty
    // state; a request not settled yet is left as it is.
    void mirrored(const QString &id, const std::optional<QString> &orderLoyaltyState);
    // The user has seen the outcome of the request.
    void acknowledge(const QString &id);
    // A later request carries this one with it (a void of a sale the server has not seen).
    void supersede(const QString &id);
    // Throws LoyaltyPendingException for the first offline sale the server has not confirmed.
    void assertMirrorSafe();

    // The server's codes for a request that broke a rule and was not applied.
    [[nodiscard]] static bool isRejectionCode(const QString &code);

private:
    // The reply's "data" object of one action; a reply of another shape throws AppException.
    Json post(const QString &action, const Json &body);
    void updateState(const QString &id, const QString &state,
                     const std::optional<QString> &response, const std::optional<QString> &error);
    void applyResult(const LoyaltyJournalEntry &entry, const Json &result);
    // Whether the server answers that it holds no trace of the request; false when unsure.
    bool serverKnowsNothingOf(const QString &id);

    DatabaseContext &m_db;
    DirectusClient &m_client;
    SyncStore &m_store;
    QString m_tenant;
    QString m_actor;
};
