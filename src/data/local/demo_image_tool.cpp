// Build step: draws the pictures of the demo products ("<product id>.jpg") into the folder given
// as the only argument. Each is a small tile in its category's colour with a pictogram and the
// product's initials.

#include "data/local/demo_catalogue.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Side of the square picture in pixels. The pictograms and the caption strip use fixed coordinates
// meant for 160, so changing this alone does not scale them.
constexpr int kSize = 160;
constexpr int kQuality = 82;

// Hues of the three categories: warm for staples, blue for drinks, icy cyan for frozen food.
constexpr int kCategoryHue[] = {30, 210, 185};

QString initials(const char *name)
{
    // Skipping empty parts guarantees that each word has a first character, which front() below
    // relies on.
    const QStringList words = QString::fromUtf8(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (const QString &word : words) {
        // Two letters at most: "Gulaku Gula Pasir 1Kg" gives "GG" and "Fanta 1L" gives "F1".
        if (out.size() == 2)
            break;
        out += word.front().toUpper();
    }
    return out;
}

void drawSack(QPainter &p)
{
    // Body and neck are both symmetrical about x = 80, the middle of the tile, and take their pen
    // and brush from the caller.
    QPainterPath body;
    body.moveTo(52, 58);
    body.quadTo(40, 100, 48, 118);
    body.lineTo(112, 118);
    body.quadTo(120, 100, 108, 58);
    body.closeSubpath();
    p.drawPath(body);
    QPainterPath neck;
    neck.moveTo(58, 58);
    neck.lineTo(66, 40);
    neck.lineTo(94, 40);
    neck.lineTo(102, 58);
    neck.closeSubpath();
    p.drawPath(neck);
}

void drawBottle(QPainter &p)
{
    p.drawRoundedRect(QRectF(70, 26, 20, 12), 3, 3);   // cap
    p.drawRect(QRectF(73, 38, 14, 14));                // neck
    p.drawRoundedRect(QRectF(58, 52, 44, 68), 12, 12); // body
}

void drawSnowflake(QPainter &p)
{
    const QPointF centre(80, 74);
    // Six arms, 60 degrees apart. Arm 0 runs from (80, 74) to (120, 74) and forks at (104, 74)
    // into two twigs of length 12, turned 45 degrees to either side.
    for (int arm = 0; arm < 6; ++arm) {
        const double angle = arm * std::numbers::pi / 3.0;
        const QPointF tip = centre + QPointF(std::cos(angle), std::sin(angle)) * 40;
        p.drawLine(centre, tip);
        const QPointF mid = centre + QPointF(std::cos(angle), std::sin(angle)) * 24;
        for (double side : {-1.0, 1.0}) {
            const double branch = angle + side * std::numbers::pi / 4.0;
            p.drawLine(mid, mid + QPointF(std::cos(branch), std::sin(branch)) * 12);
        }
    }
}

// The index is the product's place in the whole catalogue. With six products to a category, index
// % 6 gives each its own hue step: product 7 is a drink and gets 210 + 1 * 7 = 217.
QImage drawProduct(const DemoCatalogue::Product &product, int index)
{
    // A new QImage holds uninitialised pixels, so the gradient has to cover the whole tile before
    // anything else is drawn.
    QImage image(kSize, kSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Neighbouring products of a category differ a little in hue.
    const int hue = (kCategoryHue[product.category] + (index % 6) * 7) % 360;
    QLinearGradient background(0, 0, 0, kSize);
    background.setColorAt(0, QColor::fromHsv(hue, 110, 245));
    background.setColorAt(1, QColor::fromHsv(hue, 190, 185));
    p.fillRect(image.rect(), background);

    p.setPen(QPen(QColor(255, 255, 255, 230), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255, 70));
    switch (product.category) {
    case 0:
        drawSack(p);
        break;
    case 1:
        drawBottle(p);
        break;
    default:
        p.setBrush(Qt::NoBrush);
        drawSnowflake(p);
        break;
    }

    // The strip starts at y = 126, below the lowest pictogram, which ends at 120.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(QRectF(0, 126, kSize, kSize - 126));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 126, kSize, kSize - 126), Qt::AlignCenter, initials(product.name));
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brindo_demo_images <output folder>\n");
        return 2;
    }
    // Text needs a GUI application; no display is needed to paint into an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A count of 1 keeps the folder argument away from Qt. QGuiApplication holds a reference to
    // this variable, so it must live as long as the application object.
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int index = 0;
    for (const DemoCatalogue::Product &product : DemoCatalogue::products) {
        const QString target =
            folder + QLatin1Char('/') + QString::fromLatin1(product.id) + QStringLiteral(".jpg");
        // The picture is written under a temporary name, so a failed save never leaves a
        // half-written file under the final one. The format is named in the save call because
        // ".part" does not reveal it.
        const QString partial = target + QStringLiteral(".part");
        if (!drawProduct(product, index++).save(partial, "JPG", kQuality)) {
            std::fprintf(stderr, "brindo_demo_images: cannot write %s\n", qPrintable(partial));
            return 1;
        }
        // QFile::rename does not overwrite, so a picture from an earlier run has to go first. A
        // missing file makes this call fail without consequence.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            std::fprintf(stderr, "brindo_demo_images: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
