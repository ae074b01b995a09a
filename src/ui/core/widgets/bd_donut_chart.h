#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QGridLayout;
class QVariantAnimation;

struct BdDonutSlice
{
    double value = 0;
    QColor color;
    bool operator==(const BdDonutSlice &) const = default;
};
[[nodiscard]] size_t qHash(const BdDonutSlice &slice, size_t seed = 0);

// Shares as a ring, clockwise from the top, around a centre widget (a total and a caption).
// Only positive slices are drawn; with none the ring is an empty grey circle.
class BdDonutChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDonutChart)

public:
    static constexpr int defaultSize = 128;
    static constexpr double defaultThickness = 20;
    static constexpr int entranceMs = 700;

    explicit BdDonutChart(QWidget *parent = nullptr);

    void setSlices(const QList<BdDonutSlice> &slices);
    [[nodiscard]] const QList<BdDonutSlice> &slices() const { return m_slices; }
    void setChartSize(int size);
    void setThickness(double thickness);
    // Shown in the middle of the ring; the chart takes ownership.
    void setCenter(QWidget *center);
    [[nodiscard]] double progress() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<BdDonutSlice> m_slices;
    double m_thickness = defaultThickness;
    QWidget *m_center = nullptr;
    QGridLayout *m_layout = nullptr;
    QVariantAnimation *m_entrance = nullptr;
};
