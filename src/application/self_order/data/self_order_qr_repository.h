#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json_fwd.h"
#include "application/self_order/data/self_order_qr_status.h"
#include "application/self_order/data/self_order_service_client.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class CloudReadApi;

// A QR read or action that failed; the text is for the user.
class SelfOrderQrException final : public AppException
{
public:
    explicit SelfOrderQrException(const QString &message);
    [[nodiscard]] QString message() const { return userText(); }
};

// A table's QR state from the cloud and the token actions of the self-order service. Every
// failure is a SelfOrderQrException. Blocking.
class SelfOrderQrRepository final
{
public:
    SelfOrderQrRepository(std::shared_ptr<CloudReadApi> api, SelfOrderServiceClient service);

    [[nodiscard]] SelfOrderTableQrStatus status(const QString &tableId) const;
    [[nodiscard]] IssuedSelfOrderQr issue(const QString &tableId) const;
    [[nodiscard]] IssuedSelfOrderQr rotate(const QString &tableId) const;
    void disable(const QString &tableId) const;

private:
    [[nodiscard]] Json triggerRaw(const QString &tableId, const QString &action) const;

    std::shared_ptr<CloudReadApi> m_api;
    SelfOrderServiceClient m_service;
};
