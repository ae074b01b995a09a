/*
 * Draws a row of segments and turns a left press and release on the same one into a callback.
 * Painting, hit testing and segmentRect() take their boxes from segmentRects(), which works them
 * out anew from the labels and the current size, so what is drawn and what can be tapped agree. A
 * tap only reports a value: the filled segment moves when setValue() is called, which also starts
 * the cross-fade that paintEvent() reads.
 */
#include "ui/core/widgets/bd_segmented.h"

#include "ui/core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double segmentInset = 2;
constexpr int labelPadding = 16;
constexpr int fadeMs = 150;

// Widths that fill the room: narrow segments grow first, so that with enough room every segment
// gets an equal share; with too little, all shrink in proportion.
QList<double> fit(const QList<double> &natural, double room)
{
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    QList<double> widths = natural;
    // Leaving here also keeps the divisions by `total` and `n` below from dividing by zero.
    if (natural.isEmpty() || total <= 0)
        return widths;
    if (room <= total) {
        // Widths of 60, 100 and 140 total 300; a room of 240 scales each by 0.8, to 48, 80 and
        // 112.
        for (double &w : widths)
            w *= room / total;
        return widths;
    }
    QList<double> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    const int n = int(sorted.size());
    double level = room / n;
    // Looks for the width shared by the `raised` narrowest segments while the wider ones keep
    // their own. With 40, 60 and 200 in a room of 340, raising all three gives 113.3, less than
    // 200, so it is rejected; raising two gives (340 - 200) / 2 = 70, between 60 and 200, so the
    // result is 70, 70 and 200.
    for (int raised = n; raised >= 1; --raised) {
        double rest = 0;
        for (int i = raised; i < n; ++i)
            rest += sorted.at(i);
        const double candidate = (room - rest) / raised;
        const bool fitsBelow = raised == n || candidate <= sorted.at(raised);
        if (candidate >= sorted.at(raised - 1) && fitsBelow) {
            level = candidate;
            break;
        }
    }
    for (double &w : widths)
        w = std::max(w, level);
    return widths;
}

} // namespace

BdSegmented::BdSegmented(QWidget *parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setFixedHeight(AppTheme::segmentedHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BdSegmented::setSegments(QList<BdSegment> segments)
{
    m_segments = std::move(segments);
    // Both marks are indices into the old list and would point at unrelated segments in the new
    // one.
    m_previous = -1;
    m_pressed = -1;
    updateGeometry();
    update();
}

void BdSegmented::setValue(const QVariant &value)
{
    // Indices are compared rather than values: two different values that match no segment look the
    // same, so no fade is due.
    const int before = chosenIndex();
    m_value = value;
    const int after = chosenIndex();
    // Only a change the user can see fades; a first value just shows.
    if (before != after && isVisible()) {
        m_previous = before;
        // start() does nothing on a running animation, so it is stopped first to begin again from
        // 0.
        m_fade->stop();
        m_fade->start();
    }
    update();
}

void BdSegmented::setOnChanged(Handler onChanged)
{
    m_onChanged = std::move(onChanged);
}

int BdSegmented::chosenIndex() const
{
    // Without this check, an invalid value would match a segment that holds an invalid QVariant
    // itself. Below, the first of several equal values wins.
    if (!m_value.isValid())
        return -1;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i).value == m_value)
            return i;
    }
    return -1;
}

QRect BdSegmented::segmentRect(int index) const
{
    const QList<QRectF> rects = segmentRects();
    // An index out of range gives a null rectangle; otherwise the fractional edges are rounded to
    // whole pixels.
    return index >= 0 && index < rects.size() ? rects.at(index).toRect() : QRect();
}

QSize BdSegmented::sizeHint() const
{
    const QList<double> natural = naturalWidths();
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    // Rounded up, so the segments don't fall a fraction short of their labels.
    return {int(std::ceil(total + 2 * segmentInset)), AppTheme::segmentedHeight};
}

QSize BdSegmented::minimumSizeHint() const
{
    // Counts the padding alone, so the track may become narrower than its labels, which are then
    // elided: three segments give 3 * 2 * 16 = 96.
    return {int(m_segments.size()) * 2 * labelPadding, AppTheme::segmentedHeight};
}

QList<double> BdSegmented::naturalWidths() const
{
    QFont font = AppTheme::current().text.labelLarge.font();
    // Measured in the heavier weight of the chosen segment, so a change of choice doesn't move the
    // boxes.
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    QList<double> widths;
    for (const BdSegment &segment : m_segments)
        widths.append(metrics.horizontalAdvance(segment.label) + 2 * labelPadding);
    return widths;
}

QList<QRectF> BdSegmented::segmentRects() const
{
    const QRectF inner =
        QRectF(rect()).adjusted(segmentInset, segmentInset, -segmentInset, -segmentInset);
    QList<QRectF> rects;
    double x = inner.left();
    for (const double width : fit(naturalWidths(), inner.width())) {
        rects.append(QRectF(x, inner.top(), width, inner.height()));
        x += width;
    }
    return rects;
}

int BdSegmented::segmentAt(QPoint point) const
{
    const QList<QRectF> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i) {
        // QRectF counts its edges as inside, so a point on a shared edge goes to the left segment.
        if (rects.at(i).contains(point))
            return i;
    }
    return -1;
}

void BdSegmented::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    const AppColorScheme &colors = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(theme.kit.disabledOpacity);
    // A stroke straddles its path; half a pixel inward keeps a one-pixel outline within the
    // widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(toColor(colors.outline), AppTheme::outlineWidth));
    painter.setBrush(toColor(colors.surface));
    painter.drawRoundedRect(track, AppTheme::radius, AppTheme::radius);

    const int chosen = chosenIndex();
    // Outside a fade the progress is 1, so m_previous may keep its old index: its share is then 0.
    const double progress =
        m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toDouble() : 1.0;
    const QList<QRectF> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i) {
        // At progress 0.3 the chosen segment is filled to 0.3 and the previous one to 0.7.
        double fill = 0;
        if (i == chosen)
            fill += progress;
        if (i == m_previous)
            fill += 1.0 - progress;
        const QRectF box = rects.at(i);
        if (fill > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(colors.onSurface, fill));
            painter.drawRoundedRect(box, AppTheme::radius - 1, AppTheme::radius - 1);
        }
        QFont font = theme.text.labelLarge.font();
        font.setWeight(i == chosen ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(toColor(blend(colors.onSurface, colors.surface, fill)));
        // Only half of the measured padding is held back, so a squeezed segment gives up 16 px of
        // padding before its label is elided.
        const QRectF textBox = box.adjusted(labelPadding / 2.0, 0, -labelPadding / 2.0, 0);
        const QString shown = painter.fontMetrics().elidedText(
            m_segments.at(i).label, Qt::ElideRight, int(textBox.width()));
        painter.drawText(textBox, Qt::AlignCenter, shown);
    }
}

void BdSegmented::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? segmentAt(event->position().toPoint()) : -1;
}

void BdSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position().toPoint());
    // Sliding to another segment before letting go cancels the tap, as does a press outside the
    // segments.
    const bool tapped = event->button() == Qt::LeftButton && index >= 0 && index == m_pressed;
    m_pressed = -1;
    if (tapped && m_onChanged)
        m_onChanged(m_segments.at(index).value);
}
