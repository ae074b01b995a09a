#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QList>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <optional>

class BdElidedLabel;
class QGridLayout;
class ReportGrowthChip;

// A figure tile: the icon in a square tinted with the accent beside the label, the value in bold
// under them and, with a growth, the chip comparing it with the previous period; compact puts
// the icon beside all three. The label takes one line on tablets and two on phones, the value one
// line; both end in an ellipsis when longer.
class ReportKpi final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportKpi)

public:
    // The icon in the accent on a square of the accent at iconTint opacity.
    static constexpr int iconSize = 16;
    static constexpr int iconBoxSide = 28;
    static constexpr double iconTint = 0.14;

    ReportKpi(const QString &label, const QString &value, BdIcon icon, QRgb accent,
              bool compact = false, QWidget *parent = nullptr);
    ReportKpi(const QString &label, const QString &value, BdIcon icon, QRgb accent,
              std::optional<double> growth, bool compact = false, QWidget *parent = nullptr);
    // A bare number would pass for `compact`; a growth is handed over as an optional.
    ReportKpi(const QString &, const QString &, BdIcon, QRgb, double, bool = false,
              QWidget * = nullptr) = delete;

    void setValue(const QString &value);
    void setAccent(QRgb accent);
    // Without a growth the chip is gone and takes no space.
    void setGrowth(std::optional<double> growth);
    // Null without a growth.
    [[nodiscard]] ReportGrowthChip *growthChip() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    [[nodiscard]] QRgb accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitLabel();

    class IconBox;
    IconBox *m_icon = nullptr;
    BdElidedLabel *m_label = nullptr;
    QPointer<QWidget> m_window;
    BdElidedLabel *m_value = nullptr;
    ReportGrowthChip *m_chip = nullptr;
    QRgb m_accent;
    std::optional<double> m_growth;
};

// Tiles in a grid: `columns` columns when at least 720 px wide, else 2; every tile gets an equal
// share of the width, 12 px apart, and the last row is not stretched.
class ReportKpiGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportKpiGrid)

public:
    static constexpr int wideWidth = 720;

    static constexpr int gap = 12;

    ReportKpiGrid(const QList<ReportKpi *> &tiles, int columns, QWidget *parent = nullptr);
    ReportKpiGrid(QList<QWidget *> tiles, int columns, QWidget *parent = nullptr);

    [[nodiscard]] static int columnsFor(int width, int columns);
    // The width of one tile in a grid `width` wide.
    [[nodiscard]] static int tileWidth(int width, int columns);
    [[nodiscard]] const QList<QWidget *> &tiles() const { return m_tiles; }
    [[nodiscard]] int shownColumns() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QWidget *> m_tiles;
    QGridLayout *m_grid = nullptr;
    int m_columns;
    int m_shown = 0;
};
