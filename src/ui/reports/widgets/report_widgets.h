#pragma once

#include "ui/core/widgets/bd_icons.h"

#include <QList>
#include <QRgb>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

class BdCard;
class BdElidedLabel;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// Glyphs of the icon font that only the report and dashboard screens use.
namespace ReportIcons {
inline constexpr BdIcon arrowUpward = static_cast<BdIcon>(0xe5d8);
inline constexpr BdIcon arrowDownward = static_cast<BdIcon>(0xe5db);
inline constexpr BdIcon remove = static_cast<BdIcon>(0xe15b);
inline constexpr BdIcon payments = static_cast<BdIcon>(0xef63);
inline constexpr BdIcon receiptLong = static_cast<BdIcon>(0xef6e);
inline constexpr BdIcon trendingUp = static_cast<BdIcon>(0xe8e5);
inline constexpr BdIcon shoppingBag = static_cast<BdIcon>(0xf1cc);
inline constexpr BdIcon percent = static_cast<BdIcon>(0xeb58);
inline constexpr BdIcon inventory2 = static_cast<BdIcon>(0xe1a1);
inline constexpr BdIcon showChart = static_cast<BdIcon>(0xe6e1);
inline constexpr BdIcon pieChart = static_cast<BdIcon>(0xe6c4);
inline constexpr BdIcon restaurant = static_cast<BdIcon>(0xe56c);
inline constexpr BdIcon people = static_cast<BdIcon>(0xe7fb);
inline constexpr BdIcon schedule = static_cast<BdIcon>(0xe8b5);
inline constexpr BdIcon calendarToday = static_cast<BdIcon>(0xe935);
inline constexpr BdIcon calendarMonth = static_cast<BdIcon>(0xebcc);
inline constexpr BdIcon event = static_cast<BdIcon>(0xe878);
inline constexpr BdIcon inbox = static_cast<BdIcon>(0xe156);
inline constexpr BdIcon southWest = static_cast<BdIcon>(0xf1e4);
inline constexpr BdIcon northEast = static_cast<BdIcon>(0xf1e1);
inline constexpr BdIcon swapVert = static_cast<BdIcon>(0xe8d5);
inline constexpr BdIcon wallet = static_cast<BdIcon>(0xe850);
inline constexpr BdIcon warehouse = static_cast<BdIcon>(0xebb8);
inline constexpr BdIcon category = static_cast<BdIcon>(0xe574);
inline constexpr BdIcon warningAmber = static_cast<BdIcon>(0xf083);
inline constexpr BdIcon checkCircle = static_cast<BdIcon>(0xe86c);
inline constexpr BdIcon localShipping = static_cast<BdIcon>(0xe558);
inline constexpr BdIcon shoppingCart = static_cast<BdIcon>(0xe8cc);
inline constexpr BdIcon store = static_cast<BdIcon>(0xe8d1);
inline constexpr BdIcon chevronRight = static_cast<BdIcon>(0xe5cc);
inline constexpr BdIcon expandMore = static_cast<BdIcon>(0xe5cf);
inline constexpr BdIcon check = static_cast<BdIcon>(0xe5ca);
inline constexpr BdIcon pictureAsPdf = static_cast<BdIcon>(0xe415);
inline constexpr BdIcon print = static_cast<BdIcon>(0xe8ad);
inline constexpr BdIcon share = static_cast<BdIcon>(0xe6b8);
} // namespace ReportIcons

// The muted text colour of the current theme.
[[nodiscard]] QRgb reportMutedColor();

// One glyph of the icon font painted in a colour (the muted one when none is given).
class ReportGlyph final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportGlyph)

public:
    ReportGlyph(BdIcon icon, int side, std::optional<QRgb> color = std::nullopt,
                QWidget *parent = nullptr);

    void setIcon(BdIcon icon, std::optional<QRgb> color);
    [[nodiscard]] BdIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BdIcon m_icon;
    std::optional<QRgb> m_color;
};

// The change of a figure against the previous period: an arrow, the magnitude and the muted
// words "vs sebelumnya". The sign is carried by the arrow alone.
class ReportGrowthChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportGrowthChip)

public:
    enum class Trend { Flat, Up, Down };
    static constexpr QRgb upColor = 0xFF16B070;
    static constexpr QRgb downColor = 0xFFD1436D;

    [[nodiscard]] static Trend trendOf(double growth);
    // One decimal below 100, none from 100 on; a point, no grouping.
    [[nodiscard]] static QString textOf(double growth);

    explicit ReportGrowthChip(double growth, QWidget *parent = nullptr);

    void setGrowth(double growth);
    [[nodiscard]] Trend trend() const { return m_trend; }
    [[nodiscard]] QString text() const;

