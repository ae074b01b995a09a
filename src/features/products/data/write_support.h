#pragma once

#include "core/models/staff_role.h"
#include "core/utils/json.h"

#include <QString>

#include <functional>
#include <optional>

class SyncRecorder;

// What the catalogue repositories share around their writes.
namespace WriteSupport {

// The local id behind an id that may come from a cloud list; the id itself without a recorder
// or a mapping.
[[nodiscard]] QString localId(const SyncRecorder *recorder, const QString &collection,
                              const QString &id);
// The catalogue is read-only to a cashier: throws AppException "Akses hanya lihat.".
void refuseCashier(StaffRole role);
// Text or JSON null.
[[nodiscard]] Json nullable(const std::optional<QString> &text);
// Moves the change signal after a write that has landed; its failure is not the write's.
void bumpQuietly(const std::function<void()> &bump);

} // namespace WriteSupport
