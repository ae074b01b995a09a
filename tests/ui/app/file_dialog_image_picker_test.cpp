/*
 * Drives a file dialog from the test while a pick is still pending. Each pick hands back a future
 * before the dialog is answered; the test then finds the open dialog, accepts or rejects it, and
 * waits for the future to finish. An accepted file comes back as the path of a fitted image, a
 * rejected dialog as an empty optional.
 */
#include "ui/app/file_dialog_image_picker.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Null when the wait runs out or the active modal widget is not a file dialog, so callers check
// before use.
QFileDialog *openDialog()
{
    QFileDialog *dialog = nullptr;
    (void)waitUntil([&] {
        dialog = QApplication::activeModalWidget()
                     ? qobject_cast<QFileDialog *>(QApplication::activeModalWidget())
                     : nullptr;
        return dialog != nullptr;
    });
    return dialog;
}

} // namespace

TEST(FileDialogImagePickerTest, BothSourcesPickAFileThatIsFittedOrNothingWhenCancelled)
{
    QTemporaryDir dir;
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(image.save(path));
    FileDialogImagePicker picker;

    for (const ImageSource source : {ImageSource::Camera, ImageSource::Gallery}) {
        QFuture<std::optional<QString>> picked = picker.pickImage(source, {80, 200, 200});
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // The file dialog's own accept, through its public base.
        static_cast<QDialog *>(dialog)->accept();
        ASSERT_TRUE(waitUntil([&] { return picked.isFinished(); }));
        const std::optional<QString> answer = picked.result();
        ASSERT_TRUE(answer.has_value());
        // The 800x400 image has to fit 200x200, so both sides shrink to a quarter and the
        // proportions stay.
        EXPECT_EQ(QImageReader(*answer).size(), QSize(200, 100));
        QFile::remove(*answer);
    }

    QFuture<std::optional<QString>> cancelled = picker.pickImage(ImageSource::Gallery, {});
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return cancelled.isFinished(); }));
    EXPECT_FALSE(cancelled.result().has_value());
}
