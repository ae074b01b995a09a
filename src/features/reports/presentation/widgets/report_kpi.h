#pragma once

#include "core/widgets/bd_icons.h"

#include <QList>
#include <QRgb>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

// A figure tile: the icon in a square tinted with the accent, the label and the value in bold;
// compact puts icon, label and value side by side instead of one above the other.
class ReportKpi final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportKpi)

public:
    ReportKpi(const QString &label, const QString &value, BdIcon icon, QRgb accent,
              bool compact = false, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setAccent(QRgb accent);
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    [[nodiscard]] QRgb accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class IconBox;
    IconBox *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    QRgb m_accent;
};

// Tiles in a grid: `columns` columns when at least 720 px wide, else 2.
class ReportKpiGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportKpiGrid)

public:
    static constexpr int wideWidth = 720;

    ReportKpiGrid(QList<ReportKpi *> tiles, int columns, QWidget *parent = nullptr);

    [[nodiscard]] static int columnsFor(int width, int columns);
    [[nodiscard]] const QList<ReportKpi *> &tiles() const { return m_tiles; }
    [[nodiscard]] int shownColumns() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<ReportKpi *> m_tiles;
    QGridLayout *m_grid = nullptr;
    int m_columns;
    int m_shown = 0;
};
