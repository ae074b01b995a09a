/*
 * Shows a bell with the number of waiting self-orders and opens their inbox on a click. Changes of
 * the module switch and of the count source both lead to render(), which reads the two afresh and
 * stores the count. Painting and visibility work from that stored number.
 */
#include "ui/core/navigation/self_order_inbox_indicator.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_badge.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/operations/operations_counter_sources.h"
#include "application/settings/feature_flags.h"

#include <QMouseEvent>
#include <QPainter>

SelfOrderInboxIndicator::SelfOrderInboxIndicator(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto rerender = [this](const auto &) { render(); };
    container.listen<bool>(featureEnabledProvider(QString(FeatureKeys::SelfOrder)), this, rerender);
    container.listen<std::shared_ptr<CountSource>>(incomingSelfOrderCountSourceProvider, this,
                                                   rerender);
    // Rendered once by hand, so the first look does not wait for a change to be reported.
    render();
}

void SelfOrderInboxIndicator::render()
{
    // A source without a value counts as 0, which hides the bell just as a switched-off module
    // does.
    const bool on = m_container.read(featureEnabledProvider(QString(FeatureKeys::SelfOrder)));
    // The source is not read while the module is off.
    m_count = on ? m_container.read(incomingSelfOrderCountSourceProvider)
                       ->state()
                       .valueOrNone()
                       .value_or(0)
                 : 0;
    setVisible(m_count > 0);
    setToolTip(QString::number(m_count) + QStringLiteral(" pesanan Self Order menunggu"));
    update();
}

void SelfOrderInboxIndicator::activate()
{
    m_container.read(routerProvider)->go(QStringLiteral("/selfOrderInboxPage"));
}

void SelfOrderInboxIndicator::paintEvent(QPaintEvent *)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        painter.fillRect(rect(), withOpacity(colors.onSurface, 0.06));
    QRectF icon(0, 0, 24, 24);
    // At the hinted size of 44 by 44 the icon spans 10 to 34 both ways, which puts the badge's
    // anchor at (34, 12).
    icon.moveCenter(QRectF(rect()).center());
    BdIcons::paint(painter, icon, BdIcon::NotificationsActive, toColor(colors.onSurface));
    BdBadge::paint(painter, QPointF(icon.right(), icon.top() + 2), BdBadge::text(m_count), font());
}

void SelfOrderInboxIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that took the press also gets the release, even outside its bounds; the position
    // check lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}
