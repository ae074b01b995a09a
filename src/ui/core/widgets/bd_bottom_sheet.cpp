/*
 * Lays a widget over the whole host window, paints the scrim on itself and holds the content in a
 * child panel at the bottom edge. place() computes all the geometry; it runs on construction, on a
 * new header, and through the event filter when the host resizes or the content asks for a new
 * layout. A scrim press, Escape, a back request and outside callers all end in dismiss(), which
 * closes the sheet once.
 */
#include "ui/core/widgets/bd_bottom_sheet.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_sheet_handle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr double scrimOpacity = 0.32;
constexpr int cornerRadius = AppTheme::radius;

QWidget *hostOf(const QWidget *context)
{
    return context->window();
}

// The panel: a surface with rounded top corners and square bottom ones.
class SheetPanel final : public QWidget
{
public:
    explicit SheetPanel(QWidget *parent)
        : QWidget(parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(AppTheme::current().colors.surface));
        // The box reaches one radius below the widget, where painting is clipped, so the lower
        // rounded corners fall outside and the visible bottom edge is square.
        const QRectF box = rect().adjusted(0, 0, 0, cornerRadius);
        painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    }
};

} // namespace

BdBottomSheet *BdBottomSheet::open(QWidget *context, QWidget *body, double maxHeightShare,
                                   int maxWidth)
{
    // The constructor records the focused widget, so it has to run before setFocus below moves the
    // focus to the sheet.
    auto *sheet = new BdBottomSheet(hostOf(context), body, maxHeightShare, maxWidth);
    sheet->show();
    sheet->raise();
    sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

BdBottomSheet *BdBottomSheet::shownOn(const QWidget *context)
{
    const auto sheets =
        hostOf(context)->findChildren<BdBottomSheet *>(QString(), Qt::FindDirectChildrenOnly);
    for (BdBottomSheet *sheet : sheets) {
        // A dismissed sheet stays a child of the window until its deferred deletion runs, so it
        // must be passed over here.
        if (!sheet->m_dismissed)
            return sheet;
    }
    return nullptr;
}

BdBottomSheet::BdBottomSheet(QWidget *host, QWidget *body, double maxHeightShare, int maxWidth)
    : QWidget(host)
    , m_body(body)
    , m_previousFocus(QApplication::focusWidget())
    , m_maxHeightShare(maxHeightShare)
    , m_maxWidth(maxWidth)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new SheetPanel(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BdSheetHandle(m_panel));
    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body sits on the panel's surface, not on the page's background.
    QPalette surface = m_scroll->palette();
    surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    m_scroll->viewport()->setPalette(surface);
    m_scroll->viewport()->setAutoFillBackground(true);
    body->setPalette(surface);
    body->setAutoFillBackground(true);
    // The panel draws the sheet's one handle; a body built to stand alone may bring its own.
    for (BdSheetHandle *extra : body->findChildren<BdSheetHandle *>())
        extra->hide();
    // The scroll area takes ownership of the body.
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    host->installEventFilter(this);
    // A body whose content changes (a list that loads, a view that swaps) is fitted again.
    body->installEventFilter(this);
    place();
}

void BdBottomSheet::setHeader(QWidget *header)
{
    if (m_header)
        m_header->deleteLater();
    m_header = header;
    header->setParent(m_panel);
    QPalette surface = header->palette();
    surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    header->setPalette(surface);
    header->setAutoFillBackground(true);
    // Index 0 is the handle, so 1 puts the header above the scroll area, outside what scrolls.
    static_cast<QVBoxLayout *>(m_panel->layout())->insertWidget(1, header);
    // A child added to a parent that is already visible stays hidden until it is shown.
    header->show();
    header->installEventFilter(this);
    place();
}

void BdBottomSheet::dismiss()
{
    if (m_dismissed)
        return;
    // Set before anything else, so that a call back into dismiss() from a focus change or a signal
    // handler returns at once.
    m_dismissed = true;
    hide();
    // The focus goes back before the signal, leaving handlers free to move it elsewhere. The
    // guarded pointer is null if that widget has been deleted meanwhile.
    if (m_previousFocus)
        m_previousFocus->setFocus();
    Q_EMIT dismissed();
    // Deferred, because dismiss() is also called from the sheet's own event handlers, which still
    // have to return.
    deleteLater();
}

void BdBottomSheet::place()
{
    QWidget *host = parentWidget();
    setGeometry(host->rect());
    const int width = std::min(host->width(), m_maxWidth);
    const auto heightOf = [width](const QWidget *part) {
        if (!part)
            return 0;
        // Wrapped content needs its height at the panel's width; a result of 0 or less means the
        // height does not depend on it, and the size hint serves.
        const int forWidth = part->heightForWidth(width);
        return forWidth > 0 ? forWidth : part->sizeHint().height();
    };
    const int handle = BdSheetHandle().sizeHint().height();
    const int wanted = handle + heightOf(m_header) + heightOf(m_body);
    // In a window 1000 by 800 with a share of 0.5 and a width limit of 640, content wanting 300
    // gives a panel at x 180, y 500. Content wanting 900 is cut to 400 at y 400, and the body
    // scrolls.
    const int height = std::min(wanted, int(host->height() * m_maxHeightShare));
    m_panel->setGeometry((host->width() - width) / 2, host->height() - height, width, height);
}

bool BdBottomSheet::event(QEvent *event)
{
    if (event->type() == BdBackRequest::eventType()) {
        event->accept();
        dismiss();
        return true;
    }
    // Escape belongs to the sheet while it shows, before any window shortcut.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // This only claims the key: Qt then delivers it as an ordinary key press, and
        // keyPressEvent does the dismissing.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool BdBottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize)
        || ((watched == m_body || watched == m_header) && event->type() == QEvent::LayoutRequest)) {
        place();
    }
    // The event is observed, not consumed, so the host, body or header still handles it.
    return QWidget::eventFilter(watched, event);
}

void BdBottomSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(qRgb(0, 0, 0), scrimOpacity));
}

void BdBottomSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses the panel's children leave unhandled also arrive here and are ignored by this test.
    // The base handler is not called, since it would pass the press on to the window below.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void BdBottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}
