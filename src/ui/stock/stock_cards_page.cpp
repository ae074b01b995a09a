/*
 * Shows the stock cards, one card's movements, and the two bottom sheets from which a card is
 * created or an item picked. Data flows down: each screen follows a provider, whose callback ends
 * in render(), and render() hands the provider's state to a BdAsyncView that holds the real
 * content. Actions flow up: a sheet emits a signal, and the page closes the sheet and then runs
 * the next step, which is creating a card or opening the adjustment sheet. The cards page pushes
 * detail pages on the StockPageStack it finds around itself. Both pages keep the layout last drawn
 * in m_tablet, which render() sets.
 */
#include "ui/stock/stock_cards_page.h"

#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_table.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/stock/stock_actions.h"
#include "application/stock/stock_providers.h"
#include "ui/stock/adjust_stock_sheet.h"
#include "ui/stock/follow_notifier.h"
#include "ui/stock/widgets/stock_icons.h"
#include "ui/stock/widgets/stock_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Roles from Qt::UserRole upwards are free for applications, so the subtitle can't clash with Qt's
// own roles. StockCardsPage::render() writes it and TwoLineDelegate::paint() reads it.
constexpr int subtitleRole = Qt::UserRole + 1;

// Measures the whole window, so a page that fills only part of it still follows the window's
// layout. A page without a parent is its own window(), so during construction its own size may
// decide; the resizeEvent() handlers compare again later.
bool isTabletWindow(const QWidget *widget)
{
    return BreakpointX::isTablet(widget->window()->size());
}

// The colours are taken from the theme at the time of the call and fixed in the style sheet. The
// text parts that vary are the background and label colours; the rest is constant.
QPushButton *extendedFab(const QString &label, QWidget *parent)
{
    const AppTheme &theme = AppTheme::current();
    auto *fab = new QPushButton(BdIcons::icon(BdIcon::Add), label, parent);
    fab->setCursor(Qt::PointingHandCursor);
    fab->setMinimumHeight(48);
    fab->setIconSize(QSize(20, 20));
    fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                       "border-radius: 12px; padding: 0 18px; font-weight: 600; }")
            .arg(toColor(theme.colors.primary).name(), toColor(theme.colors.onPrimary).name()));
    return fab;
}

QPushButton *textButton(const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: 600; "
                                         "padding: 8px 12px; }")
                              .arg(toColor(AppTheme::current().colors.primary).name()));
    return button;
}

// The label is made without a parent, so the caller must put it in a layout or widget that takes
// it over. A weight of 0 or less, as with the default -1, leaves the weight to the text role.
QLabel *cell(const QString &text, AppTextRole role, bool muted, int weight = -1)
{
    auto *label = new QLabel(text);
    AppTheme::setTextRole(label, role);
    if (muted)
        AppTheme::setTextTone(label, AppTextTone::Muted);
    if (weight > 0)
        label->setStyleSheet(QStringLiteral("font-weight: %1;").arg(weight));
    // An explicit minimum replaces the label's minimum size hint, which grows with the text.
    // Without it a long name would force the row wider instead of being cut by the layout.
    label->setMinimumWidth(1);
    return label;
}

// Two lines of a plain list row: the display text over the subtitle role.
class TwoLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The fixed height of 64 leaves 44 pixels for text once paint() has taken 10 off the top and
    // 10 off the bottom, and it spares measuring the text of each row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 64};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        // The view paints its rows with one painter, so the font and pen set below are undone by
        // restore() at the end.
        p->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            p->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        const QRect inner = option.rect.adjusted(16, 10, -16, -10);
        const QFont title = theme.text.style(AppTextRole::ListTitle).font();
        const QFont subtitle = theme.text.style(AppTextRole::ListSubtitle).font();
        const int h1 = QFontMetrics(title).height();
        const int h2 = QFontMetrics(subtitle).height();
        // Centres the two lines as one block. With 44 pixels inside and line heights of 20 and 16,
        // the first line starts (44 - 20 - 16) / 2 = 4 pixels below inner.top(), and the second
        // follows at top + h1 without a gap.
        const int top = inner.top() + (inner.height() - h1 - h2) / 2;
        p->setFont(title);
        p->setPen(toColor(theme.colors.onSurface));
        // The text is cut to the inner width beforehand, because drawText() adds no ellipsis of
        // its own.
        p->drawText(
            QRect(inner.left(), top, inner.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(title).elidedText(index.data().toString(), Qt::ElideRight, inner.width()));
        p->setFont(subtitle);
        p->setPen(toColor(theme.colors.onSurfaceVariant));
        p->drawText(QRect(inner.left(), top + h1, inner.width(), h2),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subtitle).elidedText(index.data(subtitleRole).toString(),
                                                      Qt::ElideRight, inner.width()));
        p->restore();
    }
};

} // namespace

