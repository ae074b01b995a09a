/*
 * Builds two small unparented widgets, a themed label and a thin rule, for the caller to place in
 * a layout or parent.
 */
#include "ui/core/widgets/bd_text_label.h"

#include <QFrame>
#include <QLabel>

QLabel *bdTextLabel(const QString &text, AppTextRole role, AppTextTone tone)
{
    auto *out = new QLabel(text);
    out->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(out, role);
    AppTheme::setTextTone(out, tone);
    return out;
}

QFrame *bdRule(Qt::Orientation orientation)
{
    auto *out = new QFrame;
    out->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    if (orientation == Qt::Horizontal)
        out->setFixedHeight(1);
    else
        out->setFixedWidth(1);
    // The colour is written into the style sheet once, from the theme current at creation.
    out->setStyleSheet(QStringLiteral("background: %1; border: none;")
                           .arg(toColor(AppTheme::current().colors.outline).name()));
    return out;
}
