/*
 * Paints a box holding one line of text and a down chevron, and hands clicks and key presses to a
 * single handler. The text, placeholder and fill setters store their value and request a repaint,
 * and paintEvent reads that state afresh. Mouse and keyboard input both end in tap(), which alone
 * checks for a handler and the enabled state.
 */
#include "ui/core/widgets/bd_picker_field.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"
#include "ui/core/widgets/bd_tap.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

BdPickerField::BdPickerField(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(AppTheme::controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void BdPickerField::setText(const QString &text)
{
    m_text = text;
    update();
}

void BdPickerField::setPlaceholder(bool placeholder)
{
    m_placeholder = placeholder;
    update();
}

void BdPickerField::setOnTap(Handler onTap)
{
    m_onTap = std::move(onTap);
    // An empty handler is allowed: the field then shows the plain arrow, and tap() does nothing.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BdPickerField::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

QSize BdPickerField::sizeHint() const
{
    const QFontMetrics metrics(AppTheme::current().text.bodyLarge.font());
    // Text, both side paddings, the chevron and the 8 px gap before it, the same parts paintEvent
    // lays out.
    const int width =
        metrics.horizontalAdvance(m_text) + 2 * AppTheme::fieldPaddingX + AppTheme::iconSize + 8;
    return {qMax(width, 160), AppTheme::controlHeight};
}

QSize BdPickerField::minimumSizeHint() const
{
    return {2 * AppTheme::fieldPaddingX + AppTheme::iconSize + 24, AppTheme::controlHeight};
}

void BdPickerField::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(theme.kit.disabledOpacity);
    const bool focused = hasFocus();
    const double width = focused ? AppTheme::focusedBorderWidth : AppTheme::outlineWidth;
    // The pen is centred on its path, so the box is inset by half the line width to keep the whole
    // border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, AppTheme::radius, AppTheme::radius);
    if (m_filled)
        painter.fillPath(path, toColor(theme.colors.inputFill));
    painter.setPen(QPen(toColor(focused ? theme.colors.primary : theme.colors.outline), width));
    painter.drawPath(path);

    // Adding width / 2 back cancels the box's inset, so the chevron stays put when focus changes
    // the border width.
    const QRectF iconBox(box.right() - AppTheme::fieldPaddingX - AppTheme::iconSize + width / 2,
                         (height() - AppTheme::iconSize) / 2.0, AppTheme::iconSize,
                         AppTheme::iconSize);
    BdGlyphs::chevronDown(painter, iconBox, toColor(theme.colors.onSurfaceVariant));

    const AppTextStyle style = theme.text.bodyLarge;
    painter.setFont(style.font());
    painter.setPen(toColor(m_placeholder ? theme.colors.onSurfaceVariant : style.color));
    const QRect textBox(AppTheme::fieldPaddingX, 0,
                        int(iconBox.left()) - 8 - AppTheme::fieldPaddingX, height());
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void BdPickerField::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BdPickerField::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = BdTap::completes(m_pressed, *event, rect());
    // Cleared before tap(), so the handler runs with the press already over.
    m_pressed = false;
    if (tapped)
        tap();
}

void BdPickerField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tap();
        return;
    default:
        // Other keys go to the base class, which ignores them, so they can reach the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
}

void BdPickerField::tap()
{
    if (m_onTap && isEnabled())
        m_onTap();
}
