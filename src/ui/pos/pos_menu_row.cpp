/*
 * Menu rows that paint themselves from a fixed look and react to hover and tap, plus the helper
 * that puts one into a menu. QWidgetAction lets a QMenu hold such a widget as an entry, so a tap
 * reaches the row's own mouse handler and not the menu's. The row then calls the closure built in
 * addPosMenuRow, which handles both the closing and the action.
 */
#include "ui/pos/pos_menu_row.h"

#include "ui/core/theme/app_theme.h"
#include "ui/pos/pos_catalog_view.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include <utility>

PosMenuRow::PosMenuRow(PosMenuRowLook look, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("posMenuRow"));
    setFixedHeight(rowHeight);
    setMinimumWidth(220);
    setEnabled(m_look.enabled);
    setAccessibleName(m_look.text);
    setMouseTracking(true);
}

void PosMenuRow::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && m_look.enabled)
        painter.fillRect(rect(), toColor(theme.colors.surfaceContainerHighest));
    QColor color = m_look.color.value_or(toColor(theme.colors.onSurface));
    if (!m_look.enabled)
        color.setAlphaF(0.38);
    BdIcons::paint(painter, QRectF(16, (height() - 20) / 2.0, 20, 20), m_look.icon, color);
    painter.setFont(theme.text.style(AppTextRole::BodyLarge).font());
    painter.setPen(color);
    const int switchRoom = m_look.switchOn ? 40 + 12 : 0;
    // The text starts after icon and gap, at 16 + 20 + 12 = 48. At the minimum width of 220 it
    // gets 156 px, or 104 once a switch takes its 40 and a gap of 12; longer text is elided.
    const QRect textBox(16 + 20 + 12, 0, width() - 48 - 16 - switchRoom, height());
    painter.drawText(
        textBox, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(m_look.text, Qt::ElideRight, textBox.width()));
    if (m_look.switchOn)
        paintPosSwitch(painter, QRectF(width() - 16 - 40, height() / 2.0 - 11, 40, 22),
                       *m_look.switchOn, m_look.enabled);
}

void PosMenuRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void PosMenuRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void PosMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does nothing, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && m_look.enabled && m_onTap)
        m_onTap();
}

QAction *addPosMenuRow(QMenu *menu, const PosMenuRowLook &look, std::function<void()> onTap)
{
    auto *action = new QWidgetAction(menu);
    action->setText(look.text);
    const QPointer<QMenu> shown(menu);
    action->setDefaultWidget(new PosMenuRow(look, [shown, onTap = std::move(onTap)] {
        if (shown)
            shown->close();
        if (onTap)
            onTap();
    }));
    action->setEnabled(look.enabled);
    menu->addAction(action);
    return action;
}
