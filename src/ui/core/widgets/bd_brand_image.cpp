/*
 * Loads images through the pixmap cache and paints them scaled into a box. An asset that fails to
 * load gives a null image, for which nothing is painted.
 */
#include "ui/core/widgets/bd_brand_image.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRect>
#include <QString>

namespace BdBrandImage {

QImage load(const QString &asset)
{
    // Qt's pixmap cache keeps the decoded file between paints.
    QPixmap pixmap;
    if (!QPixmapCache::find(asset, &pixmap)) {
        pixmap = QPixmap(asset);
        QPixmapCache::insert(asset, pixmap);
    }
    return pixmap.toImage();
}

void paintFitted(QPainter &painter, const QRect &box, const QString &asset)
{
    const QImage image = load(asset);
    if (image.isNull() || box.isEmpty())
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    // Scaled in device pixels and drawn in logical ones to stay sharp: at a ratio of 2, a square
    // image in a 100 by 50 box becomes 100 by 100 pixels, drawn 50 by 50.
    const QImage fitted =
        image.scaled(box.size() * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QRectF target(QPointF(0, 0), QSizeF(fitted.size()) / dpr);
    target.moveCenter(QRectF(box).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, fitted);
}

} // namespace BdBrandImage
