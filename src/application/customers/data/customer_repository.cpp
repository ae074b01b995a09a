/*
 * Pairs each change of a customer row with one sync record, while reads go straight to the DAO.
 * The three writes hand WriteSupport::storeAndSend a function that changes the row and the record
 * that describes the change. A new customer gets its id here; for an existing one the role is
 * checked first, then the given id is resolved to the local id, which both the row and the record
 * use.
 */
#include "application/customers/data/customer_repository.h"

#include "foundation/utils/id_gen.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/sync/sync_recorder.h"
#include "application/common/data/write_support.h"

#include <QRegularExpression>

#include <utility>

namespace {

const QString kCustomers = QString(Collection::Customers);

// Writes name and phone (a none phone as NULL) and leaves the deleted mark as it is.
void writeRow(CustomerDao &dao, const QString &id, const QString &name,
              const std::optional<QString> &phone)
{
    CustomersCompanion row;
    row.id = id;
    row.name = name;
    row.phone = Value<QString>(phone);
    dao.upsert(row);
}

} // namespace

CustomerRepository::CustomerRepository(CustomerDao &dao, std::shared_ptr<SyncRecorder> recorder,
                                       StaffRole role)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
    , m_role(role)
{}

Customer CustomerRepository::create(const QString &name, const std::optional<QString> &phone)
{
    // The id is made before the write because the row, the record, its local_id and the returned
    // customer must all carry the same one.
    const QString id = IdGen::v4();
    WriteSupport::storeAndSend(m_recorder.get(), [&] { writeRow(m_dao, id, name, phone); },
                               {kCustomers, QStringLiteral("create"), id,
                                Json{{"local_id", id},
                                     {"name", name},
                                     {"phone", WriteSupport::nullable(phone)},
                                     {"is_deleted", false}},
                                std::nullopt});
    // Built from the arguments and not read back; an error from storing or sending leaves the
    // method before this point.
    Customer customer;
    customer.id = id;
    customer.name = name;
    customer.phone = phone;
    customer.isDeleted = false;
    return customer;
}

void CustomerRepository::update(const QString &id, const QString &name,
                                const std::optional<QString> &phone)
{
    // Must stay ahead of the lookup and the write, so that a refusal leaves nothing half done.
    WriteSupport::refuseCashier(m_role);
    // The id may be the cloud's; writing under it unchanged would address a different local row.
    const QString localId = WriteSupport::localId(m_recorder.get(), kCustomers, id);
    // Unlike create, the payload leaves out local_id and is_deleted, so an edit says nothing about
    // the deleted mark, just as writeRow leaves it alone.
    WriteSupport::storeAndSend(m_recorder.get(), [&] { writeRow(m_dao, localId, name, phone); },
                               {kCustomers, QStringLiteral("update"), localId,
                                Json{{"name", name}, {"phone", WriteSupport::nullable(phone)}},
                                std::nullopt});
}

void CustomerRepository::remove(const QString &id)
{
    WriteSupport::refuseCashier(m_role);
    const QString localId = WriteSupport::localId(m_recorder.get(), kCustomers, id);
    // The result of softDelete is dropped, so the record does not depend on it. The payload is
    // empty because the operation and the id already say what to delete.
    WriteSupport::storeAndSend(
        m_recorder.get(), [&] { (void)m_dao.softDelete(localId); },
        {kCustomers, QStringLiteral("delete"), localId, Json::object(), std::nullopt});
}

std::optional<Customer> CustomerRepository::getById(const QString &id) const
{
    return m_dao.getById(id);
}

QList<Customer> CustomerRepository::getAll() const
{
    return m_dao.getAll();
}

QList<Customer> CustomerRepository::search(const QString &text) const
{
    return m_dao.search(text);
}

QList<Customer> CustomerRepository::list(int offset, const QString &text) const
{
    return m_dao.getPaged(offset, text);
}

CustomerSummary CustomerRepository::summary(const QString &text) const
{
    return m_dao.summary(text);
}
