/*
 * Leaves tab geometry, selection and scrolling to QTabBar and replaces its drawing. The
 * constructor's fit decides whether the tabs expand or get scroll buttons. The size hints reserve
 * room for the heavier label, Qt lays the tabs out from them, and the paint pass reads the
 * resulting rectangles back through tabRect().
 */
#include "ui/core/widgets/bd_tab_bar.h"

#include "ui/core/theme/app_theme.h"

#include <QFontMetrics>
#include <QPainter>

BdTabBar::BdTabBar(Fit fit, QWidget *parent)
    : QTabBar(parent)
    , m_fit(fit)
{
    setDrawBase(false);
    setDocumentMode(true);
    setElideMode(Qt::ElideNone);
    setExpanding(fit == Fit::Fill);
    setUsesScrollButtons(fit == Fit::Start);
    setCursor(Qt::PointingHandCursor);
    // paintEvent() draws only labels and the line, so the surface behind them comes from this
    // automatic fill with the Window colour.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    setPalette(palette);
}

QFont BdTabBar::labelFont(bool chosen) const
{
    QFont font = AppTheme::current().text.style(AppTextRole::LabelLarge).font();
    font.setWeight(chosen ? QFont::Bold : QFont::DemiBold);
    return font;
}

QSize BdTabBar::tabSizeHint(int index) const
{
    // Measured in the chosen (heavier) weight, so a label keeps its room when it is chosen.
    const int text = QFontMetrics(labelFont(true)).horizontalAdvance(tabText(index));
    // A label 60 px wide gives 60 + 2 * 16 = 92 by 48.
    return {text + 2 * labelPadding, barHeight};
}

// The same as the full hint, so that a crowded bar cannot shrink a tab below its label.
QSize BdTabBar::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

void BdTabBar::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        if (!tab.isValid() || !tab.intersects(rect()))
            continue;
        const bool chosen = i == currentIndex();
        const QColor tone = !isTabEnabled(i)
                                ? withOpacity(colors.onSurface, 0.38)
                                : toColor(chosen ? colors.primary : colors.onSurfaceVariant);
        painter.setFont(labelFont(chosen));
        painter.setPen(tone);
        painter.drawText(tab, Qt::AlignCenter, tabText(i));
        if (chosen) {
            // QRect::bottom() is the last row inside the tab, hence the + 1: a tab over rows 0 to
            // 47 gets its line from y 45 to 48.
            const QRectF line(tab.left(), tab.bottom() + 1 - indicatorHeight, tab.width(),
                              indicatorHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(toColor(colors.primary));
            painter.drawRoundedRect(line, 1.5, 1.5);
        }
    }
}
