/*
 * Lays out one list row: an optional icon, a title with a subtitle below it, and whatever trailing
 * widget is added at the end. Taps belong to the BdTappable base; this class only paints the shade
 * that the base reports.
 */
#include "ui/core/widgets/bd_list_tile.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

BdListTile::BdListTile(const QIcon &leading, const QString &title, QWidget *parent)
    : BdTappable(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 16, 8);
    m_row->setSpacing(16);
    // A null icon creates no widget, so the row has no gap in front of the title and m_icon stays
    // null, which setLeadingTone checks.
    if (!leading.isNull()) {
        m_icon = new BdIconLabel(this);
        m_icon->setIcon(leading);
        m_icon->setTone(AppTextTone::Muted);
        m_row->addWidget(m_icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new BdElidedLabel(AppTextRole::BodyLarge, 1, this);
    m_title->setText(title);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(m_subtitle, AppTextRole::BodySmall);
    AppTheme::setTextTone(m_subtitle, AppTextTone::Muted);
    // A hidden widget takes no room in a layout, so a title without a subtitle is centred alone.
    m_subtitle->hide();
    // The texts as one block, centred on the row's height whatever it is.
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    m_row->addLayout(texts, 1);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BdListTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString BdListTile::subtitle() const
{
    return m_subtitle->text();
}

void BdListTile::setTrailing(QWidget *trailing)
{
    // The trailing view stays whole; a long title gives way with its ellipsis.
    QSizePolicy policy = trailing->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Fixed);
    trailing->setSizePolicy(policy);
    trailing->setParent(this);
    // Appends to the row: a second call puts its widget after the first one.
    m_row->addWidget(trailing);
}

void BdListTile::setLeadingTone(AppTextTone tone)
{
    if (m_icon)
        m_icon->setTone(tone);
}

void BdListTile::setDense(bool dense)
{
    setMinimumHeight(dense ? 40 : 56);
    // The texts keep 40 - 8 = 32 px in a dense row and 56 - 16 = 40 px in a normal one.
    m_row->setContentsMargins(16, dense ? 4 : 8, 16, dense ? 4 : 8);
    m_title->setRole(dense ? AppTextRole::BodyMedium : AppTextRole::BodyLarge);
}

void BdListTile::paintEvent(QPaintEvent *)
{
    // Painted by the row itself, so the shade lies beneath the icon and texts, which are child
    // widgets.
    if (const auto shade = tapShade()) {
        QPainter painter(this);
        painter.fillRect(rect(), *shade);
    }
}

QWidget *bdListDivider(QWidget *parent)
{
    // Only the property marks this as a divider; a plain QFrame draws no frame of its own.
    auto *line = new QFrame(parent);
    line->setProperty("bdDivider", true);
    return line;
}
