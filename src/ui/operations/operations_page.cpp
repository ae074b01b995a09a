/*
 * Shows the operations hub and rebuilds its content whole whenever the state or the layout
 * changes. The listener on operationsHubProvider stores the state and calls render(), which drops
 * the pointers to the old widgets, fills a new content widget by the phone or the tablet path and
 * gives it to the scroll area. resizeEvent() calls render() as well when the window changes
 * between phone and tablet or the tablet grid needs another number of columns. Taps end in open()
 * or go(), which pass a route to the router or, for pending orders on a phone, show a sheet.
 */
#include "ui/operations/operations_page.h"

#include "ui/core/navigation/router/app_router.h"
#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/transactions/saved_orders_sheet.h"
#include "ui/core/navigation/branch_page_title.h"
#include "ui/common/hub_widgets.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int gap = 12;
constexpr QRgb amber = 0xFFF59E0B;

// PendingOrders leaves the switch and takes the bookmark below, which is also what a value without
// a case would get.
BdIcon iconOf(OperationModuleKind kind)
{
    switch (kind) {
    case OperationModuleKind::SelfOrder:
        return BdIcon::MarkUnreadChat;
    case OperationModuleKind::Tables:
        return BdIcon::TableRestaurant;
    case OperationModuleKind::Jobs:
        return BdIcon::AssignmentTurnedIn;
    case OperationModuleKind::PendingOrders:
        break;
    }
    return BdIcon::Bookmark;
}

// A round bell in amber, the mark of the urgent card.
class BellMark final : public QWidget
{
public:
    // The icon's rectangle in paintEvent is written for this size: 10 + 20 + 10 = 40 keeps it
    // centred, so the two change together.
    BellMark() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(amber, 0.18));
        painter.drawEllipse(rect());
        BdIcons::paint(painter, QRectF(10, 10, 20, 20), BdIcon::NotificationsActive,
                       toColor(amber));
    }
};

// Three placeholder lines standing in for a preview's first read.
QWidget *previewSkeleton()
{
    // Built without a parent, like the other helpers here; the layout it is added to takes it
    // over.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("previewSkeleton"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    column->setSpacing(AppSpacing::sm);
    for (int i = 0; i < 3; ++i)
        column->addWidget(new BdSkeleton(BdSkeleton::unbounded, 14));
    return box;
}

// The action is moved into the button and runs long after this call, so what it captures must live
// as long as the button.
QWidget *previewHeader(const QString &title, const QString &subtitle, const QString &action,
                       std::function<void()> onAction)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::sm, AppSpacing::md);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(HubWidgets::text(title, AppTextRole::TitleSmall));
    texts->addWidget(HubWidgets::text(subtitle, AppTextRole::BodySmall, AppTextTone::Muted));
    // The stretch gives the texts the free width and so holds the button at the right edge.
    row->addLayout(texts, 1);
    auto *button = new BdButton(action, BdButtonVariant::Text);
    button->setOnPressed(std::move(onAction));
    row->addWidget(button, 0, Qt::AlignVCenter);
    return header;
}

QWidget *previewNote(const QString &text)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->addWidget(HubWidgets::text(text, AppTextRole::BodyMedium, AppTextTone::Muted));
    return box;
}

} // namespace

OperationsPage::OperationsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("operationsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);
    // The scroll area has to exist before this call, because the listener renders into it.
    container.listen<OperationsHubState>(
        operationsHubProvider, this,
        [this](const OperationsHubState &state) {
            // The page keeps its own copy, so a render caused by a resize works from the last
            // state without asking the provider again.
            m_state = state;
            render();
        },
        true);
}

// Wraps a new page in the app shell, with a title view and a refresh button in the bar. The button
// asks for a refresh of the hub and does not touch the page, which hears of new data through its
// listener.
QWidget *OperationsPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    ProviderContainer &container = context.container;
    auto *refresh = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    refresh->setObjectName(QStringLiteral("operationsRefresh"));
    refresh->setToolTip(QStringLiteral("Segarkan"));
    // The lambda takes the container and not the context, since the context is needed for this
    // call alone. The button is its own connection context, so the connection ends with it.
    QObject::connect(refresh, &QAbstractButton::clicked, refresh,
                     [&container] { refreshOperationsHub(container); });
    AppShellOptions options;
    options.title = QStringLiteral("Operasional");
    // Reads options.title, so the title has to be set first; options itself is moved away in the
    // return.
    options.titleView = new BranchPageTitle(container, options.title, false);
    options.toolbarHeight = 68;
    options.body = new OperationsPage(container);
    options.actions = {refresh};
    return new AppShell(container, context.location, context.pushed, std::move(options), parent);
}

