/*
 * Builds a clickable row of a badged icon and a name label, and opens the account page on a left
 * click. The constructor and each notice from the user provider, resize or re-parenting lead to
 * render(), which reads the user and the window size afresh. Name, label visibility, margins and
 * tooltip are therefore set together and cannot disagree.
 */
#include "ui/core/navigation/app_bar_account_action.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/connection_dot.h"
#include "application/common/shell_language.h"
#include "application/core/session/session_providers.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

AppBarAccountAction::AppBarAccountAction(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    auto *person = new BdIconLabel;
    person->setIcon(BdIcons::icon(BdIcon::AccountCircle));
    person->setIconSize(24);
    person->setTone(AppTextTone::Muted);
    m_icon = new ConnectionDotBadge(container, person, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_label = new BdElidedLabel(AppTextRole::LabelLarge, 1, this);
    m_label->setWeight(600);
    m_label->setMaximumWidth(maxNameWidth);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    container.listen<std::optional<DirectusUser>>(signedInUserProvider, this,
                                                  [this](const auto &) { render(); });
    render();
}

bool AppBarAccountAction::showsName() const
{
    return BreakpointX::isTablet(window()->size());
}

// Without a signed-in user the name falls back to the shell text for "Pengguna". The tooltip is
// cleared on tablets, where the label already shows the name.
void AppBarAccountAction::render()
{
    const std::optional<DirectusUser> user = m_container.read(signedInUserProvider);
    m_name = user ? user->displayName() : shellText(m_container, QStringLiteral("Pengguna"));
    m_label->setText(m_name);
    const bool tablet = showsName();
    m_label->setVisible(tablet);
    layout()->setContentsMargins(tablet ? 16 : 10, 0, tablet ? 16 : 10, 0);
    setToolTip(tablet ? QString() : m_name);
}

void AppBarAccountAction::activate()
{
    m_container.read(routerProvider)->go(QStringLiteral("/accountPage"));
}

// The release must still lie inside the widget, so dragging off before letting go cancels the tap.
void AppBarAccountAction::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

// Renders only when the label's visibility no longer fits the window's size class, so ordinary
// resizes cost one comparison.
void AppBarAccountAction::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_label->isVisible() != showsName())
        render();
}

// showsName() measures window(), which can be a different window after a move to another parent.
void AppBarAccountAction::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        render();
}