private:
    ReportGlyph *m_arrow = nullptr;
    QLabel *m_number = nullptr;
    BdElidedLabel *m_since = nullptr;
    Trend m_trend = Trend::Flat;
};

// A titled card: title, optional muted subtitle, 16 px, then the body.
class ReportSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportSection)

public:
    // The section takes ownership of body.
    ReportSection(const QString &title, const std::optional<QString> &subtitle, QWidget *body,
                  QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    // Empty without one.
    [[nodiscard]] QString subtitle() const;

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A muted icon over a short message, 80 px high, standing in for an empty section.
class ReportEmptyHint final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportEmptyHint)

public:
    ReportEmptyHint(BdIcon icon, const QString &message, QWidget *parent = nullptr);

    [[nodiscard]] QString message() const;

private:
    ReportGlyph *m_icon = nullptr;
    QLabel *m_message = nullptr;
};

struct ReportBarItem
{
    QString label;
    QString value;
    double fraction = 0; // clamped to 0..1 when drawn
    QString caption;

    bool operator==(const ReportBarItem &) const = default;
};

// A rounded bar filled to a share in one colour over the theme's track colour.
class ReportBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportBar)

public:
    ReportBar(double fraction, QRgb color, QWidget *parent = nullptr);

    // The share drawn: fraction kept within 0..1.
    [[nodiscard]] static double clamped(double fraction);
    [[nodiscard]] double drawnFraction() const { return clamped(m_fraction); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QRgb m_color;
};

// Ranked rows, in the order given: rank, label, value, and under them the bar and the caption.
class ReportBarList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportBarList)

public:
    ReportBarList(const QList<ReportBarItem> &items, QRgb color, QWidget *parent = nullptr);

    [[nodiscard]] const QList<ReportBarItem> &items() const { return m_items; }
    [[nodiscard]] const QList<ReportBar *> &bars() const { return m_bars; }

private:
    QList<ReportBarItem> m_items;
    QRgb m_color;
    QList<ReportBar *> m_bars;
};

// A chart legend line: a marker in the slice's colour, the name (one line, ending in an ellipsis
// when longer than its room), the value in semi-bold and the share as a whole percentage: beside
// the value in a column shareColumn wide, or stacked under it.
class ReportLegendRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportLegendRow)

public:
    // A 10 x 10 square with 4 px corners, or a round dot 10 across.
    enum class Marker { Swatch, Dot };
    static constexpr int markerSize = 10;
    static constexpr int shareColumn = 40;
    // The least room the name keeps beside the figures; less, and the share goes under the value.
    static constexpr int minNameWidth = 56;

    ReportLegendRow(QRgb color, const QString &label, const QString &value, double share,
                    Marker marker = Marker::Swatch, QWidget *parent = nullptr);

    [[nodiscard]] static QString shareText(double share);
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString share() const;
    void setStacked(bool stacked);
    [[nodiscard]] bool isStacked() const { return m_stacked; }
    // The narrowest row that leaves the name minNameWidth beside the value and the share column.
    [[nodiscard]] int besideWidth() const;

private:
    void place();

    QWidget *m_marker = nullptr;
    BdElidedLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_share = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_stacked = false;
};

// Legend lines 8 px apart, kept together in the middle of the height given. With Beside each
// share stands beside its value while every line leaves its name room, and all go under their
// values together once one would not; Stacked keeps them under the values at every width.
class ReportLegend final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportLegend)

public:
    enum class Figures { Beside, Stacked };

    // The legend takes ownership of the rows.
    ReportLegend(const QList<ReportLegendRow *> &rows, Figures figures, QWidget *parent = nullptr);

    [[nodiscard]] const QList<ReportLegendRow *> &rows() const { return m_rows; }
    // The narrowest legend whose lines keep their shares beside the values.
    [[nodiscard]] int besideWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QList<ReportLegendRow *> m_rows;
    Figures m_figures;
};

enum class ReportSkeletonSection { Chart, List, Table, Text };

// The placeholder layout of a report while it loads: KPI placeholders, then one placeholder
// card per section.
class ReportLoadingSkeleton final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportLoadingSkeleton)

public:
    static constexpr const char *key = "report-loading-skeleton";

    ReportLoadingSkeleton(int kpiCount, int kpiColumns, bool kpiGrowth,
                          const QList<ReportSkeletonSection> &sections, QWidget *parent = nullptr);

    [[nodiscard]] int kpiCount() const { return m_kpiCount; }
    [[nodiscard]] const QList<ReportSkeletonSection> &sections() const { return m_sections; }
    // The placeholders in list order: the KPI grid (when any), then the section cards.
    [[nodiscard]] QList<QWidget *> items() const;

private:
    QVBoxLayout *m_column = nullptr;
    int m_kpiCount;
    QList<ReportSkeletonSection> m_sections;
};