namespace StockCardText {

// The test doesn't trim, so a title made of spaces counts as present and is shown as it stands.
QString titleOf(const StockCard &card)
{
    return card.title && !card.title->isEmpty() ? *card.title : card.number;
}

// The number appears here only when titleOf() hasn't already used it for the first line. A card
// "12" titled "Rak A" gives "12 • " and its date, while the same card untitled gives the date
// alone. A missing creation date is shown as "-" in both cases.
QString subtitleOf(const StockCard &card)
{
    const QString date = card.createdAt ? DateX::date(*card.createdAt) : QStringLiteral("-");
    if (card.title && !card.title->isEmpty())
        return card.number + QStringLiteral(" • ") + date;
    return date;
}

} // namespace StockCardText

CreateCardSheet::CreateCardSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("createCardSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);
    auto *heading = new QLabel(QStringLiteral("Kartu Stok Baru"), this);
    AppTheme::setTextRole(heading, AppTextRole::TitleLarge);
    column->addWidget(heading);
    m_title = new BdTextField(this);
    m_title->setLabel(QStringLiteral("Judul / keterangan"));
    m_title->setTextCapitalization(BdTextCapitalization::Sentences);
    m_title->setAutofocus(true);
    column->addWidget(m_title);
    m_create = new BdButton(QStringLiteral("Buat"), BdButtonVariant::Primary, this);
    m_create->setExpand(true);
    // No check is made here: blank text is emitted too, and StockCardsPage::createWith() turns it
    // away.
    m_create->setOnPressed([this] { Q_EMIT created(m_title->text()); });
    column->addWidget(m_create);
}

// The container is kept by reference and read again in render(), so it must outlive the sheet.
ItemPickerSheet::ItemPickerSheet(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("itemPickerSheet"));
    m_list = new QWidget;
    m_list->setLayout(new QVBoxLayout);
    m_list->layout()->setContentsMargins(0, 0, 0, AppSpacing::lg);
    m_list->layout()->setSpacing(0);
    auto *scroll = new QScrollArea;
    // Lets the scroll area size m_list to its own width and to the height its rows need. Without
    // this m_list would keep its own size as rows are added later.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_list);
    m_async = new BdAsyncView(scroll);
    auto *loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->addWidget(new BdLoading(loading), 0, Qt::AlignCenter);
    loading->setMinimumHeight(96);
    m_async->setLoadingView(loading);
    // A failed read offers a retry rather than spinning for ever.
    m_async->setOnRetry(retryOf(m_container, itemBalancesAllProvider));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);
    setMinimumHeight(160);
    // This must stay last: followNotifier() calls back before it returns, and render() already
    // uses m_async and m_list.
    followNotifier<FutureNotifier<QList<ItemBalance>>>(container, itemBalancesAllProvider, this,
                                                       [this](const auto &) { render(); });
}

void ItemPickerSheet::render()
{
    const auto &state = m_container.read(itemBalancesAllProvider)->state();
    m_async->setValue(state, [this](const QList<ItemBalance> &items) {
        // The items are stored together with the rows built from them, so the index each row
        // captures below points into the matching list when pick() is called.
        m_items = items;
        QLayout *rows = m_list->layout();
        // takeAt() only removes the layout's entry. The widget remains a child of m_list and has
        // to be deleted as well, or old rows would stay on screen beneath the new ones.
        while (QLayoutItem *item = rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < items.size(); ++i) {
            // Dividers go between rows only, so three items get two dividers and a single item
            // gets none.
            if (i > 0)
                rows->addWidget(stockDivider(m_list));
            auto *row = new QPushButton(m_list);
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            // A push button takes its size hint from its own text, which is empty here, and not
            // from the layout placed inside it. The height is therefore set by hand.
            row->setMinimumHeight(48);
            row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, 0);
            // The stretch of 1 gives the name all the width that the balance doesn't need. Plain
            // labels ignore mouse presses, so a tap on the text still reaches the button beneath.
            line->addWidget(cell(items[i].displayName(), AppTextRole::BodyMedium, false), 1);
            line->addWidget(
                cell(QString::number(items[i].balance), AppTextRole::BodyMedium, false));
            connect(row, &QPushButton::clicked, this, [this, i] { pick(i); });
            rows->addWidget(row);
        }
    });
}