// Judges the whole window, not the page's share of it. Until the page is placed in a window,
// window() is the page itself, so an early answer may differ from a later one; resizeEvent()
// compares again.
bool OperationsPage::tabletWindow() const
{
    return BreakpointX::isTablet(window()->size());
}

int OperationsPage::availableWidth() const
{
    // Takes off the left and right margins that render() gives the content; a change there has to
    // be made here too.
    return width() - 2 * AppSpacing::lg;
}

int OperationsPage::columnsFor(int width) const
{
    return width >= twoColumnWidth ? 2 : 1;
}

void OperationsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool tablet = tabletWindow();
    // Most resize steps change neither the kind of layout nor the columns, and then the widgets
    // stay as they are. The column count is compared on a tablet only, because the phone path does
    // not set it. An empty m_tablet means nothing has been rendered yet.
    if (!m_tablet || *m_tablet != tablet || (tablet && columnsFor(availableWidth()) != m_columns))
        render();
}

void OperationsPage::render()
{
    // These point into the content that is about to be deleted, so they are emptied before
    // anything new is added.
    m_entries.clear();
    m_figures.clear();
    m_urgent = nullptr;
    // Kept for resizeEvent(), which renders again when the answer has changed.
    m_tablet = tabletWindow();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(gap);
    if (*m_tablet)
        renderTablet(column);
    else
        renderPhone(column);
    column->addStretch(1);
    // The old content goes with setWidget; a tap that led here has finished by then.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The scroll area deletes its former widget here, so the scroll position had to be read
    // before.
    m_scroll->setWidget(content);
    // Keeps the reader's place when new data arrives. The bar limits the value to the range it has
    // at this moment.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Phone layout: an urgent card while new self orders wait, then one card with a row for each
// module.
void OperationsPage::renderPhone(QVBoxLayout *column)
{
    const QList<OperationModule> modules = m_state.modules();
    // The check for an empty list guards the call to first() below, which needs at least one
    // module.
    if (m_state.counts.incomingSelfOrders > 0 && !modules.isEmpty()) {
        auto *card = new BdCard;
        card->setObjectName(QStringLiteral("operationsUrgent"));
        card->setPadding(AppSpacing::md);
        auto *inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(AppSpacing::md);
        row->addWidget(new BellMark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(HubWidgets::text(QStringLiteral("Perlu tindakan sekarang"),
                                          AppTextRole::LabelMedium, AppTextTone::Muted));
        texts->addWidget(HubWidgets::text(QString::number(m_state.counts.incomingSelfOrders)
                                              + QStringLiteral(" pesanan baru"),
                                          AppTextRole::TitleMedium));
        row->addLayout(texts, 1);
        auto *chevron = new BdIconLabel;
        chevron->setIcon(BdIcons::icon(BdIcon::ChevronRight));
        row->addWidget(chevron);
        card->setChild(inner);
        // The order of modules() decides where the urgent card leads. The entry is copied because
        // the list is gone by the time of the tap.
        const OperationModule first = modules.first();
        card->setOnTap([this, first] { open(first); });
        column->addWidget(card);
        m_urgent = card;
    }
    column->addWidget(HubWidgets::heading(QStringLiteral("Area kerja")));
    auto *card = new BdCard;
    // Without padding the rows and dividers reach the card's edges; the rows bring their own
    // spacing.
    card->setPadding(0);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const OperationModule &module : modules) {
        // render() emptied m_entries and this loop fills it, so it is empty just for the first
        // row. Three modules get two dividers.
        if (!m_entries.isEmpty())
            rows->addWidget(bdListDivider());
        // The module is captured by value, since the loop variable refers to a list that ends with
        // this method.
        auto *tile = new HubEntry(HubEntry::Shape::Row, iconOf(module.kind), module.title,
                                  module.subtitle, 2, [this, module] { open(module); });
        tile->iconBox()->setBadge(module.count);
        rows->addWidget(tile);
        m_entries << tile;
    }
    card->setChild(list);
    column->addWidget(card);
}

// Tablet layout: a row of three figures, then a grid of previews for the modules that are on, or
// of plain module cards when there is no preview to show.
void OperationsPage::renderTablet(QVBoxLayout *column)
{
    // Makes one figure and records it in m_figures. A missing value is handed on as missing, so
    // the box can tell it from a real zero.
    const auto figure = [this](const QString &label, std::optional<QString> value) {
        auto *box = new HubFigure(std::nullopt, label, QString());
        box->setValue(value, AppTheme::current().colors.onSurface);
        m_figures << box;
        return box;
    };
    const OperationsCounters &c = m_state.counts;
    auto *figures = new QHBoxLayout;
    figures->setSpacing(gap);
    // While the first read is under way there is no number to show, and "0" would claim one.
    // Afterwards the text is used, a zero included.
    const auto valueOr = [](bool firstRead, const QString &text) {
        return firstRead ? std::nullopt : std::optional<QString>(text);
    };
    figures->addWidget(
        figure(QStringLiteral("Perlu tindakan"),
               valueOr(m_state.firstReadIncomingCount,
                       QString::number(c.incomingSelfOrders) + QStringLiteral(" pesanan"))),
        1);
    // With 3 of 10 tables taken this reads "3 dari 10". It waits for the tables' own first read,
    // so the three figures can fill in at different times.
    figures->addWidget(
        figure(
            QStringLiteral("Meja terisi"),
            valueOr(m_state.firstReadTables,
                    QStringLiteral("%1 dari %2").arg(c.occupiedTables).arg(m_state.totalTables))),
        1);
    figures->addWidget(figure(QStringLiteral("Pekerjaan aktif"),
                              valueOr(m_state.firstReadJobs, QString::number(c.activeJobs))),
                       1);
    column->addLayout(figures);

    QList<QWidget *> boxes;
    if (m_state.on.selfOrder)
        boxes << incomingPreview();
    if (m_state.on.jobs)
        boxes << jobsPreview();
    // Reached when neither self orders nor jobs are on; otherwise the previews take the whole
    // grid.
    if (boxes.isEmpty()) {
        for (const OperationModule &module : m_state.modules()) {
            auto *card = new HubEntry(HubEntry::Shape::Card, iconOf(module.kind), module.title,
                                      module.subtitle, 2, [this, module] { open(module); });
            card->iconBox()->setBadge(module.count);
            m_entries << card;
            // The same card goes into two lists: m_entries keeps it by its type, boxes places it
            // in the grid.
            boxes << card;
        }
    }
    // Stored for the comparison in resizeEvent() and set before the loop, which divides by it.
    // columnsFor() gives 1 or 2, so the divisor is not zero.
    m_columns = columnsFor(availableWidth());
    auto *grid = new QGridLayout;
    grid->setSpacing(gap);
    // Fills row by row: with two columns, box 2 goes to row 1, column 0. Top alignment keeps a
    // short box from being stretched to the height of its neighbour.
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes.at(i), i / m_columns, i % m_columns, Qt::AlignTop);
    // Equal stretches let the columns share the width evenly, whatever their contents ask for.
    for (int c2 = 0; c2 < m_columns; ++c2)
        grid->setColumnStretch(c2, 1);
    column->addLayout(grid);
}

