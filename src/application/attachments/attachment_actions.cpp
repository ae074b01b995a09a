#include "application/attachments/attachment_actions.h"

#include "application/core/providers/provider_container.h"
#include "foundation/utils/run_async.h"
#include "application/attachments/attachment_providers.h"

#include <QImageReader>

#include <memory>
#include <utility>

namespace AttachmentActions {

QFuture<AttachmentSettings> settings(ProviderContainer &container)
{
    const auto repository = container.read(attachmentRepositoryProvider);
    return runAsync([repository] { return repository->settings(); });
}

QFuture<void> setLimit(ProviderContainer &container, bool count, int value)
{
    const auto repository = container.read(attachmentRepositoryProvider);
    return runAsync([repository, count, value] {
        if (count)
            repository->setMaxCount(value);
        else
            repository->setMaxDimension(value);
    });
}

QFuture<AddAttachmentResult> addPhoto(ProviderContainer &container, QString orderId,
                                      QString pickedPath)
{
    const auto repository = container.read(attachmentRepositoryProvider);
    return runAsync([repository, orderId = std::move(orderId), pickedPath = std::move(pickedPath)] {
        return repository->addPhoto(orderId, pickedPath);
    });
}

QFuture<void> remove(ProviderContainer &container, QString attachmentId)
{
    const auto repository = container.read(attachmentRepositoryProvider);
    return runAsync([repository, id = std::move(attachmentId)] { repository->remove(id); });
}

void sweepOnce(ProviderContainer &container)
{
    const std::shared_ptr<AttachmentSweepFlag> flag = container.read(attachmentSweepFlagProvider);
    if (flag->swept)
        return;
    const auto repository = container.read(attachmentRepositoryProvider);
    // The run's flag outlives the strip: a sweep that ends after it closed still counts.
    whenFinished(runAsync([repository] { return repository->sweepOrphanFiles(); }), &container,
                 [flag](const QFuture<int> &done) {
                     try {
                         (void)resultOf(done);
                         flag->swept = true;
                     } catch (const std::exception &) {
                         // Stray files wait for the next strip.
                     }
                 });
}

QFuture<QImage> readImage(QString path, int squareSide)
{
    return runAsync([path = std::move(path), squareSide] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull() || squareSide <= 0)
            return image;
        const QImage filled = image.scaled(squareSide, squareSide, Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation);
        return filled.copy((filled.width() - squareSide) / 2, (filled.height() - squareSide) / 2,
                           squareSide, squareSide);
    });
}

} // namespace AttachmentActions
