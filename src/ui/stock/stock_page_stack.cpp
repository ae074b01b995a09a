/*
 * Keeps the stock route's pages in a stack of their own and gives pushed pages a common frame. The
 * root sits at index 0 and each push appends, so the last index is the page on top. A sub page
 * holds no pointer to its stack: its back button looks the stack up through the parents and pops
 * it. The constructor builds bar and divider; subclasses then add the body, bar actions and a
 * floating action, which lies outside the layout and is placed by hand.
 */
#include "ui/stock/stock_page_stack.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StockPageStack::StockPageStack(QWidget *root, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("stockPageStack"));
    addWidget(root);
}

// Starts at widget itself, so a stack passed in finds itself; the nearest one wins, and null gives
// null.
StockPageStack *StockPageStack::of(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *stack = qobject_cast<StockPageStack *>(at))
            return stack;
    }
    return nullptr;
}

void StockPageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
}

void StockPageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    setCurrentIndex(count() - 1);
    // Deferred, because the back button calls pop() from its own clicked signal; deleting at once
    // would destroy the sender while it is still emitting.
    page->deleteLater();
}

StockSubPage::StockSubPage(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, toColor(AppTheme::current().colors.surface));
    setPalette(surface);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("stockSubPageBar"));
    m_bar->setMinimumHeight(56);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(AppSpacing::xs, AppSpacing::xs, AppSpacing::md, AppSpacing::xs);
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack), m_bar);
    back->setObjectName(QStringLiteral("stockSubPageBack"));
    back->setToolTip(QStringLiteral("Kembali"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (StockPageStack *stack = StockPageStack::of(this))
            stack->pop();
    });
    m_back = back;
    row->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(title, m_bar);
    m_title->setObjectName(QStringLiteral("stockSubPageTitle"));
    AppTheme::setTextRole(m_title, AppTextRole::TitleLarge);
    titles->addWidget(m_title);
    m_subtitle = new BdElidedLabel(AppTextRole::BodySmall, 1, m_bar);
    m_subtitle->setObjectName(QStringLiteral("stockSubPageSubtitle"));
    m_subtitle->setText(subtitle);
    m_subtitle->setTone(AppTextTone::Muted);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_subtitle->setMinimumWidth(1);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    column->addWidget(m_bar);
    column->addWidget(stockDivider(this));
}

QString StockSubPage::title() const
{
    return m_title->text();
}

void StockSubPage::setBody(QWidget *body)
{
    body->setParent(this);
    // The cast holds because the constructor installs this layout. The stretch of 1 gives the body
    // the height left under the divider.
    static_cast<QVBoxLayout *>(layout())->addWidget(body, 1);
}

void StockSubPage::addBarAction(QWidget *action)
{
    action->setParent(m_bar);
    // Lands after the titles, whose stretch of 1 pushes actions to the right end.
    static_cast<QHBoxLayout *>(m_bar->layout())->addWidget(action);
}

void StockSubPage::setFloatingAction(QWidget *action)
{
    m_floating = action;
    if (action) {
        action->setParent(this);
        // Needed because setParent() hides the widget.
        action->show();
        placeFloating();
    }
}

void StockSubPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloating();
}

// Puts the action AppSpacing::lg from the right and bottom edges, at its size hint or its minimum
// size if larger. Raising it keeps it above a body added later.
void StockSubPage::placeFloating()
{
    if (!m_floating)
        return;
    const QSize size = m_floating->sizeHint().expandedTo(m_floating->minimumSize());
    m_floating->setGeometry(width() - size.width() - AppSpacing::lg,
                            height() - size.height() - AppSpacing::lg, size.width(), size.height());
    m_floating->raise();
}

QFrame *stockDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(toColor(AppTheme::current().colors.outline).name()));
    return line;
}
