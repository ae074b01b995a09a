/*
 * Creates a customer as one sequence: clean the phone, write the local row, queue the same values
 * for sync, signal the data change, then read the row back. The recorder and the callback may be
 * empty, and their steps are then skipped.
 */
#include "features/customers/data/customer_repository.h"

#include "core/utils/app_constants.h"
#include "core/utils/id_gen.h"
#include "data/local/daos/customer_dao.h"
#include "data/sync/sync_recorder.h"

#include <utility>

CustomerRepository::CustomerRepository(CustomerDao &dao, std::shared_ptr<SyncRecorder> recorder,
                                       std::function<void()> bumpData)
    : m_dao(dao)
    , m_recorder(std::move(recorder))
    , m_bumpData(std::move(bumpData))
{}

Customer CustomerRepository::create(const QString &name, const std::optional<QString> &phone)
{
    // "  0812 " is stored as "0812", and "   " trims to nothing and becomes no phone.
    std::optional<QString> storedPhone = phone ? std::optional(phone->trimmed()) : std::nullopt;
    if (storedPhone && storedPhone->isEmpty())
        storedPhone.reset();
    const QString id = IdGen::v4();
    CustomersCompanion row;
    row.id = id;
    row.name = name;
    row.phone = storedPhone;
    row.isDeleted = false;
    m_dao.upsert(row);
    // Queued after the local write, so a write that throws leaves nothing to sync.
    if (m_recorder) {
        Json payload = Json::object();
        payload["local_id"] = id;
        payload["name"] = name;
        payload["phone"] = storedPhone ? Json(*storedPhone) : Json(nullptr);
        payload["is_deleted"] = false;
        m_recorder->enqueue(QString(Collection::Customers), id, QStringLiteral("create"),
                            std::nullopt, payload);
    }
    if (m_bumpData)
        m_bumpData();
    // Falls back to the values just written if the row is not found.
    return m_dao.getById(id).value_or(Customer{id, name, storedPhone, false});
}
