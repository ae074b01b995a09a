/*
 * Turns an image string into a picture and paints it, or paints a tile made from the name when
 * there is no picture. Changes to the image, size or fill mode go through reload(), which clears
 * the picture, decodes inline bytes at once or starts a fetch on the pool. paintEvent then looks
 * only at whether m_picture is null, so every failure ends in the fallback tile. A request counter
 * ties the asynchronous results to the latest reload().
 */
#include "ui/core/widgets/bd_product_image.h"

#include "application/core/cloud/asset_cache_providers.h"
#include "application/core/providers/provider_container.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/image_decode_cache.h"
#include "data/remote/asset_cache.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QThreadPool>

#include <cmath>
#include <stdexcept>

namespace BdProductImageRules {

// "Acme tools ltd" gives "AT" and "milk" gives "MI"; words after the second are ignored.
QString initials(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // Whole code points: a character outside the basic plane stays whole.
    const auto firstPoints = [](const QString &part, int count) {
        const QList<uint> points = part.toUcs4().mid(0, count);
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()),
                                 points.size());
    };
    if (parts.size() == 1)
        return firstPoints(parts[0], 2).toUpper();
    return (firstPoints(parts[0], 1) + firstPoints(parts[1], 1)).toUpper();
}

// A polynomial hash kept below 2^31, so 31 * h fits easily in 64 bits. For "AB" it goes 65, then
// 31 * 65 + 66 = 2081, and 2081 % 10 picks index 1. An empty name gives 0.
int colorIndex(const QString &name)
{
    quint64 h = 0;
    for (const QChar c : name)
        h = (31 * h + c.unicode()) % (quint64(1) << 31);
    return int(h % initialsColors.size());
}

bool isFileId(const QString &image)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(image).hasMatch();
}

// At a pixel ratio of 1.5 a 48 tile decodes 72 pixels wide. In fill mode the size is ignored and
// 240 gives 360.
int decodeWidth(double devicePixelRatio, int size, bool fill)
{
    return int(std::lround(devicePixelRatio * (fill ? BdProductImage::fillDecodeSize : size)));
}

QImage decodeAt(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // The size is known before decoding, so the reader can scale while it reads. When the size is
    // unknown, the picture is read at its own size.
    if (full.isValid() && full.width() > 0 && width > 0) {
        const double height = double(full.height()) * width / full.width();
        // An 800 x 600 picture at width 96 becomes 96 x 72. The minimum of 1 keeps a very flat
        // picture from rounding to a height of zero.
        reader.setScaledSize(QSize(width, std::max(1, int(std::lround(height)))));
    }
    return reader.read();
}

} // namespace BdProductImageRules

BdProductImage::BdProductImage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_assets(container.read(directusAssetCacheProvider))
    , m_fetchPool(container.read(assetFetchPoolProvider))
    , m_decodes(container.read(imageDecodeCacheProvider))
{
    setSize(defaultSize);
}

void BdProductImage::setImage(const QString &image)
{
    if (image == m_image)
        return;
    m_image = image;
    reload();
}

void BdProductImage::setName(const QString &name)
{
    m_name = name;
    update();
}

void BdProductImage::setSize(int size)
{
    m_size = size;
    // In fill mode the size is only remembered, and setFill(false) applies it later.
    if (!m_fill)
        setFixedSize(size, size);
    reload();
}

void BdProductImage::setFill(bool fill)
{
    m_fill = fill;
    if (fill) {
        // Lifts the fixed size set earlier, which would otherwise keep the widget from growing.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        setFixedSize(m_size, m_size);
    }
    reload();
}

QSize BdProductImage::sizeHint() const
{
    return m_fill ? QSize(fillDecodeSize, fillDecodeSize) : QSize(m_size, m_size);
}