// A card in one of three states: placeholders during the first read, a note when no order waits,
// or up to three orders. The header with its link to the inbox is there in all of them.
QWidget *OperationsPage::incomingPreview()
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("incomingPreview"));
    card->setPadding(0);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, AppSpacing::sm);
    column->setSpacing(0);
    const QString inbox = QStringLiteral("/selfOrderInboxPage");
    column->addWidget(previewHeader(QStringLiteral("Pesanan Masuk"),
                                    QStringLiteral("Urutkan dari yang terlama"),
                                    QStringLiteral("Lihat semua"), [this, inbox] { go(inbox); }));
    column->addWidget(bdListDivider());
    if (m_state.firstReadInbox) {
        column->addWidget(previewSkeleton());
    } else if (m_state.incoming.isEmpty()) {
        column->addWidget(previewNote(QStringLiteral("Belum ada pesanan yang perlu direview.")));
    } else {
        // No sorting happens here, so the "oldest first" of the header rests on the order of
        // m_state.incoming. A list shorter than three gives what it has.
        for (const SelfOrderInboxItem &order : m_state.incoming.mid(0, 3)) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("incomingRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::sm,
                                     AppSpacing::sm);
            line->setSpacing(AppSpacing::md);
            line->addWidget(
                HubWidgets::text(order.number, AppTextRole::TitleSmall, AppTextTone::Primary));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // A name of blanks counts as no table; any other name is shown untrimmed.
            const QString table = order.tableName.trimmed().isEmpty() ? QStringLiteral("Tanpa meja")
                                                                      : order.tableName;
            // Counts the order's lines, not the quantities in them: three lines at "Meja 4" read
            // "Meja 4 · 3 item".
            texts->addWidget(HubWidgets::elided(table + QStringLiteral(" · ")
                                                    + QString::number(order.lines.size())
                                                    + QStringLiteral(" item"),
                                                AppTextRole::BodyMedium, 1));
            texts->addWidget(HubWidgets::text(Money::format(order.total), AppTextRole::BodySmall,
                                              AppTextTone::Muted));
            line->addLayout(texts, 1);
            auto *review = new BdButton(QStringLiteral("Review"), BdButtonVariant::Text);
            // Opens the inbox as a whole, as the header's button does; the row's order is not
            // passed on.
            review->setOnPressed([this, inbox] { go(inbox); });
            line->addWidget(review);
            column->addWidget(row);
        }
    }
    card->setChild(inner);
    return card;
}

