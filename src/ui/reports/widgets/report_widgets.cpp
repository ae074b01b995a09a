/*
 * Builds the shared pieces of a report screen from plain Qt widgets: glyphs, growth chips, titled
 * cards, empty hints, ranked bars, chart legends and a loading placeholder. Constructors assemble
 * the children into layouts and leave their lifetime to the Qt parent tree, while the glyph, the
 * bar and the legend marker paint themselves. Muted text and bar tracks take their colour from the
 * current theme, where a value of 0 counts as unset and gives way to a second colour. The legend
 * rearranges itself on resize: it compares its width with what its widest line needs and switches
 * all lines together between the one-row and the stacked form.
 */
#include "ui/reports/widgets/report_widgets.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/reports/widgets/report_kpi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTheme::setTextRole(label, AppTextRole::BodySmall);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

// Turns a colour into a style sheet declaration. QColor::name() writes only red, green and blue,
// so an alpha below full is lost: 0xFF16B070 gives "color: #16b070;".
QString colorCss(QRgb color)
{
    return QStringLiteral("color: %1;").arg(toColor(color).name());
}

// Colour of the unfilled part of a bar. A scheme that leaves surfaceContainerHighest at 0 falls
// back to its plain surface colour.
QRgb trackColor()
{
    const AppColorScheme &colors = AppTheme::current().colors;
    return colors.surfaceContainerHighest != 0 ? colors.surfaceContainerHighest : colors.surface;
}

BdSkeleton *block(int width, int height)
{
    return new BdSkeleton(width, height);
}

// A row of blocks side by side; a block of `unbounded` width takes what is left.
QWidget *blockRow(const QList<BdSkeleton *> &blocks, int spacing = AppSpacing::sm)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Equal minimum and maximum width mark a block as fixed, so it gets stretch 0 and keeps its
    // size; the others get stretch 1 and share the rest evenly.
    for (BdSkeleton *b : blocks)
        layout->addWidget(b, b->minimumWidth() == b->maximumWidth() ? 0 : 1);
    return row;
}

// A full-width block over `share` of the width.
QWidget *partialBlock(double share, int height)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The share becomes a pair of stretch factors out of 100, so the block keeps its proportion at
    // every width: 0.82 gives 82 for the block and 18 for the empty stretch. Rounding matters
    // because a product such as 0.29 * 100 comes out just below 29 and a bare cast would make it
    // 28. A full share adds no stretch at all.
    const int filled = static_cast<int>(std::lround(share * 100));
    layout->addWidget(block(BdSkeleton::unbounded, height), filled);
    if (filled < 100)
        layout->addStretch(100 - filled);
    return row;
}

// Mimics one KPI tile: a small square beside a title line, then the figure. With growth set a
// third line is added, so the placeholder is as many lines high as a tile that shows a growth
// chip.
QWidget *kpiPlaceholder(bool growth)
{
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    column->addWidget(blockRow({block(28, 28), block(BdSkeleton::unbounded, 12)}));
    column->addWidget(block(120, 22));
    if (growth)
        column->addWidget(block(96, 12));
    card->setChild(body);
    return card;
}

// Each card starts with the same two lines, standing for title and subtitle, and the kind decides
// only what follows them. The blocks are created without a parent; the layouts and setChild() put
// them into the widget tree.
QWidget *sectionPlaceholder(ReportSkeletonSection kind)
{
    auto *card = new BdCard;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    column->addWidget(block(184, 18));
    column->addWidget(block(124, 12));
    column->addSpacing(AppSpacing::sm);
    switch (kind) {
    case ReportSkeletonSection::Chart:
        column->addWidget(block(BdSkeleton::unbounded, 176));
        break;
    case ReportSkeletonSection::List:
        // Four entries, each a name and value line over a thin bar of 6 px, the height ReportBar
        // uses. The extra spacing goes only between entries, so the first one stays level with the
        // end of the heading.
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                column->addSpacing(AppSpacing::xs);
            column->addWidget(blockRow({block(BdSkeleton::unbounded, 14), block(88, 14)}));
            column->addWidget(partialBlock(0.82, 6));
        }
        break;
    case ReportSkeletonSection::Table: {
        column->addWidget(block(BdSkeleton::unbounded, 36));
        // The rows get a layout of their own so that they stand 1 px apart, while the header block
        // above them keeps the wider spacing of the column.
        auto *rows = new QVBoxLayout;
        rows->setSpacing(1);
        for (int i = 0; i < 4; ++i)
            rows->addWidget(block(BdSkeleton::unbounded, 44));
        column->addLayout(rows);
        break;
    }
    case ReportSkeletonSection::Text:
        column->addWidget(partialBlock(1.0, 13));
        column->addWidget(partialBlock(0.72, 13));
        column->addWidget(partialBlock(0.45, 13));
        break;
    }
    card->setChild(body);
    return card;
}

} // namespace

