/*
 * Asks for an image in a non-blocking file dialog and answers through a future. A chosen path goes
 * to a worker that fits the image, and the worker's result or exception completes the promise;
 * closing the dialog without a choice completes it with no path. The promise is shared by the
 * handlers, since it must outlive both this call and the dialog.
 */
#include "ui/app/file_dialog_image_picker.h"

#include "foundation/utils/run_async.h"

#include <QApplication>
#include <QFileDialog>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

QFuture<std::optional<QString>> FileDialogImagePicker::pickImage(ImageSource,
                                                                 const ImagePickOptions &options)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> answer = promise->future();

    auto *dialog =
        new QFileDialog(QApplication::activeWindow(), QStringLiteral("Pilih Gambar"),
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Gambar (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.heic)"),
                            QStringLiteral("Semua berkas (*)")});
    // Set once a file is chosen, so that the finished handler leaves the promise to the worker
    // instead of completing it a second time.
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [promise, chosen, options](const QString &path) {
                         *chosen = true;
                         // The context is the application, not the dialog: the dialog deletes
                         // itself on closing, possibly before the worker is done, and the answer
                         // would be lost with it.
                         whenFinished(
                             runAsync([path, options] { return fitPickedImage(path, options); }),
                             qApp, [promise](const QFuture<QString> &done) {
                                 try {
                                     promise->addResult(std::optional<QString>(resultOf(done)));
                                 } catch (...) {
                                     promise->setException(std::current_exception());
                                 }
                                 promise->finish();
                             });
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [promise, chosen](int) {
        if (*chosen)
            return;
        // Cancelling is a normal result holding an empty optional, not an exception or a cancelled
        // future.
        promise->addResult(std::optional<QString>());
        promise->finish();
    });
    dialog->open();
    return answer;
}
