#pragma once

#include "data/local/tables/customer_supplier_tables.h"

#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// The customer writes the pages start, run off the GUI thread. A failure reaches the page as an
// AppException with the text it shows: the refusal's own text, else the write's fallback. The
// lists and counts learn of a write from the customers table, so no page refreshes them.
namespace CustomerActions {

// A trimmed name and none for a blank phone; any failure says "Gagal menyimpan pelanggan".
[[nodiscard]] QFuture<Customer> create(ProviderContainer &container, QString name,
                                       std::optional<QString> phone);
// Fallback "Gagal menyimpan perubahan"; a cashier is refused with "Akses hanya lihat.".
[[nodiscard]] QFuture<void> update(ProviderContainer &container, QString id, QString name,
                                   std::optional<QString> phone);
// Fallback "Gagal menghapus pelanggan".
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, QString id);

} // namespace CustomerActions
