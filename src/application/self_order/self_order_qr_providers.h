#pragma once

#include "application/core/providers/future_notifier.h"
#include "application/core/providers/provider_container.h"
#include "application/self_order/data/self_order_qr_repository.h"

#include <QString>

#include <memory>
#include <vector>

// The table QR actions: none without the cloud reader.
extern const Provider<std::shared_ptr<SelfOrderQrRepository>> selfOrderQrRepositoryProvider;
// One table's QR state from the cloud, by table id; fails with "Cloud tidak tersedia." without
// a repository. Released when nothing watches it.
extern const ProviderFamily<std::shared_ptr<FutureNotifier<SelfOrderTableQrStatus>>, QString>
    selfOrderTableQrStatusProvider;

// The modules of a QR code, row by row; true is dark.
struct QrModules
{
    int width = 0;
    std::vector<bool> dark{};
};

// The QR code of a text: automatic version, low error correction, 8-bit mode. Empty when the
// text cannot be encoded.
[[nodiscard]] QrModules selfOrderQrModules(const QString &text);