// Being public, this can be called with any number, hence the range check. With three items, 0 to
// 2 emit picked, while -1 and 3 do nothing; with no items loaded nothing is ever emitted.
void ItemPickerSheet::pick(int row)
{
    if (row >= 0 && row < m_items.size())
        Q_EMIT picked(m_items.at(row));
}

// Three views share one stack: the table for tablets, the list for phones and the empty state for
// both. The stack as a whole sits inside the async view, so render() only has to choose the
// current one.
StockCardsPage::StockCardsPage(ProviderContainer &container, QWidget *parent)
    : StockSubPage(QStringLiteral("Kartu Stok"), QString(), parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("stockCardsPage"));
    m_table = new BdTable({{QStringLiteral("Judul"), 4, std::nullopt, Qt::AlignLeft},
                           {QStringLiteral("Nomor"), 3, std::nullopt, Qt::AlignLeft},
                           {QStringLiteral("Tanggal"), 3, std::nullopt, Qt::AlignLeft}});
    m_table->setMargin({16, 16, 16, 16});
    // A row number is an index into m_cards, which render() replaces just before it fills a view.
    // The check drops a number that no longer fits the present list.
    m_table->setOnRowTap([this](int row) {
        if (row >= 0 && row < m_cards.size())
            open(m_cards.at(row));
    });
    // The model holds nothing but the two texts of a row. The tap handler finds the card in
    // m_cards by row number, so both must keep the same order.
    m_listRows = new QStandardItemModel(this);
    m_list = new BdInfiniteList;
    m_list->setRows(m_listRows, new TwoLineDelegate(this));
    m_list->setSeparators(true);
    m_list->setMouseTracking(true);
    connect(m_list, &BdInfiniteList::rowClicked, this, [this](int row) {
        if (row >= 0 && row < m_cards.size())
            open(m_cards.at(row));
    });
    m_empty = new BdEmptyState(BdIcons::icon(StockIcons::description),
                               QStringLiteral("Belum ada kartu stok"));
    m_empty->setMessage(QStringLiteral("Buat kartu untuk mencatat opname / penyesuaian."));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    m_async->setOnRetry(retryOf(m_container, stockCardsProvider));
    setBody(m_async);

    // The divider and the add button form a pair in the bar. render() shows both on phones and
    // hides both on tablets, where the floating button calls the same create().
    m_divider = new QFrame;
    m_divider->setFixedSize(1, 24);
    m_divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(toColor(AppTheme::current().colors.outline).name()));
    addBarAction(m_divider);
    m_add = textButton(QStringLiteral("+ Tambah"), this);
    m_add->setObjectName(QStringLiteral("stockCardsAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { create(); });
    addBarAction(m_add);
    auto *fab = extendedFab(QStringLiteral("Kartu"), this);
    fab->setObjectName(QStringLiteral("stockCardsFab"));
    connect(fab, &QPushButton::clicked, this, [this] { create(); });
    m_fab = fab;
    setFloatingAction(fab);
    // Follows the provider only now, because the immediate callback reaches render(), which
    // touches the stack, the empty state, the bar widgets and the floating button made above.
    followNotifier<FutureNotifier<QList<StockCard>>>(container, stockCardsProvider, this,
                                                     [this](const auto &) { render(); });
}

// Redraws only when the window crosses the tablet limit. Resizing within one layout costs a
// comparison, and the rows aren't rebuilt.
void StockCardsPage::resizeEvent(QResizeEvent *event)
{
    StockSubPage::resizeEvent(event);
    if (isTabletWindow(this) != m_tablet)
        render();
}

// The controls are set for the current width before the state is looked at, so the right add
// button is there even while the cards are loading or couldn't be read.
void StockCardsPage::render()
{
    m_tablet = isTabletWindow(this);
    m_add->setVisible(!m_tablet);
    m_divider->setVisible(!m_tablet);
    m_fab->setVisible(m_tablet);
    if (m_tablet)
        m_empty->setAction(QString(), {});
    else
        m_empty->setAction(QStringLiteral("Tambah Kartu"), [this] { create(); });
    const auto &state = m_container.read(stockCardsProvider)->state();
    m_async->setValue(state, [this](const QList<StockCard> &cards) {
        m_cards = cards;
        // Leaves the table and the list model as they were. Their old rows aren't visible behind
        // the empty state and are replaced when a list with cards arrives.
        if (cards.isEmpty()) {
            m_stack->setCurrentWidget(m_empty);
            return;
        }
        if (m_tablet) {
            // The row builder reads m_cards and not the cards argument, so it stays valid if the
            // table calls it after this lambda has returned.
            m_table->setRows(int(cards.size()), [this](int row) -> QList<QWidget *> {
                const StockCard &card = m_cards.at(row);
                return {cell(StockCardText::titleOf(card), AppTextRole::BodyMedium, false, 500),
                        cell(card.number, AppTextRole::BodySmall, true),
                        cell(card.createdAt ? DateX::date(*card.createdAt) : QStringLiteral("-"),
                             AppTextRole::BodySmall, true)};
            });
            m_stack->setCurrentWidget(m_table);
        } else {
            // Only the view for the present layout is filled. When the layout changes,
            // resizeEvent() calls render() again for the other one. The model is cleared first
            // because appendRow() would otherwise add to the earlier rows.
            m_listRows->clear();
            for (const StockCard &card : cards) {
                auto *item = new QStandardItem(StockCardText::titleOf(card));
                item->setData(StockCardText::subtitleOf(card), subtitleRole);
                m_listRows->appendRow(item);
            }
            m_stack->setCurrentWidget(m_list);
        }
    });
}

// Nothing happens when the page isn't inside a StockPageStack. The detail page gets the title as
// plain text, using the number for an untitled card, and loads its movements by id.
void StockCardsPage::open(const StockCard &card)
{
    if (StockPageStack *stack = StockPageStack::of(this))
        stack->push(new StockCardDetailPage(m_container, card.id, StockCardText::titleOf(card)));
}

void StockCardsPage::create()
{
    auto *sheet = new CreateCardSheet;
    // A QPointer becomes null when the sheet is destroyed, so the handler below can tell whether
    // there is still something to dismiss.
    QPointer<BdBottomSheet> holder = BdBottomSheet::open(this, sheet, 0.9);
    connect(sheet, &CreateCardSheet::created, this, [this, holder](const QString &title) {
        if (holder)
            holder->dismiss();
        // Runs after the sheet has been told to close. A blank title therefore closes the sheet as
        // well, since the check is made only in createWith().
        createWith(title);
    });
}

void StockCardsPage::createWith(const QString &title)
{
    // Trimming serves the test alone: a title of three spaces is turned away, while " Rak A " is
    // passed on with its outer spaces.
    if (title.trimmed().isEmpty())
        return;
    // The done handler gets the new card's id and needs nothing else, so the detail page can open
    // without waiting for the card list to refresh. Its heading is the title as typed, captured by
    // value because the caller's string may be gone by then.
    bdRunUseCase(this, StockActions::createCard(m_container, title),
                 BdOutcome<QString>{.done =
                                        [this, title](const QString &cardId) {
                                            if (StockPageStack *stack = StockPageStack::of(this))
                                                stack->push(new StockCardDetailPage(m_container,
                                                                                    cardId, title));
                                        },
                                    .describe = bdSays(QStringLiteral("Gagal membuat kartu "
                                                                      "stok"))});
}

// cardId is moved into m_cardId, so the body has to use the member; the parameter no longer holds
// the id.
StockCardDetailPage::StockCardDetailPage(ProviderContainer &container, QString cardId,
                                         const QString &title, QWidget *parent)
    : StockSubPage(title, QString(), parent)
    , m_container(container)
    , m_cardId(std::move(cardId))
{
    setObjectName(QStringLiteral("stockCardDetailPage"));
    // Rows reach the list through this model, which follows the paged notifier directly. render()
    // never copies rows; it only decides between the list and the empty state. The delegate takes
    // the model by reference, so the model has to exist first.
    m_rows = new PagedListModel<StockMovementRow>(movementData, this);
    m_delegate = new MovementTileDelegate(*m_rows, MovementTileDelegate::Style::Card, this);
    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("cardMovementList"));
    m_list->setRows(m_rows, m_delegate);
    m_list->setSeparators(true);
    m_empty =
        new BdEmptyState(BdIcons::icon(StockIcons::tune), QStringLiteral("Belum ada penyesuaian"));
    m_empty->setMessage(QStringLiteral("Tambahkan penyesuaian stok untuk kartu ini."));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    m_async->setOnRetry(retryOf(m_container, cardMovementsProvider(m_cardId)));
    setBody(m_async);
    auto *fab = extendedFab(QStringLiteral("Penyesuaian"), this);
    fab->setObjectName(QStringLiteral("cardAdjustFab"));
    connect(fab, &QPushButton::clicked, this, [this] { add(); });
    m_fab = fab;
    setFloatingAction(fab);
    followNotifier<CardMovementsPaged>(container, cardMovementsProvider(m_cardId), this,
                                       [this](const std::shared_ptr<CardMovementsPaged> &n) {
                                           // The callback comes both for a new notifier and for a
                                           // change within the current one. Only a new one is
                                           // attached to the model; for a mere change the pointers
                                           // are equal and just render() runs.
                                           if (n != m_notifier) {
                                               // followNotifier() keeps only a weak pointer for its
                                               // change handler, so this shared one makes sure the
                                               // notifier lives while render() reads its state.
                                               m_notifier = n;
                                               m_rows->follow(n);
                                           }
                                           render();
                                       });
}