// Built like the incoming preview, but the filled state is a row of status columns, each with its
// title, count and job cards.
QWidget *OperationsPage::jobsPreview()
{
    auto *card = new BdCard;
    card->setObjectName(QStringLiteral("jobsPreview"));
    card->setPadding(0);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, AppSpacing::md);
    column->setSpacing(0);
    const QString board = QStringLiteral("/jobsPage");
    column->addWidget(previewHeader(QStringLiteral("Pekerjaan"), QStringLiteral("Tahapan saat ini"),
                                    QStringLiteral("Buka papan"), [this, board] { go(board); }));
    column->addWidget(bdListDivider());
    // The columns are made from jobs and statuses together, so the placeholders stay until both
    // have been read. Testing for an empty list earlier would show the note while jobs are still
    // loading.
    if (m_state.firstReadJobs || m_state.firstReadStatuses) {
        column->addWidget(previewSkeleton());
    } else if (m_state.jobs.isEmpty()) {
        column->addWidget(previewNote(QStringLiteral("Belum ada pekerjaan aktif.")));
    } else {
        auto *columns = new QWidget;
        auto *row = new QHBoxLayout(columns);
        row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, 0);
        row->setSpacing(AppSpacing::sm);
        for (const JobsPreviewColumn &group : jobsPreviewColumns(m_state.jobs, m_state.statuses)) {
            auto *box = new QWidget;
            box->setObjectName(QStringLiteral("jobsPreviewColumn"));
            auto *stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(AppSpacing::sm);
            // The number comes from the group's own count, not from the cards drawn below it.
            stack->addWidget(HubWidgets::elided(group.title + QStringLiteral("  ")
                                                    + QString::number(group.count),
                                                AppTextRole::LabelLarge, 1));
            for (const JobRow &job : group.jobs) {
                auto *jobCard = new BdCard;
                jobCard->setPadding(AppSpacing::sm);
                jobCard->setChild(
                    HubWidgets::elided(jobsPreviewLine(job), AppTextRole::BodySmall, 2));
                stack->addWidget(jobCard);
            }
            // Holds the cards at the top when a neighbouring column is taller.
            stack->addStretch(1);
            row->addWidget(box, 1);
        }
        column->addWidget(columns);
    }
    card->setChild(inner);
    return card;
}

// Pending orders open as a sheet over this page on a phone and by their route on a tablet; other
// kinds use their route on both. The window is measured at the tap, not taken from the last
// render.
void OperationsPage::open(const OperationModule &module)
{
    if (module.kind == OperationModuleKind::PendingOrders && !tabletWindow()) {
        showSavedOrdersSheet(this, m_container);
        return;
    }
    go(module.route);
}

void OperationsPage::go(const QString &route)
{
    // The router is read at each call, so the page keeps no pointer to it.
    m_container.read(routerProvider)->go(route);
}
