// Draws the brand images into a folder at build time: logo.png, logo_wordmark.png and
// logo_wordmark_dark.png. Usage: brindo_brand_images <folder>

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr QRgb brand = 0xFF1DC0B6;
constexpr QRgb accent = 0xFFF1C015;
constexpr QRgb inkLight = 0xFF14181B;
constexpr QRgb inkDark = 0xFFEAEEF1;

// A teal tile with a white shopping bag whose handle is the accent yellow.
void paintMark(QPainter &painter, const QRectF &box)
{
    // All measures are fractions of the box width, so the mark scales with the box, which is
    // expected to be square: at() uses the same factor for both axes.
    const double s = box.width();
    const auto at = [&box, s](double x, double y) {
        return QPointF(box.left() + s * x, box.top() + s * y);
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(brand));
    painter.drawRoundedRect(box, s * 0.22, s * 0.22);
    QPen handle(QColor::fromRgba(accent), s * 0.06, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(handle);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise, so
    // this is the upper half of the ellipse. Its centre lies at y = (0.22 + 0.5) / 2 = 0.36, the
    // bag's top edge, so the handle ends exactly on the bag.
    painter.drawArc(QRectF(at(0.38, 0.22), at(0.62, 0.5)), 0, 180 * 16);
    QPainterPath bag(at(0.27, 0.36));
    bag.lineTo(at(0.73, 0.36));
    bag.lineTo(at(0.79, 0.80));
    bag.lineTo(at(0.21, 0.80));
    bag.closeSubpath();
    // The white outline rounds the corners and widens the bag by half the pen. It is drawn after
    // the handle and so covers the handle's ends.
    painter.setPen(QPen(Qt::white, s * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(bag);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(int(s * 0.3));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(brand));
    painter.drawText(QRectF(at(0.21, 0.38), at(0.79, 0.80)), Qt::AlignCenter, QStringLiteral("B"));
}

bool writeLogo(const QString &path)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A margin of 8 on each side: 8 + 240 + 8 = 256.
    paintMark(painter, QRectF(8, 8, 240, 240));
    painter.end();
    return image.save(path);
}

bool writeWordmark(const QString &path, QRgb ink)
{
    constexpr int height = 128;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(80);
    font.setWeight(QFont::Bold);
    const QString name = QStringLiteral("Brindo");
    const double textWidth = QFontMetricsF(font).horizontalAdvance(name);
    // The square mark, a gap of 24, the text and 8 spare pixels at the end: a text 300.6 wide
    // gives 460.6, cut to 460.
    const int width = int(height + 24 + textWidth + 8);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintMark(painter, QRectF(4, 4, height - 8, height - 8));
    // paintMark() leaves its own font and pen on the painter, so both are set again here.
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(ink));
    painter.drawText(QRectF(height + 24, 0, textWidth + 8, height), Qt::AlignVCenter, name);
    painter.end();
    return image.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need the application object, so it comes before any drawing. It also takes Qt's own
    // options out of argv, which is why argc is checked after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brindo_brand_images <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Stops at the first image that cannot be saved. The exit code is 1 then, 2 when the folder
    // argument is absent and 0 when all three are written.
    const bool ok = writeLogo(folder + QStringLiteral("/logo.png"))
                    && writeWordmark(folder + QStringLiteral("/logo_wordmark.png"), inkLight)
                    && writeWordmark(folder + QStringLiteral("/logo_wordmark_dark.png"), inkDark);
    return ok ? 0 : 1;
}
