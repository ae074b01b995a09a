#pragma once

#include "data/local/tables/customer_supplier_tables.h"
#include "application/suppliers/data/supplier_repository.h"

#include <QFuture>
#include <QString>

class ProviderContainer;

// The supplier writes the pages start, run off the GUI thread. Any failure reaches the page as
// an AppException with the write's own text. The supplier lists learn of a write from the suppliers
// table, so no page refreshes them.
namespace SupplierActions {

// Both with fallback "Gagal menyimpan supplier".
[[nodiscard]] QFuture<Supplier> create(ProviderContainer &container, QString name,
                                       SupplierContact contact);
[[nodiscard]] QFuture<void> update(ProviderContainer &container, QString id, QString name,
                                   SupplierContact contact);
// Fallback "Gagal menghapus supplier".
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, QString id);

} // namespace SupplierActions
