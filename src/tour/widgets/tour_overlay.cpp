/*
 * Puts one tour step over a window and keeps input away from what lies behind it. The constructor
 * builds the spotlight and the card, then installs the overlay as event filter on both the window
 * and the application. The window's events are used to follow resizes and new children; those of
 * other objects go to swallowInput, which drops, passes or redirects input. m_filtering records
 * that the filters are installed, so releaseInput removes them once, whether dismiss() or the
 * destructor comes first.
 */
#include "tour/widgets/tour_overlay.h"

#include "tour/widgets/spotlight.h"

#include <QApplication>
#include <QEvent>

std::optional<QRectF> tourTargetRect(const QWidget *target, const QWidget *window)
{
    if (!target || !window || !target->isVisible() || target->window() != window)
        return std::nullopt;
    // mapTo adds up the offsets of the parents in between: a target at (20, 30) in a panel at
    // (100, 50) of the window starts at (120, 80), its size unchanged.
    return QRectF(QPointF(target->mapTo(window, QPoint(0, 0))), QSizeF(target->size()));
}

TourOverlay::TourOverlay(QWidget *window, const TourStep &step, QRectF target, int currentIndex,
                         int stepCount, QColor overlayColor, TooltipActions actions)
    : QWidget(window)
    , m_window(window)
    , m_target(step.target)
{
    setObjectName(QStringLiteral("tour_overlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_spotlight = new Spotlight(target, step.spotlightPadding, overlayColor,
                                HighlightShape::Rectangle, 0, this);
    m_card = new TooltipCard(step, target, currentIndex, stepCount, std::move(actions),
                             TooltipCard::entranceMs, QEasingCurve::OutCubic, this);
    setGeometry(window->rect());
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    m_filtering = true;
    show();
    raise();
}

TourOverlay::~TourOverlay()
{
    releaseInput();
}

void TourOverlay::dismiss()
{
    // The filters go first, since the object lives on until deleteLater takes effect and would
    // otherwise still see the application's events.
    releaseInput();
    hide();
    deleteLater();
}

void TourOverlay::releaseInput()
{
    if (!m_filtering)
        return;
    m_filtering = false;
    qApp->removeEventFilter(this);
    if (m_window)
        m_window->removeEventFilter(this);
}

void TourOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_spotlight->setGeometry(rect());
    m_card->setGeometry(rect());
}

bool TourOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            setGeometry(m_window->rect());
            // The target moves with the layout; follow it.
            if (const std::optional<QRectF> target = tourTargetRect(m_target, m_window)) {
                m_spotlight->setTarget(*target);
                m_card->setTarget(*target);
            }
        } else if (event->type() == QEvent::ChildAdded) {
            // Queued, so the raise runs from the event loop and ends up above a child that raises
            // itself while being set up.
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        }
        return false;
    }
    return swallowInput(watched, event);
}

bool TourOverlay::swallowInput(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    if (!isVisible() || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    // Other top-level windows, such as dialogs, keep their input.
    if (receiver->window() != m_window)
        return false;
    if (receiver == m_card || m_card->isAncestorOf(receiver))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted here, no shortcut of the window fires; the key then comes as a key press.
        event->accept();
        return true;
    }
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // A key the card passed up to its parents stops there; one meant for a widget behind the
    // tour goes to the card.
    if (key && !m_forwarding && !receiver->isAncestorOf(m_card)) {
        // The flag keeps a key event raised during the send from being forwarded a second time.
        m_forwarding = true;
        QCoreApplication::sendEvent(m_card, event);
        m_forwarding = false;
    }
    return true;
}
