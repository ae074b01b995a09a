#pragma once

#include "application/attachments/data/attachment_repository.h"
#include "application/services/image_picker/image_picker.h"

#include <QFuture>
#include <QImage>
#include <QString>

class ProviderContainer;

// The attachment screens' writes and file reads, off the GUI thread. The photo lists and the
// usage follow order_attachments, the limits setting_general: nothing is refreshed by hand.
namespace AttachmentActions {

// The limits a new photo is taken and counted under.
[[nodiscard]] QFuture<AttachmentSettings> settings(ProviderContainer &container);
// Stores the limit: the photos per order when count, else the longest side in pixels.
[[nodiscard]] QFuture<void> setLimit(ProviderContainer &container, bool count, int value);
// Copies the picked image in as a photo of the order (a local order id).
[[nodiscard]] QFuture<AddAttachmentResult> addPhoto(ProviderContainer &container, QString orderId,
                                                    QString pickedPath);
// How adding a picked photo ended: added, nothing picked, or refused at the order's limit.
struct PickedPhoto
{
    enum class Outcome { Added, NotPicked, LimitReached };
    Outcome outcome = Outcome::Added;
    // The limit the photo was counted under.
    int maxCount = 0;

    bool operator==(const PickedPhoto &) const = default;
};
// Lets the user pick an image from source, fitted to the limits at the given JPEG quality, and
// adds it to the order (an id of a list, local or cloud). Fails with the failing step's error, or
// "Gagal menyimpan lampiran" when the photo could not be stored.
[[nodiscard]] QFuture<PickedPhoto> addPicked(ProviderContainer &container, QString orderId,
                                             ImageSource source, int quality);
[[nodiscard]] QFuture<void> remove(ProviderContainer &container, QString attachmentId);
// Once a run: deletes the files of the attachment folder no row names. A failed sweep is tried
// again by the next call.
void sweepOnce(ProviderContainer &container);

// The image of a file, turned as it was taken; a null image when it cannot be read. With a
// side, the middle square of that many pixels, filled.
[[nodiscard]] QFuture<QImage> readImage(QString path, int squareSide = 0);

} // namespace AttachmentActions
