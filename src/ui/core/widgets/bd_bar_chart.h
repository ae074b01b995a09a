#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

struct BdBar
{
    QString label;
    double value = 0;
    bool operator==(const BdBar &) const = default;
};
[[nodiscard]] size_t qHash(const BdBar &bar, size_t seed = 0);

// Amounts per period as bars, left to right, as wide as offered; the last bar may stand out in
// its own colour. Zero bars show a stub so that every slot has a mark. Draws nothing without
// bars.
class BdBarChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdBarChart)

public:
    static constexpr int defaultHeight = 160;
    static constexpr int entranceMs = 650;

    explicit BdBarChart(QWidget *parent = nullptr);

    void setBars(const QList<BdBar> &bars);
    [[nodiscard]] const QList<BdBar> &bars() const { return m_bars; }
    // Every bar but the last; the theme's primary when unset.
    void setColor(const QColor &color);
    // The last bar; the bar colour when unset.
    void setHighlightColor(const QColor &color);
    void setChartHeight(int height);
    [[nodiscard]] double progress() const;
    // Where the axis labels are drawn at the chart's present size.
    [[nodiscard]] QList<QRectF> labelBoxes() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<BdBar> m_bars;
    std::optional<QColor> m_color;
    std::optional<QColor> m_highlight;
    QVariantAnimation *m_entrance = nullptr;
};
