#include "ui/core/widgets/bd_switch_tile.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_mark.h"
#include "ui/core/widgets/bd_tap.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

BdSwitchTile::BdSwitchTile(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    AppTheme::setTextRole(m_title, AppTextRole::BodyLarge);
    m_title->setWordWrap(true);
    m_subtitle = new QLabel(this);
    AppTheme::setTextRole(m_subtitle, AppTextRole::BodySmall);
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    // The texts as one block beside the switch, however tall the row.
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    m_switch = new BdMark(BdMark::Kind::Switch, this);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    setMinimumHeight(AppTheme::controlHeight);
    // As tall as its wrapped texts at the width it gets: a fixed height would be the one of a
    // guessed width and squeeze the lines of a narrow row.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setOnChanged({});
}

void BdSwitchTile::setTitle(const QString &title)
{
    m_title->setText(title);
}

void BdSwitchTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void BdSwitchTile::setValue(bool value)
{
    m_value = value;
    m_switch->setChecked(value);
}

void BdSwitchTile::setOnChanged(Handler onChanged)
{
    m_onChanged = std::move(onChanged);
    const bool active = bool(m_onChanged);
    m_switch->setEnabled(active);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BdSwitchTile::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BdSwitchTile::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = BdTap::completes(m_pressed, *event, rect());
    m_pressed = false;
    if (tapped)
        tap();
}

void BdSwitchTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BdSwitchTile::tap()
{
    // A copy: the handler may replace itself while it runs.
    if (m_onChanged && isEnabled()) {
        const Handler run = m_onChanged;
        run(!m_value);
    }
}
