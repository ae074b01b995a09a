/*
 * Draws one status row whose icon, value and colour arrive together through set(), which stores
 * the icon and colour, styles the value label and has paintIcon() redraw the glyph. With no colour
 * given, both parts use the theme's onSurfaceVariant, and changeEvent() repeats set() on a palette
 * change to pick up its new value.
 */
#include "ui/settings/sync_status_row.h"

#include "ui/core/theme/app_style_sheet.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

SyncStatusRow::SyncStatusRow(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(iconSide, iconSide);
    m_label = new QLabel(label, this);
    AppTheme::setTextRole(m_label, AppTextRole::BodyMedium);
    m_value = new QLabel(this);
    AppTheme::setTextRole(m_value, AppTextRole::BodyMedium);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    row->addWidget(m_iconLabel);
    row->addWidget(m_label, 1);
    row->addWidget(m_value);
}

void SyncStatusRow::set(BdGlyphs::Glyph icon, const QString &value, std::optional<QRgb> color)
{
    m_icon = icon;
    m_color = color;
    m_value->setText(value);
    // The style sheet's text colour for the role would win over a palette: set it here.
    const QRgb shown = color.value_or(AppTheme::current().colors.onSurfaceVariant);
    m_value->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(AppStyleSheet::color(shown)));
    paintIcon();
}

QString SyncStatusRow::label() const
{
    return m_label->text();
}

QString SyncStatusRow::value() const
{
    return m_value->text();
}

void SyncStatusRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The muted colour follows the theme.
    if (event->type() == QEvent::PaletteChange && !m_color && m_icon)
        set(m_icon, value(), m_color);
}

void SyncStatusRow::paintIcon()
{
    // A null glyph function means a row without an icon, and calling it below would crash.
    if (!m_icon) {
        m_iconLabel->clear();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 36 by 36 pixels, while the glyph still draws into an 18 by 18 square.
    QPixmap pixmap(QSize(iconSide, iconSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    m_icon(painter, QRectF(0, 0, iconSide, iconSide),
           toColor(m_color.value_or(AppTheme::current().colors.onSurfaceVariant)));
    painter.end();
    m_iconLabel->setPixmap(pixmap);
}
