#pragma once

#include "foundation/utils/app_exception.h"
#include "data/remote/asset_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QStringList>

// Serves cloud files by address from memory; an unknown address fails as a download would.
class FakeAssetCache final : public AssetCache
{
public:
    QString baseUrl() const override { return QStringLiteral("https://cloud.test"); }

    QByteArray fetch(const QString &url) override
    {
        QMutexLocker lock(&m_mutex);
        m_fetched.append(url);
        if (!files.contains(url))
            throw AppException(QStringLiteral("HTTP 403"));
        return files.value(url);
    }

    // A one-colour PNG stored under the file id.
    void putPicture(const QString &fileId, QColor color, QSize size = QSize(64, 64))
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        putImage(fileId, image);
    }

    // A picture four times as wide as it is high: red, green and blue stripes of a quarter, a
    // half and a quarter of its width. A tile that covers its box shows only the green middle.
    void putWidePicture(const QString &fileId)
    {
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(QColor(0, 255, 0));
        QPainter painter(&image);
        painter.fillRect(0, 0, 100, 100, QColor(255, 0, 0));
        painter.fillRect(300, 0, 100, 100, QColor(0, 0, 255));
        painter.end();
        putImage(fileId, image);
    }

    // The image as a PNG file under the file id.
    void putImage(const QString &fileId, const QImage &image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QMutexLocker lock(&m_mutex);
        files.insert(baseUrl() + QStringLiteral("/assets/") + fileId, bytes);
    }

    QStringList fetched()
    {
        QMutexLocker lock(&m_mutex);
        return m_fetched;
    }

    QHash<QString, QByteArray> files;

private:
    QMutex m_mutex;
    QStringList m_fetched;
};

// How many pixels of the widget, as drawn now, have exactly this colour.
inline int pixelsOf(QWidget *widget, QColor color)
{
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) == color.rgb())
                ++count;
        }
    }
    return count;
}
