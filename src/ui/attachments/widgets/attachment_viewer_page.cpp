/*
 * Shows a list of photos one at a time on a black page, with zooming, panning and sideways paging.
 * The page builds one view per path in a stacked widget, and each view repaints once the future
 * that reads its image has finished. Wheel, pinch and native zoom input all end in zoomBy(), and
 * both zooming and dragging pass through clampPan() to keep the pan in bounds. The zoom decides
 * what a drag means: above 1 it moves the photo, at 1 a long enough one emits swiped(), which the
 * page turns into a showPage() call.
 */
#include "ui/attachments/widgets/attachment_viewer_page.h"

#include "ui/core/navigation/pushed_page.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_icons.h"
#include "application/attachments/attachment_actions.h"

#include <QAbstractButton>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A drag this far sideways on a photo that is not zoomed turns the page.
constexpr double swipeDistance = 80;

// The back arrow of the black top bar, in white.
class BackButton final : public QAbstractButton
{
public:
    explicit BackButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(AppTheme::appBarHeight, AppTheme::appBarHeight);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Kembali"));
        setObjectName(QStringLiteral("attachmentViewerBack"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), QSizeF(24, 24));
        // Moves the 24 by 24 icon box so that its centre meets the button's centre; in a button 56
        // pixels wide the shift would be 28 - 12 = 16.
        BdIcons::paint(painter, box.translated(QRectF(rect()).center() - box.center()),
                       BdIcon::ArrowBack, Qt::white);
    }
};

} // namespace

AttachmentImageView::AttachmentImageView(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("attachmentImageView"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    whenFinished(AttachmentActions::readImage(path), this, [this](const QFuture<QImage> &done) {
        // A future can finish without a result, and result() may only be called when there is one.
        // The null image left in that case, together with m_loaded, is what isBroken() and
        // paintEvent() recognise as a failed read.
        m_image = done.resultCount() ? done.result() : QImage();
        m_loaded = true;
        update();
    });
}

// Gives the rectangle the photo covers in view coordinates, which may reach outside the view. An
// 800x400 photo in a 400x300 view is scaled to 400x200; at zoom 2 without pan it becomes 800x400
// with its top left at (-200, -50). Photos smaller than the view are enlarged to fit as well.
QRectF AttachmentImageView::fittedRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF size = m_image.size();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    size *= m_zoom;
    const QPointF centre = QRectF(rect()).center() + m_pan;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void AttachmentImageView::clampPan()
{
    if (m_image.isNull() || m_zoom <= 1.0) {
        m_pan = {};
        return;
    }
    const QRectF shown = fittedRect();
    // Half of what sticks out is the furthest the photo may move without baring an edge: 1000
    // pixels shown in a 400 pixel view allow a pan of 300 either way. A side that fits entirely
    // gets 0 and stays centred.
    const double spareX = std::max(0.0, (shown.width() - width()) / 2);
    const double spareY = std::max(0.0, (shown.height() - height()) / 2);
    m_pan.setX(std::clamp(m_pan.x(), -spareX, spareX));
    m_pan.setY(std::clamp(m_pan.y(), -spareY, spareY));
}

void AttachmentImageView::zoomBy(double factor, QPointF around)
{
    const double next = std::clamp(m_zoom * factor, 1.0, maxZoom);
    // Clamping returns the exact limit, so this comparison catches further zooming at 1.0 or
    // maxZoom and saves the repaint.
    if (next == m_zoom)
        return;
    // The point under the cursor stays where it is.
    const QPointF centre = QRectF(rect()).center() + m_pan;
    const QPointF offset = around - centre;
    // With the photo's centre at 200, the cursor at 300 and the zoom going from 1 to 2, the offset
    // is 100 and the pan changes by 100 - 200 = -100. The centre lands on 100, and the point that
    // was 100 away from it is now 200 away, still at 300.
    m_pan += offset - offset * (next / m_zoom);
    m_zoom = next;
    // Must follow the new m_zoom, because the bounds are computed from fittedRect(), which uses
    // it. Near an edge this correction wins over keeping the point under the cursor.
    clampPan();
    update();
}

void AttachmentImageView::resetZoom()
{
    m_zoom = 1.0;
    m_pan = {};
    update();
}

bool AttachmentImageView::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gesture = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gesture->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomBy(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        if (native->gestureType() == Qt::ZoomNativeGesture) {
            // The native value is a change relative to the current scale, so 0.05 becomes a factor
            // of 1.05.
            zoomBy(1.0 + native->value(), native->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void AttachmentImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_loaded)
        return;
    if (m_image.isNull()) {
        painter.setPen(QColor(0xBD, 0xBD, 0xBD));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Berkas tidak ditemukan"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(), m_image);
}

void AttachmentImageView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120. One notch up zooms by 1.25, one down by 0.8, and finer
    // devices give fractions of a step. A purely horizontal scroll has no steps and is left to the
    // parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void AttachmentImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The press position stays fixed for measuring a swipe on release, while m_lastMove advances
    // with each panning move.
    m_pressAt = event->position();
    m_lastMove = event->position();
}

void AttachmentImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || m_zoom <= 1.0)
        return;
    m_pan += event->position() - m_lastMove;
    m_lastMove = event->position();
    clampPan();
    update();
}

void AttachmentImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const double dx = event->position().x() - m_pressAt.x();
    // Dragging left brings in the next photo: from x = 300 to 200, dx is -100 and the signal
    // carries 1. A drag of 79 pixels does nothing.
    if (m_zoom <= 1.0 && std::abs(dx) >= swipeDistance)
        Q_EMIT swiped(dx < 0 ? 1 : -1);
}

AttachmentViewerPage::AttachmentViewerPage(const QStringList &paths, int start, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("attachmentViewerPage"));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
    setFocusPolicy(Qt::StrongFocus);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("attachmentViewerBar"));
    bar->setFixedHeight(AppTheme::appBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 16, 0);
    barRow->setSpacing(8);
    auto *back = new BackButton(bar);
    connect(back, &QAbstractButton::clicked, this, [this] { PushedPage::pop(this); });
    barRow->addWidget(back);
    m_title = new QLabel(QStringLiteral("Lampiran %1/%2").arg(start + 1).arg(paths.size()), bar);
    m_title->setObjectName(QStringLiteral("attachmentViewerTitle"));
    AppTheme::setTextRole(m_title, AppTextRole::TitleMedium);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    barRow->addWidget(m_title, 1);

    m_pages = new QStackedWidget(this);
    for (const QString &path : paths) {
        auto *view = new AttachmentImageView(path, m_pages);
        // The target is worked out from the page current at the time of the swipe. At either end
        // it falls outside the range and showPage() ignores it, so paging does not wrap around.
        connect(view, &AttachmentImageView::swiped, this,
                [this](int direction) { showPage(currentIndex() + direction); });
        m_pages->addWidget(view);
    }
    // Brings start into range: with three photos 7 becomes 2, and a negative start becomes 0.
    m_pages->setCurrentIndex(std::max(0, std::min(start, int(paths.size()) - 1)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_pages, 1);
    // The arrow and Escape keys are handled by the page itself, so it asks for keyboard focus as
    // soon as it is built.
    setFocus();
}

QString AttachmentViewerPage::title() const
{
    return m_title->text();
}

int AttachmentViewerPage::currentIndex() const
{
    return m_pages->currentIndex();
}

AttachmentImageView *AttachmentViewerPage::currentView() const
{
    return qobject_cast<AttachmentImageView *>(m_pages->currentWidget());
}

void AttachmentViewerPage::showPage(int index)
{
    if (index < 0 || index >= m_pages->count() || index == currentIndex())
        return;
    // Resets the photo being left while it is still the current one, so coming back to it finds it
    // fitted again.
    if (AttachmentImageView *leaving = currentView())
        leaving->resetZoom();
    m_pages->setCurrentIndex(index);
}

void AttachmentViewerPage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        showPage(currentIndex() - 1);
        return;
    case Qt::Key_Right:
        showPage(currentIndex() + 1);
        return;
    case Qt::Key_Escape:
        PushedPage::pop(this);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
