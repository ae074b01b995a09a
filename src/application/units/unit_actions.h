#pragma once

#include <QFuture>
#include <QString>

class ProviderContainer;

// The unit writes of the units page, run off the GUI thread. A failure reaches the page as an
// AppException with the text it shows. The units list learns of a write from its table.
namespace UnitActions {

// Fails with "Nama satuan sudah ada atau gagal disimpan".
[[nodiscard]] QFuture<void> create(ProviderContainer &container, QString name, QString symbol);
[[nodiscard]] QFuture<void> update(ProviderContainer &container, QString id, QString name,
                                   QString symbol);
// A unit still in use fails with "Satuan masih dipakai oleh produk" ("Pcs adalah satuan fallback
// dan tidak dapat dihapus" for the fallback unit); any other failure with
// "Gagal menghapus satuan".
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, QString id);

} // namespace UnitActions
