/*
 * Builds a centred column of icon, title, message and button once, in the constructor; the setters
 * then only refill, show or hide what is there. Message and button start hidden, and each setter
 * decides visibility afresh, so empty text hides its part again. Equal stretches at both ends keep
 * the block in the middle of the height it is given.
 */
#include "ui/core/widgets/bd_empty_state.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_icon_label.h"

#include <QLabel>
#include <QVBoxLayout>

BdEmptyState::BdEmptyState(const QIcon &icon, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    m_icon = new BdIconLabel(this);
    m_icon->setIcon(icon);
    m_icon->setTone(AppTextTone::Muted);
    m_icon->setIconSize(defaultIconSize);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_title = new QLabel(title, this);
    AppTheme::setTextRole(m_title, AppTextRole::TitleMedium);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new QLabel(this);
    AppTheme::setTextRole(m_message, AppTextRole::BodyMedium);
    AppTheme::setTextTone(m_message, AppTextTone::Muted);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();
    column->addSpacing(6);
    column->addWidget(m_message);
    m_button = new BdButton(QString(), BdButtonVariant::Primary, this);
    m_button->setExpand(false);
    m_button->hide();
    column->addSpacing(16);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void BdEmptyState::setIconSize(int side)
{
    m_icon->setIconSize(side);
}

void BdEmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void BdEmptyState::setAction(const QString &label, Handler onAction)
{
    m_button->setLabel(label);
    // Worked out before the move below, because a moved-from std::function has an unspecified
    // value and could no longer be tested.
    const bool shown = !label.isEmpty() && bool(onAction);
    m_button->setOnPressed(std::move(onAction));
    m_button->setVisible(shown);
}

BdButton *BdEmptyState::actionButton() const
{
    // Asks whether the button would show if this widget did, so the answer also holds before the
    // page is on screen.
    return m_button->isVisibleTo(this) ? m_button : nullptr;
}
