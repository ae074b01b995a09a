/*
 * Shows a timed message bar as a direct child of the outermost window. success(), error() and
 * info() go through show(), which finds the host, removes the bar already there, then builds,
 * places and raises the new one. The bar follows its host's resizes through an event filter, and
 * its own timer hides and deletes it, so callers need not keep a pointer.
 */
#include "ui/core/widgets/bd_snackbar.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int margin = 16;
constexpr int padding = 16;
constexpr int iconGap = 12;
constexpr int maxWidth = 640;
constexpr QRgb white = 0xFFFFFFFF;

// The page's host: the outermost window, so a snackbar asked for from a dialog shows on the page.
QWidget *hostOf(const QWidget *context)
{
    // window() stops at a dialog, which is a window itself; the loop goes on from the dialog's
    // parent until a window has none.
    QWidget *host = context->window();
    while (host->parentWidget())
        host = host->parentWidget()->window();
    return host;
}

} // namespace

void BdSnackbar::success(QWidget *context, const QString &message)
{
    show(context, BdSnackbarKind::Success, message);
}

void BdSnackbar::error(QWidget *context, const QString &message)
{
    show(context, BdSnackbarKind::Error, message);
}

void BdSnackbar::info(QWidget *context, const QString &message)
{
    show(context, BdSnackbarKind::Info, message);
}

BdSnackbar *BdSnackbar::shownOn(const QWidget *context)
{
    const QWidget *host = hostOf(context);
    const auto bars = host->findChildren<BdSnackbar *>(QString(), Qt::FindDirectChildrenOnly);
    // A replaced or expired bar is hidden at once but deleted later, so it may still be among the
    // children. isHidden() also lets a bar count while the host itself is not on screen.
    for (BdSnackbar *bar : bars) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

QRgb BdSnackbar::background(BdSnackbarKind kind)
{
    switch (kind) {
    case BdSnackbarKind::Success:
        return 0xFF16B070;
    case BdSnackbarKind::Error:
        // Taken from the light scheme whatever theme is current, so the bar looks the same in
        // each.
        return AppColorScheme::light().error;
    case BdSnackbarKind::Info:
        return 0xFF14181B;
    }
    return 0xFF14181B;
}

QString BdSnackbar::message() const
{
    return m_text->text();
}

void BdSnackbar::show(QWidget *context, BdSnackbarKind kind, const QString &message)
{
    Q_ASSERT(context);
    QWidget *host = hostOf(context);
    // Replace, never queue: the old message goes at once.
    if (BdSnackbar *old = shownOn(host)) {
        old->hide();
        old->deleteLater();
    }
    auto *bar = new BdSnackbar(host, kind, message);
    // Placed before it is shown, so it doesn't appear at a default position first.
    bar->place();
    // The qualified name is needed because the static show() of this class hides the one in
    // QWidget.
    bar->QWidget::show();
    bar->raise();
}

BdSnackbar::BdSnackbar(QWidget *host, BdSnackbarKind kind, const QString &message)
    : QWidget(host)
    , m_kind(kind)
    , m_timer(new QTimer(this))
{
    auto *row = new QHBoxLayout(this);
    // The icon is painted in the left padding.
    row->setContentsMargins(padding + AppTheme::iconSize + iconGap, 14, padding, 14);
    m_text = new QLabel(message, this);
    m_text->setWordWrap(true);
    m_text->setFont(AppTheme::current().text.bodyMedium.font());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, toColor(white));
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
    // The bar gets no resize event when only its parent changes size, so it watches the host. Qt
    // drops the filter when the bar is destroyed.
    host->installEventFilter(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(displayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    m_timer->start();
}

void BdSnackbar::place()
{
    const QWidget *host = parentWidget();
    // A host 400 px wide gives 400 - 2 * 16 = 368; from 672 px up the bar stays at 640.
    const int width = qMin(host->width() - 2 * margin, maxWidth);
    // The message wraps, so the height has to be asked for at the width just chosen.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - margin - height, width, height);
}

bool BdSnackbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The resize is only observed; the base class lets it go on to the host.
    return QWidget::eventFilter(watched, event);
}

void BdSnackbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), AppTheme::radius, AppTheme::radius);
    painter.fillPath(path, toColor(background(m_kind)));
    const QRectF icon(padding, (height() - AppTheme::iconSize) / 2.0, AppTheme::iconSize,
                      AppTheme::iconSize);
    switch (m_kind) {
    case BdSnackbarKind::Success:
        BdGlyphs::checkCircle(painter, icon, toColor(white));
        break;
    case BdSnackbarKind::Error:
        BdGlyphs::alertCircle(painter, icon, toColor(white));
        break;
    case BdSnackbarKind::Info:
        BdGlyphs::infoCircle(painter, icon, toColor(white));
        break;
    }
}