// Falls back to the normal text colour when the scheme leaves onSurfaceVariant at 0. The theme is
// read on each call, so callers should ask again rather than keep the result across a theme
// change.
QRgb reportMutedColor()
{
    const AppColorScheme &colors = AppTheme::current().colors;
    return colors.onSurfaceVariant != 0 ? colors.onSurfaceVariant : colors.onSurface;
}

ReportGlyph::ReportGlyph(BdIcon icon, int side, std::optional<QRgb> color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
{
    setFixedSize(side, side);
}

// Replaces icon and colour together: passing no colour returns the glyph to the muted one, it does
// not keep the colour set before. update() only schedules the repaint.
void ReportGlyph::setIcon(BdIcon icon, std::optional<QRgb> color)
{
    m_icon = icon;
    m_color = color;
    update();
}

void ReportGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The muted fallback is looked up at paint time and not stored, so a glyph without a colour of
    // its own takes the theme in force at its next repaint.
    BdIcons::paint(p, QRectF(rect()), m_icon, toColor(m_color.value_or(reportMutedColor())));
}

// The limit matches the one decimal shown by textOf(): anything under 0.05 in size would read
// 0.0%, so it counts as flat and gets no arrow. 0.04 is Flat, 0.3 is Up and -12.34 is Down.
ReportGrowthChip::Trend ReportGrowthChip::trendOf(double growth)
{
    if (std::abs(growth) < 0.05)
        return Trend::Flat;
    return growth >= 0 ? Trend::Up : Trend::Down;
}

// Drops the sign, which the arrow carries: -12.34 gives "12.3%" and 250.4 gives "250%". The number
// of decimals is chosen from the unrounded magnitude.
QString ReportGrowthChip::textOf(double growth)
{
    const double magnitude = std::abs(growth);
    // Rounded first, so that 99.96 reads 100.0% rather than jumping to the whole-number form.
    return QString::number(magnitude, 'f', magnitude < 100 ? 1 : 0) + QLatin1Char('%');
}

// Lays out arrow, figure and trailing words once; later changes go through setGrowth(), which only
// updates the arrow and the figure. The words get the only stretch factor, so spare width goes to
// them.
ReportGrowthChip::ReportGrowthChip(double growth, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppSpacing::xs);
    m_arrow = new ReportGlyph(ReportIcons::remove, 13, std::nullopt, this);
    m_number = new QLabel(this);
    AppTheme::setTextRole(m_number, AppTextRole::BodySmall);
    // The figure is never cut; in a narrow tile the words after it give way, on the same line.
    m_number->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_since = new BdElidedLabel(AppTextRole::BodySmall, 1, this);
    m_since->setObjectName(QStringLiteral("reportGrowthSince"));
    m_since->setTone(AppTextTone::Muted);
    m_since->setText(QStringLiteral("vs sebelumnya"));
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    row->addWidget(m_number, 0, Qt::AlignVCenter);
    row->addWidget(m_since, 1, Qt::AlignVCenter);
    // Has to come last, because setGrowth() writes to the arrow and number widgets created above.
    setGrowth(growth);
}

// Derives arrow, colour and text from the one growth value so that they can't disagree. For a flat
// trend the colour stays empty: the glyph then falls back to the muted colour by itself, and the
// number is given the same colour explicitly below.
void ReportGrowthChip::setGrowth(double growth)
{
    m_trend = trendOf(growth);
    std::optional<QRgb> color;
    BdIcon icon = ReportIcons::remove;
    if (m_trend == Trend::Up) {
        color = upColor;
        icon = ReportIcons::arrowUpward;
    } else if (m_trend == Trend::Down) {
        color = downColor;
        icon = ReportIcons::arrowDownward;
    }
    m_arrow->setIcon(icon, color);
    m_number->setText(textOf(growth));
    m_number->setStyleSheet(QStringLiteral("font-weight: 700; ")
                            + colorCss(color.value_or(reportMutedColor())));
}

QString ReportGrowthChip::text() const
{
    return m_number->text();
}

