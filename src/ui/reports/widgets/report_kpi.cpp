/*
 * Draws report figure tiles and arranges them in a grid that changes its column count with its
 * width. A ReportKpi combines a tinted icon, a label, a value that shrinks to fit and a growth
 * chip that is hidden without a growth. The label's line count depends on the size of the window,
 * so it is set again when the tile is shown and when the window is resized. ReportKpiGrid takes
 * over the tiles and places them anew only when the number of columns changes.
 */
#include "ui/reports/widgets/report_kpi.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/responsive/follow_window.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// The rounded square with the icon. It has its own copy of the accent, so ReportKpi::setAccent()
// must pass a new colour on to it.
class ReportKpi::IconBox final : public QWidget
{
public:
    IconBox(BdIcon icon, QRgb accent, int side, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_accent(accent)
    {
        setFixedSize(side, side);
    }
    void setAccent(QRgb accent)
    {
        m_accent = accent;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_accent, 0.12));
        p.drawRoundedRect(rect(), AppTheme::radius, AppTheme::radius);
        // The glyph takes 55 % of the box and is centred: in a 36 px box it is 19.8 px with 8.1 px
        // around it.
        const double glyph = width() * 0.55;
        BdIcons::paint(p, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                       m_icon, toColor(m_accent));
    }

private:
    BdIcon m_icon;
    QRgb m_accent;
};

namespace {

// The figure in bold, scaled down as far as needed to show every digit in its width: a cut
// figure would read as another amount.
class ValueLabel final : public QLabel
{
public:
    ValueLabel(AppTextRole role, QWidget *parent)
        : QLabel(parent)
        , m_full(AppTheme::current().text.style(role).font())
    {
        m_full.setWeight(QFont::Bold);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, toColor(AppTheme::current().colors.onSurface));
        setPalette(palette);
        setTextFormat(Qt::PlainText);
        // The width is ignored so that a long figure cannot widen its tile. The height is fixed to
        // that of the full-size font, so shrinking the text does not move the rows around it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(m_full).height());
        setFont(m_full);
    }
    void setValue(const QString &value)
    {
        setText(value);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Starts from the full-size font each time, so the figure grows back when the label widens or
    // the text gets shorter. It then goes down pixel by pixel until the text fits or 10 px is
    // reached. It counts in pixels, so the role's font needs a pixel size; QFont reports -1 for
    // one set in points.
    void fit()
    {
        static constexpr int smallestPixels = 10;
        QFont font = m_full;
        int pixels = font.pixelSize();
        while (pixels > smallestPixels
               && QFontMetrics(font).horizontalAdvance(text()) > contentsRect().width()) {
            font.setPixelSize(--pixels);
        }
        // Setting a font triggers a new layout and repaint, so an unchanged one is left alone;
        // fit() runs on every resize.
        if (font != this->font())
            setFont(font);
    }

    QFont m_full;
};

} // namespace

ReportKpi::ReportKpi(const QString &label, const QString &value, BdIcon icon, QRgb accent,
                     bool compact, QWidget *parent)
    : ReportKpi(label, value, icon, accent, std::nullopt, compact, parent)
{}

ReportKpi::ReportKpi(const QString &label, const QString &value, BdIcon icon, QRgb accent,
                     std::optional<double> growth, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setObjectName(QStringLiteral("reportKpi"));
    m_icon = new IconBox(icon, accent, compact ? 32 : 36, this);
    // One line on tablets, two on phones (see fitLabel), ending in an ellipsis when longer.
    m_label = new BdElidedLabel(AppTextRole::BodySmall, 2, this);
    m_label->setObjectName(QStringLiteral("reportKpiLabel"));
    m_label->setTone(AppTextTone::Muted);
    m_label->setText(label);
    auto *shown =
        new ValueLabel(compact ? AppTextRole::TitleMedium : AppTextRole::TitleLarge, this);
    shown->setObjectName(QStringLiteral("reportKpiValue"));
    shown->setValue(value);
    m_value = shown;
    // The 0 is only a placeholder: the chip stays hidden until setGrowth() at the end gives it a
    // real figure.
    m_chip = new ReportGrowthChip(0, this);
    m_chip->hide();
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    if (compact) {
        texts->addWidget(m_label);
        texts->addWidget(m_value);
        texts->addWidget(m_chip);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
        row->setSpacing(AppSpacing::md);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
    } else {
        auto *head = new QHBoxLayout;
        head->setSpacing(AppSpacing::sm);
        head->addWidget(m_icon, 0, Qt::AlignVCenter);
        head->addWidget(m_label, 1, Qt::AlignVCenter);
        texts->addWidget(m_value);
        texts->addWidget(m_chip);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
        column->setSpacing(AppSpacing::sm);
        column->addLayout(head);
        column->addLayout(texts);
    }
    setGrowth(growth);
    // Provisional: a tile without a parent is its own window here, so the size measured is not yet
    // that of the real one. showEvent() repeats this.
    fitLabel();
}

