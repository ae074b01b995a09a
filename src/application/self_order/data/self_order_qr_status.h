#pragma once

#include "foundation/utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The QR state of one table as the cloud keeps it: only a hint of the active token.
struct SelfOrderTableQrStatus
{
    bool enabled = false;
    std::optional<QString> tokenHint{};
    std::optional<QDateTime> rotatedAt{}; // in the device's zone

    // "self_order_enabled" counts as on when true, 1 or "1".
    [[nodiscard]] static SelfOrderTableQrStatus fromJson(const Json &record);
    bool operator==(const SelfOrderTableQrStatus &) const = default;
};

// A token just issued: the state plus the table's order URL, shown once.
struct IssuedSelfOrderQr : SelfOrderTableQrStatus
{
    QString url{};

    // Throws SelfOrderQrException when the reply carries no URL.
    [[nodiscard]] static IssuedSelfOrderQr fromJson(const Json &reply);
    bool operator==(const IssuedSelfOrderQr &) const = default;
};
