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
    const double plot = BdChartGeometry::plotHeight(height, labelHeight());
    return plot > 0 ? std::optional<double>(plot) : std::nullopt;
}

void paintGrid(QPainter &painter, double width, double plotHeight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(withOpacity(AppTheme::current().colors.outline, 0.5), 1));
    for (const double share : {0.0, 0.5, 1.0}) {
        const double y = plotHeight - share * plotHeight;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
    painter.restore();
}

void paintLabel(QPainter &painter, const QString &text, double centreX, double chartWidth,
                double plotHeight)
{
    const QFont font = labelFont();
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    const double left = BdChartGeometry::labelLeft(centreX, width, chartWidth);
    const AppColorScheme &colors = AppTheme::current().colors;
    painter.save();
    painter.setFont(font);
    painter.setPen(toColor(colors.onSurfaceVariant));
    const QRectF box(left, plotHeight + BdChartGeometry::labelGap, width, labelHeight());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.restore();
}

void paintLabels(QPainter &painter, const QList<QString> &labels, const QList<double> &centres,
                 double chartWidth, double plotHeight, double spacing)
{
    const int count = int(labels.size());
    const int step = BdChartGeometry::labelStep(count, chartWidth, spacing);
    for (int i = 0; i < count; ++i) {
        if (BdChartGeometry::isLabelled(i, count, step))
            paintLabel(painter, labels[i], centres[i], chartWidth, plotHeight);
    }
}

} // namespace BdChartFrame
