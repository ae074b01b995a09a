/*
 * Keeps suppliers in the local database and pairs each create, update and removal with a sync
 * entry. Such a write goes to storeAndSend as two parts, the DAO call and the entry describing it,
 * both built from the same arguments. Ids passed in are mapped to local ones first, since rows and
 * entries are keyed by those. The writes do not call the validators, so input has to be checked
 * before it gets here.
 */
#include "application/suppliers/data/supplier_repository.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "foundation/utils/validators.h"
#include "data/local/cloud_collections.h"
#include "data/local/daos/supplier_dao.h"
#include "data/local/tables/supplier_rules.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <utility>

namespace {

const QString kSuppliers = QString(Collection::Suppliers);

// Fills the id, the name and the contact but leaves the deleted flag out of the row.
SuppliersCompanion rowOf(const QString &id, const QString &name, const SupplierContact &contact)
{
    SuppliersCompanion row;
    row.id = id;
    row.name = name;
    row.phone = Value<QString>(contact.phone);
    row.email = Value<QString>(contact.email);
    row.address = Value<QString>(contact.address);
    row.website = Value<QString>(contact.website);
    return row;
}

Json contactPayload(const QString &name, const SupplierContact &contact)
{
    // Each key is present even when its field is unset, so an update entry states the whole
    // contact and not just what changed.
    return {{"name", name},
            {"phone", WriteSupport::nullable(contact.phone)},
            {"email", WriteSupport::nullable(contact.email)},
            {"address", WriteSupport::nullable(contact.address)},
            {"website", WriteSupport::nullable(contact.website)}};
}

} // namespace

std::optional<QString> validateSupplierName(const std::optional<QString> &name)
{
    return Validators::required(name, QStringLiteral("Nama supplier"));
}

std::optional<QString> validateOptionalSupplierEmail(const std::optional<QString> &email)
{
    // Blank text passes because the field is optional. Anything else is checked as typed: the
    // trimmed copy serves this test only.
    if (email.value_or(QString()).trimmed().isEmpty())
        return std::nullopt;
    return Validators::email(email);
}

std::optional<QString> validateOptionalSupplierWebsite(const std::optional<QString> &website)
{
    return supplierWebsiteError(website.value_or(QString()));
}

SupplierRepository::SupplierRepository(SupplierDao &dao, std::shared_ptr<SyncRecorder> recorder)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
{}

Supplier SupplierRepository::create(const QString &name, const SupplierContact &contact)
{
    // The id is made here, so the row, the sync entry and the returned supplier agree on it
    // without waiting for the cloud.
    const QString id = IdGen::v4();
    Json payload = {{"local_id", id}};
    // Merges the five contact keys beside local_id; with is_deleted the create entry has seven
    // keys, where an update sends just the five.
    payload.update(contactPayload(name, contact));
    payload["is_deleted"] = false;
    WriteSupport::storeAndSend(m_recorder.get(), [&] { m_dao.upsert(rowOf(id, name, contact)); },
                               {kSuppliers, QStringLiteral("create"), id, payload, std::nullopt});
    // Built from the arguments and not read back from the database.
    Supplier supplier;
    supplier.id = id;
    supplier.name = name;
    supplier.phone = contact.phone;
    supplier.email = contact.email;
    supplier.address = contact.address;
    supplier.website = contact.website;
    supplier.isDeleted = false;
    return supplier;
}

void SupplierRepository::update(const QString &id, const QString &name,
                                const SupplierContact &contact)
{
    // The id may come from a cloud list. An upsert under an unmapped id would add a second row
    // instead of changing the stored one.
    const QString localId = WriteSupport::localId(m_recorder.get(), kSuppliers, id);
    WriteSupport::storeAndSend(m_recorder.get(),
                               [&] { m_dao.upsert(rowOf(localId, name, contact)); },
                               {kSuppliers, QStringLiteral("update"), localId,
                                contactPayload(name, contact), std::nullopt});
}

void SupplierRepository::remove(const QString &id)
{
    const QString localId = WriteSupport::localId(m_recorder.get(), kSuppliers, id);
    // The result of the soft delete is dropped, so an id without a row raises no error here. The
    // payload is empty because the entry's id is enough to name the supplier.
    WriteSupport::storeAndSend(
        m_recorder.get(), [&] { (void)m_dao.softDelete(localId); },
        {kSuppliers, QStringLiteral("delete"), localId, Json::object(), std::nullopt});
}

QString SupplierRepository::ensureLocalId(const Supplier &supplier)
{
    // Serves a supplier that may be known only from a cloud list. The first callback tells whether
    // a local row exists under an id, the second stores a copy of the supplier under one; that
    // copy goes straight to the DAO with no sync entry of its own.
    return WriteSupport::ensureLocalId(
        m_recorder.get(), kSuppliers, supplier.id,
        [this](const QString &id) { return m_dao.getById(id).has_value(); },
        [this, &supplier](const QString &id) {
            m_dao.upsert(
                rowOf(id, supplier.name,
                      {supplier.phone, supplier.email, supplier.address, supplier.website}));
        });
}

QList<Supplier> SupplierRepository::getAll() const
{
    // Answers from the local database alone, as search does; neither falls back to the cloud.
    return m_dao.getAll();
}

QList<Supplier> SupplierRepository::search(const QString &text) const
{
    return m_dao.search(text);
}
