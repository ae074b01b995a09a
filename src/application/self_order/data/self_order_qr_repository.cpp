/*
 * Reads a table's QR state from the cloud and sends token actions to the self-order service.
 * Issue, rotate and disable share triggerRaw and differ in the action word; the first two then
 * parse the reply into a state with a URL. Errors from either source are turned into
 * SelfOrderQrException, so callers handle one type with a text ready to show.
 */
#include "application/self_order/data/self_order_qr_repository.h"

#include "foundation/utils/json.h"
#include "data/cloud_read/cloud_read_api.h"
#include "data/local/cloud_collections.h"
#include "data/remote/json_text.h"

#include <utility>

namespace {

const SelfOrderServiceTexts kTokenTexts{
    QStringLiteral("Respons server QR tidak valid."),
    QStringLiteral("Penerbitan QR ditolak server."),
    QStringLiteral("Tidak dapat menghubungi penerbit QR. Periksa koneksi lalu coba lagi."),
};

const Json &fieldOf(const Json &record, const char *key)
{
    // Static, because the function returns a reference that must stay valid after the call. A
    // missing key reads as JSON null.
    static const Json none;
    if (!record.is_object())
        return none;
    const auto it = record.find(key);
    return it == record.end() ? none : *it;
}

} // namespace

SelfOrderTableQrStatus SelfOrderTableQrStatus::fromJson(const Json &record)
{
    SelfOrderTableQrStatus status;
    // JSON values of different types never compare equal, so boolean, number and text each need
    // their own test. A missing field matches none of them and reads as off.
    const Json &enabled = fieldOf(record, "self_order_enabled");
    status.enabled = enabled == Json(true) || (enabled.is_number() && enabled == Json(1))
                     || enabled == Json("1");
    status.tokenHint = jsonTextOf(record, "self_order_token_hint");
    if (const std::optional<QString> at = jsonTextOf(record, "self_order_token_rotated_at")) {
        const QDateTime parsed = QDateTime::fromString(*at, Qt::ISODateWithMs);
        // A time that cannot be parsed leaves rotatedAt empty instead of failing the whole state.
        if (parsed.isValid())
            status.rotatedAt = parsed.toLocalTime();
    }
    return status;
}

IssuedSelfOrderQr IssuedSelfOrderQr::fromJson(const Json &reply)
{
    IssuedSelfOrderQr issued;
    // Assigns only the inherited state part; the URL is filled in next.
    static_cast<SelfOrderTableQrStatus &>(issued) = SelfOrderTableQrStatus::fromJson(reply);
    issued.url = jsonTextOf(reply, "url").value_or(QString()).trimmed();
    if (issued.url.isEmpty())
        throw SelfOrderQrException(
            QStringLiteral("Server tidak mengembalikan URL QR. Coba terbitkan ulang."));
    return issued;
}

SelfOrderQrException::SelfOrderQrException(const QString &message)
    : AppException(message)
{}

SelfOrderQrRepository::SelfOrderQrRepository(std::shared_ptr<CloudReadApi> api,
                                             SelfOrderServiceClient service)
    : m_api(std::move(api))
    , m_service(std::move(service))
{}

SelfOrderTableQrStatus SelfOrderQrRepository::status(const QString &tableId) const
{
    QList<Json> rows;
    try {
        rows = m_api->list(
            QString(Collection::DiningTables),
            QStringLiteral(
                "id,self_order_enabled,self_order_token_hint,self_order_token_rotated_at"),
            Json{{"id", {{"_eq", tableId}}}}, {}, 1);
    } catch (const SelfOrderQrException &) {
        // Must stand before the AppException handler, which would otherwise catch this derived
        // type and wrap it again.
        throw;
    } catch (const AppException &error) {
        throw SelfOrderQrException(error.userText());
    }
    if (rows.isEmpty())
        throw SelfOrderQrException(QStringLiteral("Meja tidak ditemukan di cloud."));
    return SelfOrderTableQrStatus::fromJson(rows.first());
}

IssuedSelfOrderQr SelfOrderQrRepository::issue(const QString &tableId) const
{
    return IssuedSelfOrderQr::fromJson(triggerRaw(tableId, QStringLiteral("issue")));
}

IssuedSelfOrderQr SelfOrderQrRepository::rotate(const QString &tableId) const
{
    return IssuedSelfOrderQr::fromJson(triggerRaw(tableId, QStringLiteral("rotate")));
}

void SelfOrderQrRepository::disable(const QString &tableId) const
{
    (void)triggerRaw(tableId, QStringLiteral("disable"));
}

// An AppException keeps its own text, while another standard exception gets the general text for
// an unreachable service.
Json SelfOrderQrRepository::triggerRaw(const QString &tableId, const QString &action) const
{
    try {
        return m_service.post(QStringLiteral("/api/internal/table-token"),
                              Json{{"table_id", tableId}, {"action", action}}, kTokenTexts);
    } catch (const AppException &error) {
        throw SelfOrderQrException(error.userText());
    } catch (const std::exception &) {
        throw SelfOrderQrException(kTokenTexts.unreachable);
    }
}
