/*
 * Supplies the image picker through the container: it opens a file dialog limited to image
 * patterns and passes the chosen path to the caller's callback.
 */
#include "ui/account/image_picker.h"

#include <QFileDialog>
#include <QStandardPaths>

const Provider<ImageFilePicker>
    imageFilePickerProvider(QStringLiteral("imageFilePickerProvider"), [](ProviderRef &) {
        return ImageFilePicker([](QWidget *context, std::function<void(QString)> picked) {
            auto *dialog =
                new QFileDialog(context, QStringLiteral("Pilih Logo"),
                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            // open() returns at once, so the dialog lives on the heap and deletes itself when
            // closed; a local one would vanish immediately.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                             [picked](const QString &path) {
                                 if (!path.isEmpty())
                                     picked(path);
                             });
            dialog->open();
        });
    });
