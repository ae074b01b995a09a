#pragma once

#include "data/local/tables/dining_job_tables.h"
#include "application/dining_tables/dining_table_form.h"
#include "application/common/data/write_support.h"

#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// The table screens' writes, run off the GUI thread. The lists follow the dining_tables table,
// so none of them refreshes anything by hand.
namespace DiningTableActions {

// Stores a new table of the branch, or the edited one, from the checked form. Fails with the
// name taken ("Nama meja \"…\" sudah digunakan"), the form's refusal, or "Gagal menyimpan meja".
[[nodiscard]] QFuture<WriteResult> save(ProviderContainer &container, QString branch,
                                        std::optional<QString> editedId, DiningTableFormCheck check,
                                        std::optional<QString> area);
// Fails with "Meja masih memiliki pesanan aktif. …" while the table holds an open order, else
// with "Gagal menghapus meja".
[[nodiscard]] QFuture<WriteResult> remove(ProviderContainer &container, DiningTable table);
// The id under which the table (possibly read from the cloud) is stored here.
[[nodiscard]] QFuture<QString> ensureLocalId(ProviderContainer &container, DiningTable table);

} // namespace DiningTableActions
