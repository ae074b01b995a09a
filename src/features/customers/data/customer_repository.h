#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CustomerDao;
class SyncRecorder;

// Writes the business's customers: locally, and queued for the cloud in pro. Blocking; throws
// the write's error.
class CustomerRepository final
{
public:
    CustomerRepository(CustomerDao &dao, std::shared_ptr<SyncRecorder> recorder,
                       std::function<void()> bumpData);

    // A new customer with a new id; a blank phone is stored as none. No duplicate check.
    Customer create(const QString &name, const std::optional<QString> &phone);

private:
    CustomerDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
    std::function<void()> m_bumpData;
};
