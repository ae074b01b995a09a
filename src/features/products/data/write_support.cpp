#include "features/products/data/write_support.h"

#include "core/utils/app_exception.h"
#include "data/sync/sync_recorder.h"

#include <exception>

namespace WriteSupport {

QString localId(const SyncRecorder *recorder, const QString &collection, const QString &id)
{
    if (!recorder)
        return id;
    return recorder->localIdFor(collection, id).value_or(id);
}

void refuseCashier(StaffRole role)
{
    if (role == StaffRole::Kasir)
        throw AppException(QStringLiteral("Akses hanya lihat."));
}

Json nullable(const std::optional<QString> &text)
{
    return text ? Json(*text) : Json(nullptr);
}

void bumpQuietly(const std::function<void()> &bump)
{
    if (!bump)
        return;
    try {
        bump();
    } catch (const std::exception &) {
        // The write has landed; a list that misses the signal is refreshed by the next one.
    }
}

} // namespace WriteSupport
