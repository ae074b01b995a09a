#pragma once

#include "foundation/models/staff_role.h"
#include "data/local/daos/customer_dao.h"
#include "data/local/tables/customer_supplier_tables.h"
#include "application/customers/data/customer_phone.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SyncRecorder;

// The tenant's customers: local reads and every write with its sync entry. Ids handed in may be
// cloud ids. Writes run step by step without a shared transaction; the store's and the outbox's
// errors reach the caller. Blocking.
class CustomerRepository final
{
public:
    // recorder: none in lite. role: who writes.
    CustomerRepository(CustomerDao &dao, std::shared_ptr<SyncRecorder> recorder, StaffRole role);

    // Open to every role; the caller passes a trimmed name and none for a blank phone.
    Customer create(const QString &name, const std::optional<QString> &phone);
    // Refused to a cashier with AppException "Akses hanya lihat." before anything is written.
    void update(const QString &id, const QString &name, const std::optional<QString> &phone);
    void remove(const QString &id);

    // Deleted or not.
    [[nodiscard]] std::optional<Customer> getById(const QString &id) const;
    // Not deleted, by name.
    [[nodiscard]] QList<Customer> getAll() const;
    // Name or phone LIKE the text, in storage order.
    [[nodiscard]] QList<Customer> search(const QString &text) const;
    // One page of 50 by name; an empty text matches all.
    [[nodiscard]] QList<Customer> list(int offset, const QString &text) const;
    [[nodiscard]] CustomerSummary summary(const QString &text) const;

private:
    CustomerDao &m_dao;
    std::shared_ptr<SyncRecorder> m_recorder;
    StaffRole m_role;
};
