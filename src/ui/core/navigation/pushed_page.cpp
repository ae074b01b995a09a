/*
 * Shows pages as frames laid over a window, all direct children of it, so their order among the
 * children serves as the page stack. A push wraps the page in a frame; a pop or a back request
 * finds the frame, asks its guard, and then closes it with a result. Closed frames linger until
 * the event loop deletes them, so the lookups have to take closing frames into account.
 */
#include "ui/core/navigation/pushed_page.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Dynamic property that identifies a frame. The static_casts below rely on it, so no other widget
// may set it.
constexpr const char *marker = "bdPushedPageFrame";

// Holds a pushed page over its window and keeps it the window's size.
class PushedPageFrame final : public QWidget
{
public:
    PushedPageFrame(QWidget *window, QWidget *page, PushedPage::Closed closed,
                    PushedPage::Guard guard)
        : QWidget(window)
        , m_closed(std::move(closed))
        , m_guard(std::move(guard))
    {
        setObjectName(QStringLiteral("pushedPage"));
        setProperty(marker, true);
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the frame the page's parent, so deleting the frame deletes the page
        // too.
        layout->addWidget(page);
        // A child widget gets no event of its own when its window is resized, so the frame listens
        // to the window's.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    void close(bool result)
    {
        if (m_closing)
            return;
        // Set before the callback runs, so a pop() made from inside it returns at once instead of
        // closing twice.
        m_closing = true;
        hide();
        if (m_closed) {
            auto run = std::move(m_closed);
            m_closed = nullptr;
            run(result);
        }
        // Deletion waits for the event loop, because the close may come from a click on a button
        // inside this frame whose handler is still running.
        deleteLater();
    }

    [[nodiscard]] bool isClosing() const { return m_closing; }
    // A frame already closing answers yes without calling its guard, so the user is not asked
    // again.
    [[nodiscard]] bool mayClose() const { return m_closing || !m_guard || m_guard(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != BdBackRequest::eventType())
            return QWidget::event(event);
        // The page may take the back itself (a step inside it); else the back closes it, unless
        // its guard keeps it open.
        event->accept();
        QWidget *page = layout()->count() > 0 ? layout()->itemAt(0)->widget() : nullptr;
        if (!m_closing && !(page && BdBackRequest::offerTo(page)) && mayClose())
            close(false);
        return true;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

private:
    PushedPage::Closed m_closed;
    PushedPage::Guard m_guard;
    bool m_closing = false;
};

// Starts at the widget itself and climbs through its parents, so a frame, its page or a widget
// deep in the page all lead to the nearest frame.
PushedPageFrame *frameOf(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->property(marker).toBool())
            return static_cast<PushedPageFrame *>(at);
    }
    return nullptr;
}

} // namespace

namespace PushedPage {

void push(QWidget *from, QWidget *page, Closed closed, Guard mayClose)
{
    // window() resolves to the same top-level widget even when `from` sits in a pushed page, so
    // frames become siblings rather than nesting. raise() then moves the new one to the end of the
    // children.
    auto *frame = new PushedPageFrame(from->window(), page, std::move(closed), std::move(mayClose));
    frame->show();
    frame->raise();
}

void pop(QWidget *widget, bool result)
{
    PushedPageFrame *frame = frameOf(widget);
    if (frame && frame->mayClose())
        frame->close(result);
}

bool mayCloseWindow(QWidget *window)
{
    const QList<QWidget *> children =
        window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Last child first, which is topmost first. The first refusal ends the walk, so guards further
    // down are not asked. Nothing is closed here.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->property(marker).toBool() && !static_cast<PushedPageFrame *>(*it)->mayClose())
            return false;
    }
    return true;
}

QWidget *top(const QWidget *widget)
{
    const QList<QWidget *> children =
        widget->window()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (!(*it)->property(marker).toBool())
            continue;
        auto *frame = static_cast<PushedPageFrame *>(*it);
        // A frame that is closing is still a child until its deferred deletion, so it is passed
        // over in favour of the one below.
        if (!frame->isClosing() && frame->layout()->count() > 0)
            return frame->layout()->itemAt(0)->widget();
    }
    return nullptr;
}

} // namespace PushedPage

PushedPageBar::PushedPageBar(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pushedPageBar"));
    setAutoFillBackground(true);
    setFixedHeight(AppTheme::appBarHeight + 8);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(4);
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack), this);
    back->setObjectName(QStringLiteral("pushedPageBack"));
    back->setToolTip(QStringLiteral("Kembali"));
    // The frame is looked up at click time, so the bar can be built before its page is pushed.
    connect(back, &QAbstractButton::clicked, this, [this] { PushedPage::pop(this, false); });
    m_back = back;
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(m_title, AppTextRole::TitleLarge);
    // Ignored keeps a long title from forcing the bar wider. With stretch 1 the label takes the
    // remaining width and pushes the actions to the right end.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(back);
    row->addWidget(m_title, 1);
}

void PushedPageBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PushedPageBar::title() const
{
    return m_title->text();
}

void PushedPageBar::addAction(QWidget *action)
{
    action->setParent(this);
    // The cast relies on the constructor having installed a QHBoxLayout. Actions line up in the
    // order they are added.
    static_cast<QHBoxLayout *>(layout())->addWidget(action);
    m_actions.append(action);
}
