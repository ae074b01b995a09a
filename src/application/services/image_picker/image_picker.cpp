/*
 * Shrinks a picked image that exceeds the caller's limits and supplies a default picker.
 * fitPickedImage checks the reported size first, so a file within the limits comes back without
 * being decoded or re-encoded. The default picker does not call it and answers each pick with a
 * future that has already failed.
 */
#include "application/services/image_picker/image_picker.h"

#include "foundation/utils/app_exception.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPromise>
#include <QTemporaryFile>

#include <limits>

namespace {

class UnavailableImagePicker final : public ImagePicker
{
public:
    QFuture<std::optional<QString>> pickImage(ImageSource, const ImagePickOptions &) override
    {
        QPromise<std::optional<QString>> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(
            AppException(QStringLiteral("Pemilih gambar tidak tersedia."))));
        promise.finish();
        return promise.future();
    }
};

} // namespace

QString fitPickedImage(const QString &path, const ImagePickOptions &options)
{
    // A missing limit becomes the largest int, so only the other side restricts the image:
    // 4000x3000 with a width limit of 1000 and no height limit becomes 1000x750.
    const int maxWidth = options.maxWidth.value_or(std::numeric_limits<int>::max());
    const int maxHeight = options.maxHeight.value_or(std::numeric_limits<int>::max());
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return path;
    // The reader reports the stored size; a quarter turn swaps the sides shown.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // The limits are inclusive, and the asked quality is not applied to an image that fits.
    if (size.width() <= maxWidth && size.height() <= maxHeight)
        return path;
    const QImage image = reader.read();
    if (image.isNull())
        return path;
    const QImage fitted =
        image.scaled(QSize(maxWidth, maxHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // Auto-removal is off because the path outlives this object; deleting the copy falls to
    // whoever receives it.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("brindo-pick-XXXXXX.jpg")));
    file.setAutoRemove(false);
    QImageWriter writer(&file, "jpg");
    writer.setQuality(options.imageQuality);
    if (!file.open() || !writer.write(fitted)) {
        file.remove();
        throw AppException(QStringLiteral("Gambar tidak dapat disiapkan: ") + writer.errorString());
    }
    return file.fileName();
}

const Provider<std::shared_ptr<ImagePicker>>
    imagePickerProvider(QStringLiteral("imagePickerProvider"),
                        [](ProviderRef &) -> std::shared_ptr<ImagePicker> {
                            return std::make_shared<UnavailableImagePicker>();
                        });
