/*
 * Lays out a dialog as one column of heading, body and action row. Subclasses fill the body and
 * add their buttons while being built; the size is settled when the dialog is shown, because it
 * depends on what they added.
 */
#include "core/widgets/bd_dialog.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int minWidth = 280;
constexpr int preferredWidth = 400;
constexpr int screenMargin = 16;
constexpr int padding = 24;

} // namespace

BdDialog::BdDialog(QWidget *context, const QString &title)
    : QDialog(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the dialog inherit font and palette from its parent although it is a window of its own.
    setAttribute(Qt::WA_WindowPropagation);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);
    auto *heading = new QLabel(title, this);
    AppTheme::setTextRole(heading, AppTextRole::HeadlineSmall);
    heading->setWordWrap(true);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The leading stretch pushes the buttons added later to the right edge.
    m_actions->addStretch(1);
    column->addWidget(heading);
    column->addLayout(m_body);
    column->addSpacing(8);
    column->addLayout(m_actions);
}

BdButton *BdDialog::addAction(const QString &label, BdButtonVariant variant)
{
    auto *button = new BdButton(label, variant, this);
    button->setExpand(false);
    button->setFixedHeight(AppTheme::dialogActionHeight);
    // No default button: Enter must not confirm a destructive action by accident.
    button->setAutoDefault(false);
    m_actions->addWidget(button);
    return button;
}

void BdDialog::showEvent(QShowEvent *event)
{
    // Wrapped texts have no width of their own: take 400, or less on a narrow window, and the
    // height that goes with it.
    int room = preferredWidth;
    // A window 360 wide leaves 360 - 32 = 328; one of 300 would leave 268 and is raised to 280.
    if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr)
        room = qBound(minWidth, over->width() - 2 * screenMargin, preferredWidth);
    // heightForWidth() is not positive when nothing in the layout depends on the width, so the
    // size hint steps in. The size is fixed before the base handler, which positions the dialog by
    // it.
    setFixedSize(room, layout()->heightForWidth(room) > 0 ? layout()->heightForWidth(room)
                                                          : layout()->sizeHint().height());
    QDialog::showEvent(event);
}
