#include "ui/core/widgets/bd_dialog.h"

#include "ui/core/widgets/bd_icon_label.h"

#include <QEvent>
#include <QGuiApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 32;
// A body never shrinks below this while it scrolls.
constexpr int minBodyHeight = 48;

// The window's cover while a dialog shows: the kit's barrier colour over the live page.
class DialogBarrier final : public QWidget
{
public:
    explicit DialogBarrier(QWidget *host)
        : QWidget(host)
    {
        setObjectName(QStringLiteral("bdDialogBarrier"));
        setGeometry(host->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), toColor(AppTheme::current().kit.barrier));
    }
};

// The outermost window: a dialog asked for from a dialog dims the page, not the first dialog.
QWidget *outermostWindow(QWidget *context)
{
    QWidget *window = context->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

} // namespace

BdDialog::BdDialog(QWidget *context, const QString &title)
    : QDialog(context, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_WindowPropagation);
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);

    m_icon = new BdIconLabel(this);
    m_icon->setIconSize(iconSide);
    m_icon->hide();
    m_title = new QLabel(title, this);
    AppTheme::setTextRole(m_title, AppTextRole::HeadlineSmall);
    m_title->setWordWrap(true);

    m_bodyWidget = new QWidget;
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Only a layout: focus goes straight to the first control in the body.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_bodyWidget);
    // The scroll area keeps its body's layout requests to itself: the dialog listens for them.
    m_bodyWidget->installEventFilter(this);
    // The body lies on the dialog's surface, not on a fill of its own.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_bodyWidget->setAutoFillBackground(false);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actions->setSpacing(8);
    m_actions->addStretch(1);

    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_scroll);
    column->addSpacing(8);
    column->addLayout(m_actions);
}

BdDialog::~BdDialog()
{
    removeBarrier();
}

void BdDialog::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    if (isVisible())
        fit();
}

void BdDialog::setIcon(const QIcon &icon, AppTextTone tone)
{
    m_icon->setIcon(icon);
    m_icon->setTone(tone);
    m_icon->setVisible(!icon.isNull());
    m_title->setAlignment(icon.isNull() ? Qt::AlignLeft : Qt::AlignHCenter);
}

BdButton *BdDialog::addAction(const QString &label, BdButtonVariant variant)
{
    auto *button = new BdButton(label, variant, this);
    button->setExpand(false);
    button->setFixedHeight(AppTheme::dialogActionHeight);
    // No default button: Enter must not confirm a destructive action by accident.
    button->setAutoDefault(false);
    m_actions->addWidget(button);
    m_actionButtons << button;
    return button;
}

bool BdDialog::actionsStacked() const
{
    return m_actions->direction() == QBoxLayout::BottomToTop;
}

void BdDialog::stackActionsIfNarrow(int inner)
{
    int wanted = 0;
    int shown = 0;
    for (const BdButton *button : std::as_const(m_actionButtons)) {
        if (button->isHidden())
            continue;
        // A stacked button is full width: its whole label is what it asks for side by side.
        wanted += button->sizeHint().width();
        ++shown;
    }
    wanted += qMax(0, shown - 1) * m_actions->spacing();
    const bool stack = shown > 1 && wanted > inner;
    if (stack == actionsStacked())
        return;
    m_actions->setDirection(stack ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
    for (BdButton *button : std::as_const(m_actionButtons))
        button->setExpand(stack);
}

QWidget *BdDialog::host() const
{
    QWidget *context = parentWidget();
    return context ? outermostWindow(context) : nullptr;
}

bool BdDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A child that appears, hides or rewraps asks for a new layout: the size follows.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fit();
    return handled;
}

bool BdDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bodyWidget && event->type() == QEvent::LayoutRequest && isVisible()) {
        const bool handled = QDialog::eventFilter(watched, event);
        fit();
        return handled;
    }
    if (watched == m_watchedHost
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        if (m_barrier)
            m_barrier->setGeometry(m_watchedHost->rect());
        fit();
    }
    return QDialog::eventFilter(watched, event);
}

void BdDialog::showEvent(QShowEvent *event)
{
    if (QWidget *over = host(); over && !m_barrier) {
        m_barrier = new DialogBarrier(over);
        m_barrier->show();
        m_barrier->raise();
        m_watchedHost = over;
        over->installEventFilter(this);
    }
    fit();
    QDialog::showEvent(event);
}

void BdDialog::hideEvent(QHideEvent *event)
{
    removeBarrier();
    QDialog::hideEvent(event);
}

void BdDialog::removeBarrier()
{
    if (m_watchedHost)
        m_watchedHost->removeEventFilter(this);
    m_watchedHost = nullptr;
    if (m_barrier) {
        m_barrier->hide();
        m_barrier->deleteLater();
    }
    m_barrier = nullptr;
}

void BdDialog::fit()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QWidget *over = host();
    const QScreen *screen = over ? over->screen() : this->screen();
    const QRect area = over ? QRect(over->mapToGlobal(QPoint(0, 0)), over->size())
                            : (screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800));

    // Wrapped texts have no width of their own: take the preferred width, or what the window
    // leaves, and the height that goes with it.
    const int width = qMax(1, qMin(m_preferredWidth, area.width() - 2 * windowInsetX));
    const int inner = width - 2 * padding;
    stackActionsIfNarrow(inner);
    const QLayout *bodyLayout = m_bodyWidget->layout();
    const int bodyHeight = bodyLayout->hasHeightForWidth() ? bodyLayout->totalHeightForWidth(inner)
                                                           : bodyLayout->totalSizeHint().height();
    // Unchanged sizes post no new layout request, so fitting settles after one round.
    m_scroll->setFixedHeight(bodyHeight);
    int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                               : layout()->totalSizeHint().height();
    const int room = qMax(1, area.height() - 2 * windowInsetY);
    // A scroll bar shown for a moment while the body grows would narrow and rewrap it, and keep
    // itself needed: it is there only while the body cannot fit.
    const bool scrolling = height > room;
    m_scroll->setVerticalScrollBarPolicy(scrolling ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    if (scrolling) {
        // Title and actions stay; the body takes what is left and scrolls.
        m_scroll->setFixedHeight(qMax(minBodyHeight, bodyHeight - (height - room)));
        height = room;
    }
    setFixedSize(width, height);
    move(area.center() - QPoint(width / 2, height / 2));
    m_fitting = false;
}
