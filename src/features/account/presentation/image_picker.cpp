/*
 * Picks an image file with a non-blocking dialog and turns a picked file into bytes ready to
 * store. The two halves don't call each other: the picker only hands a path to its callback, and
 * readPickedImage takes a path, so the caller joins them and may decode on another thread.
 */
#include "features/account/presentation/image_picker.h"

#include "core/utils/app_exception.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

const Provider<ImageFilePicker>
    imageFilePickerProvider(QStringLiteral("imageFilePickerProvider"), [](ProviderRef &) {
        return ImageFilePicker([](QWidget *context, std::function<void(QString)> picked) {
            auto *dialog =
                new QFileDialog(context, QStringLiteral("Pilih Logo"),
                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            // The dialog is opened without waiting, so it has to delete itself once closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                             [picked](const QString &path) {
                                 if (!path.isEmpty())
                                     picked(path);
                             });
            dialog->open();
        });
    });

QByteArray readPickedImage(const QString &path, int maxWidth, int quality)
{
    QImageReader reader(path);
    // Turns the pixels upright from the file's orientation data, so the width compared below is
    // the one the user sees.
    reader.setAutoTransform(true);
    // Asked before read(), since it describes the image still to be read.
    QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        throw AppException(QStringLiteral("Gagal memproses gambar"));
    // With maxWidth 500, a 2000x1000 image becomes 500x250, while a 400 wide one keeps its size.
    const QImage scaled =
        image.width() > maxWidth ? image.scaledToWidth(maxWidth, Qt::SmoothTransformation) : image;
    // Qt reads some formats it can't write, such as GIF. Those become PNG when there is an alpha
    // channel, which JPEG would lose, and JPEG otherwise.
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = scaled.hasAlphaChannel() ? QByteArrayLiteral("png") : QByteArrayLiteral("jpg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, format.constData(), quality))
        throw AppException(QStringLiteral("Gagal memproses gambar"));
    return bytes;
}
