#pragma once

#include "foundation/utils/json_fwd.h"
#include "data/sync/sync_source_list.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct CloudCollection;
class DatabaseConnection;
class DatabaseContext;
class DirectusClient;
class SyncStore;

// Cloud rows as read: each one a JSON object.
using CloudRows = QList<Json>;

// Mirrors one cloud collection into one local table: reads the tenant's rows, turns their cloud
// references into local ids, gives every row its local id from the id map (adopting the
// creating device's "local_id") and writes the batch in one transaction.
//
// Blocking; a source keeps no state besides what it was built with, so callers on several
// threads may share it. Failures throw what the client and the databases throw.
class RemoteCollectionSource
{
public:
    virtual ~RemoteCollectionSource() = default;
    RemoteCollectionSource(const RemoteCollectionSource &) = delete;
    RemoteCollectionSource &operator=(const RemoteCollectionSource &) = delete;

    // The cloud collection, also the key of its id pairs and of its watermark.
    [[nodiscard]] const QString &collection() const { return m_collection; }
    // The "fields" parameter of the read; empty for sources that read through a flow.
    [[nodiscard]] const QString &fields() const { return m_fields; }
    // The fields that hold ids of other collections' rows, in translation order.
    [[nodiscard]] const QList<ForeignKeyRef> &fkRefs() const { return m_fkRefs; }

    // fetchRaw, then applyRows.
    virtual void pull(DatabaseContext &db, SyncStore &store, const QString &tenantId,
                      const std::optional<QString> &since);
    // The tenant's rows, all of them or those created or changed after since.
    [[nodiscard]] virtual CloudRows fetchRaw(const QString &tenantId,
                                             const std::optional<QString> &since);
    // Writes the rows locally, then records their id pairs.
    virtual void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows);
    // Writes one translated row under key (its local id, or its name for settings): inserts it
    // or replaces every mirrored column of the row with that key, as the collection's
    // declaration maps them.
    virtual void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const;
    // In the batch's transaction once its rows are written: work that needs the whole batch in
    // place, given each written row's local id and translated row.
    virtual void settleBatch(DatabaseConnection &db,
                             const QList<std::pair<QString, const Json *>> &written) const;

    // Replaces the cloud ids in the reference fields by local ids; an id without a local pair
    // becomes null. One id-map query per parent collection and run of ids.
    void translateBatchFks(SyncStore &store, CloudRows &rows) const;
    // The same for one row, one look-up per field.
    void translateFks(SyncStore &store, Json &row) const;

    // The collection's local table; none for the collections that are not mirrored by the
    // common merge (branch prices, stock ledger, settings).
    [[nodiscard]] static std::optional<QString> localTableOf(const QString &collection);

protected:
    // Named, read and mapped as the collection is declared; includeCost false leaves the cost
    // fields out of the read. fields replaces the declared field list where given.
    RemoteCollectionSource(DirectusClient &client, const CloudCollection &declaration,
                           bool includeCost = true, std::optional<QString> fields = std::nullopt);
    // A source outside the declarations, which brings its own upsertRow.
    RemoteCollectionSource(DirectusClient &client, QString collection, QString fields,
                           QList<ForeignKeyRef> fkRefs);

    [[nodiscard]] DirectusClient &client() const { return m_client; }
    [[nodiscard]] const CloudCollection &declaration() const { return *m_declaration; }
    // Work on the planned rows that may wait on the network, done before the batch's
    // transaction opens; a throw there writes nothing.
    virtual void prepareRows(CloudRows &rows) const;
    // The rows of the reply's "data" list; a reply of another shape fails the read.
    [[nodiscard]] CloudRows rowsOfReply(const Json &reply) const;

private:
    DirectusClient &m_client;
    const CloudCollection *m_declaration = nullptr;
    QString m_collection;
    QString m_fields;
    QList<ForeignKeyRef> m_fkRefs;
};

// Rows keyed by their name (the settings tables): no local id choice and no merge; the cloud id
// is paired with the name under the source's collection.
class NameKeyedRemoteSource : public RemoteCollectionSource
{
public:
    void applyRows(DatabaseContext &db, SyncStore &store, CloudRows rows) override;

protected:
    using RemoteCollectionSource::RemoteCollectionSource;
};