// Nests the body in a column, the column in a card and the card in this widget. Adding the body to
// the layout reparents it, which is how the section comes to own it.
ReportSection::ReportSection(const QString &title, const std::optional<QString> &subtitle,
                             QWidget *body, QWidget *parent)
    : QWidget(parent)
{
    auto *card = new BdCard(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(title, content);
    AppTheme::setTextRole(m_title, AppTextRole::TitleMedium);
    column->addWidget(m_title);
    // Decided by presence, not by content: an empty string still creates the label, while no
    // subtitle leaves m_subtitle null, the case subtitle() checks for.
    if (subtitle) {
        m_subtitle = mutedLabel(*subtitle, content);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    column->addSpacing(AppSpacing::lg);
    column->addWidget(body);
    card->setChild(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

QString ReportSection::title() const
{
    return m_title->text();
}

QString ReportSection::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

ReportEmptyHint::ReportEmptyHint(BdIcon icon, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(80);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::xs);
    // Equal stretches above and below keep icon and message centred in the fixed height.
    column->addStretch(1);
    m_icon = new ReportGlyph(icon, 28, std::nullopt, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_message = mutedLabel(message, this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    column->addStretch(1);
}

QString ReportEmptyHint::message() const
{
    return m_message->text();
}

ReportBar::ReportBar(double fraction, QRgb color, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// NaN is handled first because it fails every comparison: std::clamp would hand it back unchanged,
// and it would also slip past the filled <= 0 test in paintEvent(). It counts as 0; infinities end
// at 0 or 1.
double ReportBar::clamped(double fraction)
{
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

// Paints the track over the full width and then the fill on top, starting from the left edge. With
// a width of 200 and a fraction of 0.25 the fill is 50 px wide; both have round ends of 3 px, half
// the fixed height.
void ReportBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    p.setBrush(toColor(trackColor()));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const double filled = width() * drawnFraction();
    if (filled <= 0)
        return;
    p.setBrush(toColor(m_color));
    p.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
}

// Builds all rows once from the items; the position in the list gives the rank, starting at 1, and
// nothing is sorted here. m_bars follows the order of m_items, so the same index in both belongs
// to one row.
ReportBarList::ReportBarList(const QList<ReportBarItem> &items, QRgb color, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_color(color)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::md);
    for (int i = 0; i < items.size(); ++i) {
        const ReportBarItem &item = items[i];
        auto *row = new QWidget(this);
        auto *grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(AppSpacing::xs);
        // Every row has a grid of its own, so this common minimum for the rank column is what
        // lines up the names from row to row.
        grid->setColumnMinimumWidth(0, 22);
        auto *rank = mutedLabel(QString::number(i + 1), row);
        rank->setStyleSheet(QStringLiteral("font-weight: 700;"));
        // A long name ends in an ellipsis; the value beside it stays whole.
        auto *label = new BdElidedLabel(AppTextRole::BodyMedium, 1, row);
        label->setObjectName(QStringLiteral("reportBarLabel"));
        label->setText(item.label);
        auto *value = new QLabel(item.value, row);
        value->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto *barRow = new QHBoxLayout;
        barRow->setSpacing(AppSpacing::sm);
        auto *bar = new ReportBar(item.fraction, color, row);
        m_bars.append(bar);
        barRow->addWidget(bar, 1);
        barRow->addWidget(mutedLabel(item.caption, row));
        grid->addWidget(rank, 0, 0);
        grid->addWidget(label, 0, 1);
        grid->addWidget(value, 0, 2, Qt::AlignRight);
        // The bar row spans the name and value columns, so the bar starts under the name and not
        // under the rank.
        grid->addLayout(barRow, 1, 1, 1, 2);
        grid->setColumnStretch(1, 1);
        column->addWidget(row);
    }
}

namespace {

// The small colour sample at the start of a legend line. It fills its whole fixed square, as a
// circle for Dot and as a rounded square for the other shape.
class LegendMarker final : public QWidget
{
public:
    LegendMarker(QRgb color, ReportLegendRow::Marker shape, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
        , m_shape(shape)
    {
        setObjectName(QStringLiteral("reportLegendMarker"));
        setFixedSize(ReportLegendRow::markerSize, ReportLegendRow::markerSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(toColor(m_color));
        if (m_shape == ReportLegendRow::Marker::Dot)
            p.drawEllipse(QRectF(rect()));
        else
            p.drawRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
    }

private:
    QRgb m_color;
    ReportLegendRow::Marker m_shape;
};

} // namespace

ReportLegendRow::ReportLegendRow(QRgb color, const QString &label, const QString &value,
                                 double share, Marker marker, QWidget *parent)
    : QWidget(parent)
{
    // As high as its texts: the legend beside a donut stays together.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_marker = new LegendMarker(color, marker, this);
    // A name too long for the room left ends in an ellipsis; the figures beside it stay whole.
    m_label = new BdElidedLabel(AppTextRole::BodyMedium, 1, this);
    m_label->setObjectName(QStringLiteral("reportLegendLabel"));
    m_label->setText(label);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("reportLegendValue"));
    m_value->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_share = mutedLabel(shareText(share), this);
    m_share->setObjectName(QStringLiteral("reportLegendShare"));
    m_share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(AppSpacing::sm);
    m_grid->setVerticalSpacing(0);
    m_grid->setColumnStretch(1, 1);
    // Called directly because m_stacked already starts as false: setStacked(false) would return
    // early and leave the grid empty.
    place();
}

void ReportLegendRow::setStacked(bool stacked)
{
    // ReportLegend::fit() calls this on every resize, so an unchanged state must cost nothing;
    // place() would otherwise rebuild the grid and request a new layout each time.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    place();
}

void ReportLegendRow::place()
{
    // Takes the parts out before giving them new cells; on the first call none is in the grid yet
    // and nothing happens. The casts are needed because the braced list must hold a single pointer
    // type.
    for (QWidget *part : {m_marker, static_cast<QWidget *>(m_label),
                          static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_share)})
        m_grid->removeWidget(part);
    // Marker and name span both rows and so stay centred beside the value and the share under it.
    // The width limits are lifted first, since the other form pins the share to shareColumn.
    if (m_stacked) {
        m_share->setMinimumWidth(0);
        m_share->setMaximumWidth(QWIDGETSIZE_MAX);
        m_grid->addWidget(m_marker, 0, 0, 2, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_label, 0, 1, 2, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_value, 0, 2, Qt::AlignRight);
        m_grid->addWidget(m_share, 1, 2, Qt::AlignRight);
        m_grid->setColumnMinimumWidth(3, 0);
    } else {
        // A fixed width lets the right-aligned percentages of different lines end at the same
        // place, whether they read 5% or 100%.
        m_share->setFixedWidth(shareColumn);
        m_grid->addWidget(m_marker, 0, 0, Qt::AlignVCenter);
        m_grid->addWidget(m_label, 0, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_value, 0, 2);
        m_grid->addWidget(m_share, 0, 3);
    }
    updateGeometry();
}

// Adds up the four columns and the three gaps between them. A value 70 px wide with gaps of 8 px
// needs 10 + 56 + 70 + 40 + 24 = 200 px. Nothing here depends on the current form, so switching
// form can't change the limit and make the line flip back and forth.
int ReportLegendRow::besideWidth() const
{
    return markerSize + minNameWidth + m_value->sizeHint().width() + shareColumn
           + 3 * AppSpacing::sm;
}

// Takes a share of 1, not of 100: 0.256 gives "26%". Each line is rounded on its own, so three
// equal thirds read 33% each.
QString ReportLegendRow::shareText(double share)
{
    return QString::number(roundHalfAwayFromZero(share * 100)) + QLatin1Char('%');
}

QString ReportLegendRow::label() const
{
    return m_label->text();
}

QString ReportLegendRow::share() const
{
    return m_share->text();
}

ReportLoadingSkeleton::ReportLoadingSkeleton(int kpiCount, int kpiColumns, bool kpiGrowth,
                                             const QList<ReportSkeletonSection> &sections,
                                             QWidget *parent)
    : QScrollArea(parent)
    , m_kpiCount(kpiCount)
    , m_sections(sections)
{
    setObjectName(QString::fromLatin1(key));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    m_column->setSpacing(AppSpacing::md);
    // The KPI tiles go into one grid, which counts as a single entry of the column. With no tiles
    // the grid is left out altogether.
    if (kpiCount > 0) {
        QList<QWidget *> tiles;
        for (int i = 0; i < kpiCount; ++i)
            tiles.append(kpiPlaceholder(kpiGrowth));
        m_column->addWidget(new ReportKpiGrid(tiles, kpiColumns));
    }
    for (ReportSkeletonSection kind : sections)
        m_column->addWidget(sectionPlaceholder(kind));
    // Pushes the placeholders to the top when the view is higher than they are; items() has to
    // skip this entry.
    m_column->addStretch(1);
    setWidget(content);
}

ReportLegend::ReportLegend(const QList<ReportLegendRow *> &rows, Figures figures, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_figures(figures)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    // The lines stay together, however high the room beside them.
    column->addStretch(1);
    for (ReportLegendRow *row : m_rows)
        column->addWidget(row);
    column->addStretch(1);
    fit();
}

// The most demanding line sets the limit for all of them. Without rows the result is 0, which no
// width falls below.
int ReportLegend::besideWidth() const
{
    int widest = 0;
    for (const ReportLegendRow *row : m_rows)
        widest = std::max(widest, row->besideWidth());
    return widest;
}

void ReportLegend::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

// Runs once from the constructor, before a layout has given the legend its real width, and again
// on each resize. The limit itself still counts as enough room: with besideWidth() at 200, a width
// of 200 keeps the shares beside the values and 199 stacks them.
void ReportLegend::fit()
{
    // All lines alike, so that the figures stand in one column.
    const bool stacked = m_figures == Figures::Stacked || width() < besideWidth();
    for (ReportLegendRow *row : m_rows)
        row->setStacked(stacked);
}

QList<QWidget *> ReportLoadingSkeleton::items() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_column->count(); ++i) {
        // The closing stretch is a layout entry without a widget, so it is left out.
        if (QWidget *w = m_column->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}