void BdProductImage::reload()
{
    using namespace BdProductImageRules;
    // Counted up on every path, also for an empty image or inline bytes, so a fetch still running
    // for the previous image can no longer replace the new state.
    const quint64 request = ++m_request;
    if (m_image.isEmpty()) {
        m_picture = {};
        update();
        return;
    }
    const int width = decodeWidth(devicePixelRatioF(), m_size, m_fill);
    if (!isFileId(m_image)) {
        const std::optional<QByteArray> bytes = m_decodes->decode(m_image);
        m_picture = bytes ? decodeAt(*bytes, width) : QImage();
        update();
        return;
    }
    // The fallback shows while the file loads.
    m_picture = {};
    update();
    if (!m_assets)
        return;
    const QString url = m_assets->baseUrl() + QStringLiteral("/assets/") + m_image;
    // Captures copies and the shared cache rather than the widget, so the work on the pool does
    // not depend on the widget's lifetime.
    const auto load = [assets = m_assets, url, width] {
        const QImage image = decodeAt(assets->fetch(url), width);
        // Unreadable bytes become a failed future, handled in the same catch as a failed fetch.
        if (image.isNull())
            throw std::runtime_error("not a picture");
        return image;
    };
    whenFinished(runAsync(load, m_fetchPool.get()), this,
                 [this, request](const QFuture<QImage> &done) {
                     // A newer reload() has taken over: its state stays, and no signal is sent for
                     // this request.
                     if (request != m_request)
                         return;
                     try {
                         m_picture = resultOf(done);
                     } catch (...) {
                         m_picture = {}; // offline with nothing cached, or a bad answer
                     }
                     update();
                     // Sent after m_picture is set, so a listener can ask showsPicture() for the
                     // outcome. Empty images and inline bytes do not send it.
                     Q_EMIT fileLoadFinished();
                 });
}

void BdProductImage::paintFallback(QPainter &painter, const QRectF &box, const QString &name,
                                   bool fill, int size)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    const double radius = fill ? 0 : AppTheme::radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QString initials = BdProductImageRules::initials(name);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (initials.isEmpty()) {
        painter.fillPath(shape, toColor(colors.surfaceContainerHighest));
        // Half of the tile, so 24 for a size of 48; in fill mode a fixed 40 whatever the box.
        const double side = fill ? 40 : size / 2.0;
        QRectF icon(0, 0, side, side);
        icon.moveCenter(box.center());
        BdGlyphs::inventoryBox(painter, icon, toColor(colors.onSurfaceVariant));
        painter.restore();
        return;
    }
    const QRgb color =
        BdProductImageRules::initialsColors[size_t(BdProductImageRules::colorIndex(name))];
    painter.fillPath(shape, toColor(color));
    // In fill mode the shorter side of the box sets the scale, so the initials suit a wide or a
    // tall space alike.
    const double side = fill ? std::min(box.width(), box.height()) : size;
    QFont font(QString::fromLatin1(AppTypography::fontFamily));
    // A 48 tile gives 0.42 * 48 = 20.16, so 20 pixels. The minimum of 1 is needed because Qt
    // rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(std::lround((fill ? 0.4 : 0.42) * side))));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // Shrunk to fit inside the inset when the initials are too wide.
    const QRectF inner = box.adjusted(0.12 * side, 0.12 * side, -0.12 * side, -0.12 * side);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(initials);
    // Scaled by the ratio of room to text: 20 pixels with 45 of text in 36.48 of room gives 16.2,
    // cut down to 16.
    if (textWidth > inner.width() && inner.width() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * inner.width() / textWidth)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, initials);
    painter.restore();
}

void BdProductImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(rect());
    if (m_picture.isNull()) {
        paintFallback(painter, box, m_name, m_fill, m_size);
        return;
    }
    paintPicture(painter, box, m_picture, m_fill ? 0 : AppTheme::radius);
}

void BdProductImage::paintPicture(QPainter &painter, const QRectF &box, const QImage &picture,
                                  double radius)
{
    // Also keeps the divisions below from meeting a zero width or height.
    if (picture.isNull() || box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        // Intersecting keeps a clip the caller has already set on the painter.
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    const QSizeF source = picture.size();
    // The larger ratio makes the picture cover the box. A 400 x 200 picture in a 100 x 100 box has
    // ratios 0.25 and 0.5; with 0.5 the visible part is 200 x 200, cut from x = 100, y = 0.
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF cut(
        QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2),
        shown);
    painter.drawImage(box, picture, cut);
    painter.restore();
}
