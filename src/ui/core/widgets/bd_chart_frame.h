#pragma once

#include <QFont>
#include <QtContainerFwd>

#include <optional>

class QColor;
class QPainter;
class QRectF;
class QString;
class QVariantAnimation;
class QWidget;

// What the line and bar charts share: the entrance animation, the label font, the grid and the
// placed labels.
namespace BdChartFrame {

inline constexpr double labelPixelSize = 10;

// Runs 0 to 1 once with an ease-out cubic curve, repainting `chart` on every step.
[[nodiscard]] QVariantAnimation *entrance(QWidget *chart, int durationMs);
// Starts the entrance the first time the chart shows.
void startOnce(QVariantAnimation *entrance);

[[nodiscard]] QFont labelFont();
// One line of label text at line height 1.0.
[[nodiscard]] double labelHeight();

// The height of the plot above the label row of a chart of `count` items drawn width x height;
// none when there is nothing to draw.
[[nodiscard]] std::optional<double> plotHeightFor(int count, double width, double height);

// Grid lines at 0, 50 and 100 % of the plot height, across the whole width.
void paintGrid(QPainter &painter, double width, double plotHeight);
// Where the labels stand in a chart: every step-th one and the last, so that they stand at least
// `spacing` apart, each centred under its x and kept inside the chart, their top at the label
// row; none drawn over another. The boxes are as wide as their texts.
[[nodiscard]] QList<QRectF> labelBoxes(const QList<QString> &labels, const QList<double> &centres,
                                       double chartWidth, double plotHeight, double spacing);
// Draws the labels in the boxes of labelBoxes.
void paintLabels(QPainter &painter, const QList<QString> &labels, const QList<double> &centres,
                 double chartWidth, double plotHeight, double spacing);

} // namespace BdChartFrame
