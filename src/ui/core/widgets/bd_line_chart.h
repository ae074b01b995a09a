#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

struct BdLinePoint
{
    QString label;
    double value = 0;
    bool operator==(const BdLinePoint &) const = default;
};
[[nodiscard]] size_t qHash(const BdLinePoint &point, size_t seed = 0);

// A trend line over a filled area, left to right, as wide as offered. A tap selects the nearest
// point and shows its value; tapping it again clears the selection. Draws nothing without points.
class BdLineChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdLineChart)

public:
    using FormatValue = std::function<QString(double)>;

    static constexpr int defaultHeight = 160;
    // Room above the chart for the dot of a point at the top, which would otherwise be cut.
    static constexpr int overflowTop = 6;
    static constexpr int entranceMs = 700;

    explicit BdLineChart(QWidget *parent = nullptr);

    void setPoints(const QList<BdLinePoint> &points);
    [[nodiscard]] const QList<BdLinePoint> &points() const { return m_points; }
    // Line, dots and selection; the theme's primary (brand teal) when unset.
    void setColor(const QColor &color);
    // The area under the line; the theme's tertiary (accent yellow) when unset.
    void setFillColor(const QColor &color);
    // The chart's own height; the widget is overflowTop taller.
    void setChartHeight(int height);
    void setFormatValue(FormatValue format);

    // The selected point; kept when the points change (drawn only while it exists).
    [[nodiscard]] std::optional<int> selectedIndex() const { return m_selected; }
    [[nodiscard]] double progress() const;
    // Where the axis labels are drawn at the chart's present size.
    [[nodiscard]] QList<QRectF> labelBoxes() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<BdLinePoint> m_points;
    std::optional<QColor> m_color;
    std::optional<QColor> m_fillColor;
    FormatValue m_format;
    std::optional<int> m_selected;
    QVariantAnimation *m_entrance = nullptr;
};