void ReportKpi::fitLabel()
{
    m_label->setMaxLines(BreakpointX::isTablet(window()->size()) ? 1 : 2);
}

// By now the tile sits in its final window, which may differ from the one at construction.
// eventFilter() compares against the m_window handed over here.
void ReportKpi::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow(this, m_window);
    fitLabel();
}

bool ReportKpi::eventFilter(QObject *watched, QEvent *event)
{
    // The tablet line follows the window, whose height alone may cross it.
    if (watched == m_window && event->type() == QEvent::Resize)
        fitLabel();
    return QWidget::eventFilter(watched, event);
}

void ReportKpi::setGrowth(std::optional<double> growth)
{
    m_growth = growth;
    if (growth)
        m_chip->setGrowth(*growth);
    // Hidden widgets take no room in the layout.
    m_chip->setVisible(growth.has_value());
}

// Goes by the stored growth and not by the chip's visibility, because a child of a window not yet
// shown counts as invisible.
ReportGrowthChip *ReportKpi::growthChip() const
{
    return m_growth ? m_chip : nullptr;
}

void ReportKpi::setValue(const QString &value)
{
    static_cast<ValueLabel *>(m_value)->setValue(value);
}

void ReportKpi::setAccent(QRgb accent)
{
    m_accent = accent;
    m_icon->setAccent(accent);
}

QString ReportKpi::label() const
{
    return m_label->text();
}

QString ReportKpi::value() const
{
    return m_value->text();
}

void ReportKpi::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(toColor(theme.colors.outline), AppTheme::outlineWidth));
    p.setBrush(toColor(theme.colors.surface));
    // The half-pixel inset keeps the outline, which is drawn centred on the edge, from being cut
    // off at the widget's border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radius,
                      AppTheme::radius);
}

ReportKpiGrid::ReportKpiGrid(const QList<ReportKpi *> &tiles, int columns, QWidget *parent)
    : ReportKpiGrid(QList<QWidget *>(tiles.begin(), tiles.end()), columns, parent)
{}

ReportKpiGrid::ReportKpiGrid(QList<QWidget *> tiles, int columns, QWidget *parent)
    : QWidget(parent)
    , m_tiles(std::move(tiles))
    , m_columns(columns)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(gap);
    for (QWidget *tile : m_tiles) {
        // The grid becomes the parent and so deletes the tiles with itself.
        tile->setParent(this);
        // Equal shares whatever the texts ask for.
        QSizePolicy policy = tile->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        tile->setSizePolicy(policy);
    }
    place();
}

// Narrow grids get two columns whatever was asked for: with columns = 4, a width of 719 gives 2
// and 720 gives 4. The lower bound of 1 matters because tileWidth() and place() divide by the
// result.
int ReportKpiGrid::columnsFor(int width, int columns)
{
    return width >= wideWidth ? std::max(1, columns) : 2;
}

// Takes the gaps off before sharing: 800 px in four columns is (800 - 3 * 12) / 4 = 191. Integer
// division drops any remainder.
int ReportKpiGrid::tileWidth(int width, int columns)
{
    const int shown = columnsFor(width, columns);
    return (width - (shown - 1) * gap) / shown;
}

void ReportKpiGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Within the same column count the layout stretches the tiles by itself. The first place() ran
    // in the constructor with a provisional width, which this corrects.
    if (columnsFor(width(), m_columns) != m_shown)
        place();
}

void ReportKpiGrid::place()
{
    m_shown = columnsFor(width(), m_columns);
    for (QWidget *tile : m_tiles)
        m_grid->removeWidget(tile);
    // QGridLayout does not forget columns once used. Going from four to two, the old third and
    // fourth would keep their stretch and take up half the width while empty.
    for (int i = 0; i < m_grid->columnCount(); ++i)
        m_grid->setColumnStretch(i, 0);
    // Fills row by row: with four columns, tile 5 lands in row 1, column 1. Columns left empty in
    // the last row still get their stretch below, so its tiles stay as wide as the others.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], i / m_shown, i % m_shown);
    for (int i = 0; i < m_shown; ++i)
        m_grid->setColumnStretch(i, 1);
}
