/*
 * Supplies charts with a shared entrance animation, label font, grid and label row. The geometry
 * comes from BdChartGeometry; this code measures the texts and turns the placed labels into
 * rectangles. Both labelBoxes and paintLabels go through placedBoxes, so the boxes reported match
 * those painted.
 */
#include "ui/core/widgets/bd_chart_frame.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_chart_geometry.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace BdChartFrame {

QVariantAnimation *entrance(QWidget *chart, int durationMs)
{
    // The chart is the parent and so owns the animation; callers must not delete it.
    auto *animation = new QVariantAnimation(chart);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, chart,
                     [chart] { chart->update(); });
    return animation;
}

void startOnce(QVariantAnimation *entrance)
{
    // A finished animation is Stopped too, but its current time then stands at its duration, so
    // the time check keeps a later show from replaying it.
    if (entrance->state() == QAbstractAnimation::Stopped && entrance->currentTime() == 0)
        entrance->start();
}

QFont labelFont()
{
    QFont font(QString::fromLatin1(AppTypography::fontFamily));
    font.setPixelSize(int(labelPixelSize));
    return font;
}

double labelHeight()
{
    return labelPixelSize;
}

std::optional<double> plotHeightFor(int count, double width, double height)
{
    if (count == 0 || width <= 0 || height <= 0)
        return std::nullopt;
    // With 10-px labels and a gap of 6, a height of 100 leaves a plot of 84, while 16 or less
    // leaves 0 and gives none.
    const double plot = BdChartGeometry::plotHeight(height, labelHeight());
    return plot > 0 ? std::optional<double>(plot) : std::nullopt;
}

void paintGrid(QPainter &painter, double width, double plotHeight)
{
    painter.save();
    // Without antialiasing the 1-px lines stay crisp instead of spreading over two pixel rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(withOpacity(AppTheme::current().colors.outline, 0.5), 1));
    for (const double share : {0.0, 0.5, 1.0}) {
        const double y = plotHeight - share * plotHeight;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
    painter.restore();
}

namespace {

// The index travels with the rectangle because thinning drops labels, so a position in the list of
// boxes is not a position in `labels`.
struct Box
{
    int index;
    QRectF rect;
};

QList<Box> placedBoxes(const QList<QString> &labels, const QList<double> &centres,
                       double chartWidth, double plotHeight, double spacing)
{
    // Must be the font paintLabels draws with, or the widths would not fit the drawn texts.
    const QFontMetricsF metrics(labelFont());
    QList<double> widths;
    widths.reserve(labels.size());
    for (const QString &label : labels)
        widths.append(metrics.horizontalAdvance(label));
    QList<Box> boxes;
    for (const BdChartGeometry::PlacedLabel &placed :
         BdChartGeometry::placeLabels(widths, centres, chartWidth, spacing)) {
        boxes.append({placed.index, QRectF(placed.left, plotHeight + BdChartGeometry::labelGap,
                                           placed.width, labelHeight())});
    }
    return boxes;
}

} // namespace

QList<QRectF> labelBoxes(const QList<QString> &labels, const QList<double> &centres,
                         double chartWidth, double plotHeight, double spacing)
{
    QList<QRectF> rects;
    for (const Box &box : placedBoxes(labels, centres, chartWidth, plotHeight, spacing))
        rects.append(box.rect);
    return rects;
}

void paintLabels(QPainter &painter, const QList<QString> &labels, const QList<double> &centres,
                 double chartWidth, double plotHeight, double spacing)
{
    painter.save();
    painter.setFont(labelFont());
    painter.setPen(toColor(AppTheme::current().colors.onSurfaceVariant));
    // TextDontClip lets glyphs reach past the box, which is only labelPixelSize high.
    for (const Box &box : placedBoxes(labels, centres, chartWidth, plotHeight, spacing))
        painter.drawText(box.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         labels[box.index]);
    painter.restore();
}

} // namespace BdChartFrame
