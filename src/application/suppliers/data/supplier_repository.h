#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SupplierDao;
class SyncRecorder;

// The supplier form's checks: nothing for an acceptable text, else the message for the field.
[[nodiscard]] std::optional<QString> validateSupplierName(const std::optional<QString> &name);
[[nodiscard]] std::optional<QString>
validateOptionalSupplierEmail(const std::optional<QString> &email);
[[nodiscard]] std::optional<QString>
validateOptionalSupplierWebsite(const std::optional<QString> &website);

// The optional fields of a supplier; none for a blank field.
struct SupplierContact
{
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> address{};
    std::optional<QString> website{};

    bool operator==(const SupplierContact &) const = default;
};

// The tenant's suppliers: local reads and every write with its sync entry, open to every role.
// Ids handed in may be cloud ids. Checks nothing about its input; writes run step by step and
// the store's, id map's and outbox's errors reach the caller. Blocking.
class SupplierRepository final
{
public:
    // recorder: none in lite.
    SupplierRepository(SupplierDao &dao, std::shared_ptr<SyncRecorder> recorder);

    Supplier create(const QString &name, const SupplierContact &contact);
    // Writes every field, a blank one as NULL; a supplier known only from the cloud gets a
    // local row under its id.
    void update(const QString &id, const QString &name, const SupplierContact &contact);
    // Queues the delete even when no local row changed.
    void remove(const QString &id);
    // The id under which the supplier is stored on this device: a cloud supplier seen for the
    // first time is copied locally and paired with its cloud id. Queues nothing, moves nothing.
    QString ensureLocalId(const Supplier &supplier);

    // Not deleted, by name.
    [[nodiscard]] QList<Supplier> getAll() const;
    // Not deleted, name or phone containing the text, by name.
    [[nodiscard]] QList<Supplier> search(const QString &text) const;

private:
    SupplierDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
};