// Besides the buttons, a change of layout here adds or removes the footer of the list.
void StockCardDetailPage::resizeEvent(QResizeEvent *event)
{
    StockSubPage::resizeEvent(event);
    if (isTabletWindow(this) != m_tablet)
        render();
}

// May run any number of times: m_footer tells whether the footer is in place, so a repeated call
// in the same layout neither adds a second one nor removes anything.
void StockCardDetailPage::render()
{
    m_tablet = isTabletWindow(this);
    m_fab->setVisible(m_tablet);
    // Phones add from a footer under the last row; tablets from the floating button.
    if (!m_tablet && !m_footer) {
        auto *footer = new QWidget;
        auto *footerRow = new QHBoxLayout(footer);
        auto *more = textButton(QStringLiteral("+  Tambah penyesuaian"), footer);
        more->setObjectName(QStringLiteral("cardAddFooter"));
        connect(more, &QPushButton::clicked, this, [this] { add(); });
        footerRow->addWidget(more, 0, Qt::AlignCenter);
        m_footer = footer;
        m_list->setFooter(footer);
    } else if (m_tablet && m_footer) {
        // Forgetting the pointer makes the next switch to the phone layout build a new footer
        // instead of reusing this one.
        m_footer = nullptr;
        m_list->setFooter(nullptr);
    }
    if (m_tablet)
        m_empty->setAction(QString(), {});
    else
        m_empty->setAction(QStringLiteral("Tambah Penyesuaian"), [this] { add(); });
    // The layout work above needs no data, but the state does. Without a notifier the async view
    // keeps what it last showed.
    if (!m_notifier)
        return;
    m_async->setValue(m_notifier->state(), [this](const PagedState<StockMovementRow> &page) {
        // The cast gives both branches one type, since pointers to two different widget classes
        // have no common type that the compiler would pick by itself.
        m_stack->setCurrentWidget(page.items.isEmpty() ? static_cast<QWidget *>(m_empty) : m_list);
    });
}

// First of two steps: the picker delivers an item, is told to close, and adjust() then opens the
// second sheet. Closing the picker without a tap emits nothing, so the chain ends there.
void StockCardDetailPage::add()
{
    auto *picker = new ItemPickerSheet(m_container);
    QPointer<BdBottomSheet> holder = BdBottomSheet::open(this, picker, 0.8);
    connect(picker, &ItemPickerSheet::picked, this, [this, holder](const ItemBalance &item) {
        if (holder)
            holder->dismiss();
        adjust(item);
    });
}

void StockCardDetailPage::adjust(const ItemBalance &item)
{
    // The balance is the one the picker held at the tap and isn't read again here. m_cardId is
    // copied, because the page still needs it for later adjustments.
    AdjustStockSheet::Args args{item.itemId, item.displayName(), item.balance, m_cardId};
    // The card's movements and the stock page follow the ledger once the sheet has saved.
    showAdjustStockSheet(this, m_container, std::move(args), false, [](bool) {});
}
