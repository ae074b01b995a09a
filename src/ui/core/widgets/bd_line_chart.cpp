/*
 * Paints a smoothed trend line over a gradient area, with dots, axis labels and a tooltip for the
 * tapped point. The setters for points, colours and format only store their value and ask for a
 * repaint; paintEvent works out all geometry afresh from the points, the widget's size and the
 * entrance animation. The tap handler and labelBoxes derive theirs from the same point count and
 * width, so a change to the horizontal layout has to reach all three. Painting happens in plot
 * coordinates, whose origin lies overflowTop below the widget's top edge.
 */
#include "ui/core/widgets/bd_line_chart.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_chart_frame.h"
#include "ui/core/widgets/bd_chart_geometry.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double lineWidth = 2.5;
constexpr double selectedDot = 5;

QList<double> valuesOf(const QList<BdLinePoint> &points)
{
    QList<double> values;
    values.reserve(points.size());
    for (const BdLinePoint &p : points)
        values.append(p.value);
    return values;
}

void paintDot(QPainter &painter, QPointF at, double radius, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at, radius, radius);
    painter.setBrush(toColor(AppTheme::current().colors.surface));
    painter.drawEllipse(at, radius / 2, radius / 2);
}

} // namespace

// Mixes the two fields that the defaulted operator== compares; equal points must hash equally, so
// a field left out of the comparison has to stay out of the hash too.
size_t qHash(const BdLinePoint &point, size_t seed)
{
    return qHashMulti(seed, point.label, point.value);
}

BdLineChart::BdLineChart(QWidget *parent)
    : QWidget(parent)
    , m_entrance(BdChartFrame::entrance(this, entranceMs))
{
    setChartHeight(defaultHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void BdLineChart::setPoints(const QList<BdLinePoint> &points)
{
    // Selection and entrance are left as they are, so the selected index may lie past the end of
    // the new list; paintEvent checks for that.
    if (points == m_points)
        return;
    m_points = points;
    update();
}

void BdLineChart::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BdLineChart::setFillColor(const QColor &color)
{
    m_fillColor = color;
    update();
}

void BdLineChart::setChartHeight(int height)
{
    // The default 160 gives a widget 166 px tall; the drawing code subtracts overflowTop again to
    // get the chart's own height.
    setFixedHeight(height + overflowTop);
}

void BdLineChart::setFormatValue(FormatValue format)
{
    m_format = std::move(format);
    update();
}

// paintEvent hands this value to valueY for each point, so line, area, dots and tooltip move
// together.
double BdLineChart::progress() const
{
    return m_entrance->currentValue().toDouble();
}

void BdLineChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BdChartFrame::startOnce(m_entrance);
}

void BdLineChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_points.isEmpty())
        return;
    const int index =
        BdChartGeometry::tapIndex(event->position().x(), int(m_points.size()), width());
    // With point 2 selected, a tap nearest to 2 clears the selection and one nearest to 3 moves it
    // there.
    m_selected = m_selected == index ? std::nullopt : std::optional<int>(index);
    update();
}

QList<QRectF> BdLineChart::labelBoxes() const
{
    const int n = int(m_points.size());
    const std::optional<double> plot =
        BdChartFrame::plotHeightFor(n, width(), height() - overflowTop);
    if (!plot)
        return {};
    QList<QString> labels;
    QList<double> centres;
    for (int j = 0; j < n; ++j) {
        labels.append(m_points[j].label);
        centres.append(BdChartGeometry::linePointX(j, n, width()));
    }
    QList<QRectF> boxes = BdChartFrame::labelBoxes(labels, centres, width(), *plot,
                                                   BdChartGeometry::lineLabelSpacing);
    // The boxes arrive in plot coordinates; this shift matches the painter's translate in
    // paintEvent and turns them into widget coordinates.
    for (QRectF &box : boxes)
        box.translate(0, overflowTop);
    return boxes;
}

void BdLineChart::paintEvent(QPaintEvent *)
{
    using namespace BdChartGeometry;
    const double w = width();
    const int n = int(m_points.size());
    const std::optional<double> plot = BdChartFrame::plotHeightFor(n, w, height() - overflowTop);
    if (!plot)
        return;
    const double plotH = *plot;
    const AppTheme &theme = AppTheme::current();
    const QColor color = m_color.value_or(toColor(theme.colors.primary));
    const QColor fill = m_fillColor.value_or(toColor(theme.colors.tertiary));
    const double max = scaleMax(valuesOf(m_points));
    const double t = progress();

    // Computed once and shared by the curve, the dots, the label centres and the selection, which
    // keeps them aligned.
    QList<QPointF> at;
    at.reserve(n);
    for (int j = 0; j < n; ++j)
        at.append({linePointX(j, n, w), valueY(m_points[j].value, max, plotH, t)});

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, overflowTop);
    BdChartFrame::paintGrid(painter, w, plotH);

    const QList<CubicSegment> segments = smoothSegments(at, plotH);
    if (!segments.isEmpty()) {
        QPainterPath line(at.first());
        for (const CubicSegment &s : segments)
            line.cubicTo(s.control1, s.control2, s.end);
        // Starts on the baseline under the first point, rises to it, follows the curve and drops
        // back to the baseline. connectPath continues the current outline, where addPath would
        // begin a separate one and leave the area unclosed along the curve.
        QPainterPath area(QPointF(at.first().x(), plotH));
        area.lineTo(at.first());
        area.connectPath(line);
        area.lineTo(at.last().x(), plotH);
        area.closeSubpath();
        // Spans the whole plot rather than the curve's own height: where the curve runs at half
        // height, the fill under it starts at about 0.2 alpha, not 0.4.
        QLinearGradient gradient(0, 0, 0, plotH);
        QColor top = fill;
        top.setAlphaF(0.4f);
        QColor bottom = fill;
        bottom.setAlphaF(0.0f);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillPath(area, gradient);
        QPen pen(color, lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(line, pen);
    }

    const double radius = dotRadius(n);
    for (const QPointF &p : at)
        paintDot(painter, p, radius, color);

    QList<QString> labels;
    QList<double> centres;
    for (int j = 0; j < n; ++j) {
        labels.append(m_points[j].label);
        centres.append(at[j].x());
    }
    BdChartFrame::paintLabels(painter, labels, centres, w, plotH, lineLabelSpacing);

    // With point 4 selected and only three points left, nothing is marked; the index is kept, so
    // the mark returns once a fifth point exists.
    if (!m_selected || *m_selected >= n)
        return;
    const QPointF point = at[*m_selected];
    QColor guide = color;
    guide.setAlphaF(0.35f);
    painter.setPen(QPen(guide, 1));
    painter.drawLine(QPointF(point.x(), 0), QPointF(point.x(), plotH));
    paintDot(painter, point, selectedDot, color);

    QFont font(QString::fromLatin1(AppTypography::fontFamily));
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    const double value = m_points[*m_selected].value;
    const QString text = m_format ? m_format(value) : QString::number(value);
    const QFontMetricsF metrics(font);
    // Needs the width of the formatted text, so the font and the text have to be settled first.
    const QRectF box =
        tooltipRect(point, QSizeF(metrics.horizontalAdvance(text), metrics.height()), w);
    painter.setPen(QPen(toColor(theme.colors.primary), 1));
    painter.setBrush(toColor(theme.colors.surface));
    // Half a pixel inwards on each side puts the centre of the 1 px border on pixel centres, so it
    // stays crisp when the box lies on whole pixels.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radius, AppTheme::radius);
    painter.setFont(font);
    painter.setPen(toColor(theme.colors.onSurface));
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
}
