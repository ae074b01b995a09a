/*
 * Checks how a picked picture is fitted to size limits: fitPickedImage gives back either the path
 * it was given or the path of a new, smaller JPEG. Real files in a temporary directory are used,
 * and the results are read back from disk.
 */
#include "application/services/image_picker/image_picker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file format follows from the suffix of the name, so the sources here are PNG.
QString picture(const QTemporaryDir &dir, const char *name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = QDir(dir.path()).filePath(QString::fromUtf8(name));
    image.save(path);
    return path;
}

} // namespace

TEST(ImagePickerTest, OnlyAPictureLargerThanTheLimitIsScaledIntoANewJpeg)
{
    QTemporaryDir dir;
    // The tighter limit decides and the proportions stay. For 400 x 200 within 100 x 100 the width
    // needs a factor of 1/4, giving 100 x 50. For 200 x 400 within 1600 x 100 the height does,
    // giving 50 x 100.
    const struct
    {
        const char *name;
        QSize size;
        ImagePickOptions options;
        QSize fitted; // empty: handed on unchanged
    } cases[] = {
        {"wide.png", {400, 200}, {80, 100, 100}, {100, 50}},
        {"tall.png", {200, 400}, {80, 1600, 100}, {50, 100}},
        {"within.png", {100, 50}, {80, 100, 100}, {}},
        {"no-limit.png", {4000, 3000}, {80, std::nullopt, std::nullopt}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = picture(dir, c.name, c.size);
        const QString out = fitPickedImage(source, c.options);
        if (c.fitted.isEmpty()) {
            EXPECT_EQ(out, source);
            continue;
        }
        EXPECT_NE(out, source);
        QImageReader reader(out);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), c.fitted);
        // The user's own picture must survive the scaling.
        EXPECT_TRUE(QFile::exists(source));
        QFile::remove(out);
    }
}

TEST(ImagePickerTest, AFileThatIsNoPictureIsHandedOnAsItIs)
{
    QTemporaryDir dir;
    // The suffix claims a JPEG, but the content is plain text, so the result depends on what can
    // be decoded.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("notes.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_EQ(fitPickedImage(path, {80, 10, 10}), path);
}
