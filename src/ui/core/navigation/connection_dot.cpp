/*
 * Draws a small dot that tells whether the app is online, and a wrapper that puts the dot on the
 * corner of another widget. A change of the network or of the offline session runs render(), which
 * works out m_online and the tooltip and asks for a repaint in the matching colour. The wrapper
 * places the child and the dot by hand when it is resized, without a layout.
 */
#include "ui/core/navigation/connection_dot.h"

#include "application/core/connectivity/connectivity_providers.h"
#include "application/core/session/session_providers.h"
#include "ui/core/theme/app_theme.h"

#include <QPainter>

namespace {

constexpr QRgb onlineGreen = 0xFF16B070;
constexpr QRgb offlineRed = 0xFFD1436D;
constexpr double ringWidth = 1.5;

} // namespace

bool connectionDotOnline(bool networkUp, bool offlineSession)
{
    return networkUp && !offlineSession;
}

ConnectionDot::ConnectionDot(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setFixedSize(side, side);
    // The value passed in is ignored: render() reads both providers again, whichever of them
    // changed.
    const auto rerender = [this](const bool &) { render(); };
    container.listen<bool>(isOnlineProvider, this, rerender);
    container.listen<bool>(offlineSessionProvider, this, rerender);
    render();
}

void ConnectionDot::render()
{
    m_online = connectionDotOnline(m_container.read(isOnlineProvider),
                                   m_container.read(offlineSessionProvider));
    setToolTip(m_online ? QStringLiteral("Terhubung ke internet")
                        : QStringLiteral("Tidak ada koneksi internet"));
    update();
}

void ConnectionDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toColor(AppTheme::current().colors.surface), ringWidth));
    painter.setBrush(toColor(m_online ? onlineGreen : offlineRed));
    // A pen is centred on its outline, so the ellipse moves in by 0.75 and measures 7.5 across;
    // the 1.5 ring then ends at the edge of the 9 by 9 widget.
    const double inset = ringWidth / 2;
    painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

ConnectionDotBadge::ConnectionDotBadge(ProviderContainer &container, QWidget *child,
                                       QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_dot(new ConnectionDot(container, this))
{
    child->setParent(this);
    // The dot stands 1 beyond the child's top and right edges.
    setContentsMargins(0, 1, 1, 0);
    // The dot became a child of the badge before the child did, so it would otherwise lie beneath
    // it.
    m_dot->raise();
}

QSize ConnectionDotBadge::sizeHint() const
{
    return m_child->sizeHint() + QSize(1, 1);
}

void ConnectionDotBadge::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A badge of 41 by 41 gives the child 40 by 40 at (0, 1) and puts the dot at x 32, y 0.
    m_child->setGeometry(0, 1, width() - 1, height() - 1);
    m_dot->move(width() - ConnectionDot::side, 0);
}
