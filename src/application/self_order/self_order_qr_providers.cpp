/*
 * Provides the repository for table QR codes and the QR status of each table, and turns text into
 * a grid of dark and light modules with libqrencode. The status follows the tables' signal, which
 * the QR writes in SelfOrderActions move, so it is read again after a code is issued, replaced or
 * disabled.
 */
#include "application/self_order/self_order_qr_providers.h"

#include "data/local/cloud_collections.h"
#include "application/core/cloud/cloud_read_providers.h"
#include "application/core/providers/future_reads.h"
#include "application/core/providers/table_watch.h"
#include "application/self_order/self_order_providers.h"

#include <qrencode.h>

const Provider<std::shared_ptr<SelfOrderQrRepository>> selfOrderQrRepositoryProvider(
    QStringLiteral("selfOrderQrRepositoryProvider"),
    [](ProviderRef &ref) -> std::shared_ptr<SelfOrderQrRepository> {
        const std::shared_ptr<CloudReadApi> reader = ref.watch(cloudReadApiProvider);
        if (!reader)
            return nullptr;
        return std::make_shared<SelfOrderQrRepository>(reader, selfOrderServiceFor(ref));
    });

const ProviderFamily<std::shared_ptr<FutureNotifier<SelfOrderTableQrStatus>>, QString>
    selfOrderTableQrStatusProvider(
        QStringLiteral("selfOrderTableQrStatusProvider"),
        [](ProviderRef &ref, const QString &tableId) {
            // The cloud row of the table: its writes move the collection's signal.
            followsCollections(ref, {QString(Collection::DiningTables)});
            const std::shared_ptr<SelfOrderQrRepository> repository =
                ref.watch(selfOrderQrRepositoryProvider);
            if (!repository) {
                // The missing repository is shown as a failure, so it cannot be mistaken for a
                // table without a code.
                return std::make_shared<FutureNotifier<SelfOrderTableQrStatus>>(
                    AsyncValue<SelfOrderTableQrStatus>::failure(std::make_exception_ptr(
                        SelfOrderQrException(QStringLiteral("Cloud tidak tersedia.")))));
            }
            return readOnWorker<SelfOrderTableQrStatus>(
                ref, [repository, tableId] { return repository->status(tableId); });
        },
        true);

QrModules selfOrderQrModules(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, and level L spends the least
    // room on error correction. Empty text yields null, and so an empty grid.
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
    if (!code)
        return {};
    QrModules modules;
    modules.width = code->width;
    modules.dark.reserve(size_t(code->width) * size_t(code->width));
    // Modules lie row by row: at width 21, row 2 and column 3 is index 45. Only the lowest bit of
    // each byte tells dark from light.
    for (int i = 0; i < code->width * code->width; ++i)
        modules.dark.push_back((code->data[i] & 1) != 0);
    // The symbol belongs to the library's allocator and is released only after its modules are
    // copied.
    QRcode_free(code);
    return modules;
}
