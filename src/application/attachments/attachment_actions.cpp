/*
 * Carries out the attachment screens' work through the repository on worker threads and reports by
 * future. Most calls are a single job; adding a picked photo is a chain in which each step starts
 * from the end of the one before and one shared promise gives the outcome. The sweep keeps its
 * state in a flag shared through a provider, not here.
 */
#include "application/attachments/attachment_actions.h"

#include "application/core/providers/future_reads.h"
#include "application/core/providers/provider_container.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "application/attachments/attachment_providers.h"

#include <QImageReader>
#include <QPromise>

#include <memory>
#include <optional>
#include <utility>

namespace AttachmentActions {

QFuture<AttachmentSettings> settings(ProviderContainer &container)
{
    const auto repository = container.read(attachmentRepositoryProvider);
    // The job holds its own reference, so the repository lives until the read ends.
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

// Reads the limits, opens the picker, maps the order id to a local one, then stores the photo.
// Every branch must end in exactly one call of answer or fail, or the caller's future would stay
// open or be finished twice.
QFuture<PickedPhoto> addPicked(ProviderContainer &container, QString orderId, ImageSource source,
                               int quality)
{
    auto promise = std::make_shared<QPromise<PickedPhoto>>();
    promise->start();
    // Call this only inside a catch block: it takes the exception being handled at that moment.
    const auto fail = [promise] {
        promise->setException(std::current_exception());
        promise->finish();
    };
    const auto answer = [promise](PickedPhoto photo) {
        promise->addResult(photo);
        promise->finish();
    };
    ProviderContainer *owner = &container;
    // Each step answers as soon as it ends: the strip leaves its busy state no later than it
    // shows the stored photo.
    whenFinished(settings(container), owner, [=](const QFuture<AttachmentSettings> &read) {
        QFuture<std::optional<QString>> picking;
        int maxCount = 0;
        try {
            const AttachmentSettings limits = resultOf(read);
            maxCount = limits.maxCount;
            // The limit bounds the longest side, so it is given for both dimensions and holds for
            // portrait and landscape alike.
            picking = owner->read(imagePickerProvider)
                          ->pickImage(source, {quality, limits.maxDimension, limits.maxDimension});
        } catch (...) {
            return fail();
        }
        whenFinished(picking, owner, [=](const QFuture<std::optional<QString>> &picked) {
            std::optional<QString> path;
            std::shared_ptr<FutureNotifier<QString>> local;
            try {
                path = resultOf(picked);
                // Picking nothing is an answer, not an error; no id is mapped and nothing is
                // stored.
                if (!path)
                    return answer({PickedPhoto::Outcome::NotPicked, maxCount});
                // The read may be released by the container at once: the answer keeps it alive.
                local = owner->read(localOrderIdProvider(orderId));
            } catch (...) {
                return fail();
            }
            // The lambda never uses keep, and [=] captures only what is used, so local has to be
            // captured by name to stay alive until the mapping settles.
            whenFinished(
                settledValue(local), owner, [=, keep = local](const QFuture<QString> &mapped) {
                    QFuture<AddAttachmentResult> adding;
                    try {
                        // A failed mapping is rethrown by resultOf before addPhoto starts. The
                        // path is set here, as its absence was answered above.
                        adding = addPhoto(*owner, resultOf(mapped), *path);
                    } catch (...) {
                        return fail();
                    }
                    whenFinished(adding, owner, [=](const QFuture<AddAttachmentResult> &added) {
                        try {
                            const AddAttachmentResult result = resultOf(added);
                            if (result == AddAttachmentResult::added)
                                return answer({PickedPhoto::Outcome::Added, maxCount});
                            if (result == AddAttachmentResult::limitReached)
                                return answer({PickedPhoto::Outcome::LimitReached, maxCount});
                            // Any other result becomes an exception, so that the catch below has a
                            // current one to give to fail.
                            throw AppException(QStringLiteral("Gagal menyimpan lampiran"));
                        } catch (...) {
                            return fail();
                        }
                    });
                });
        });
    });
    return promise->future();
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
    // Read before the job starts, so the worker never touches the container.
    const auto repository = container.read(attachmentRepositoryProvider);
    // The run's flag outlives the strip: a sweep that ends after it closed still counts.
    whenFinished(runAsync([repository] { return repository->sweepOrphanFiles(); }), &container,
                 [flag](const QFuture<int> &done) {
                     // The count is dropped; resultOf is called to rethrow a failure, which leaves
                     // the flag unset for the next call.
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
        // An unreadable file gives its null image back, and a side of 0, the default, gives the
        // whole picture.
        if (image.isNull() || squareSide <= 0)
            return image;
        // Expanding makes the shorter side equal the square and lets the longer one overhang:
        // 400x300 with a side of 100 becomes 133x100.
        const QImage filled = image.scaled(squareSide, squareSide, Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation);
        // Cuts the overhang evenly: 133 wide for 100 starts at x = 16, y = 0.
        return filled.copy((filled.width() - squareSide) / 2, (filled.height() - squareSide) / 2,
                           squareSide, squareSide);
    });
}

} // namespace AttachmentActions
