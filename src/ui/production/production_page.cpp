/*
 * Builds the production history screen: a list of cards fed by the history provider, with actions
 * to create and to void a batch. Provider changes and the first draw both go through render(),
 * which hands the provider's state to the async view and rebuilds the cards when the rows differ.
 * A click on a card's void button runs the page's confirmVoid(), then voidBatch(). Voiding never
 * edits a card directly; the new look arrives with the next rows from the provider. shellPage()
 * wraps the page in the app shell and points the bar and floating buttons at its public methods.
 */
#include "ui/production/production_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/providers/provider_container.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/date_x.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_card.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "application/production/production_providers.h"
#include "application/production/production_work.h"
#include "ui/production/production_form_page.h"
#include "ui/production/production_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using HistoryNotifier = std::shared_ptr<FutureNotifier<QList<ProductionListItem>>>;

// Cast from a raw value, so the compiler cannot check that the icon font has this glyph.
constexpr BdIcon undoIcon = static_cast<BdIcon>(0xe166);
// Room at the end of the list so the floating button hides no card.
constexpr int floatingButtonRoom = 88;

// A round badge: the mode's colour, faint, behind its icon in full.
class ModeBadge final : public QWidget
{
public:
    ModeBadge(BdIcon icon, QColor color)
        : m_icon(icon)
        , m_color(std::move(color))
    {
        // The icon box in paintEvent() depends on this size: (40 - 20) / 2 gives its offset of 10
        // on each side. Change both together.
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A copy takes the alpha, because m_color must stay opaque for the icon painted last.
        QColor fill = m_color;
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        BdIcons::paint(painter, QRectF(10, 10, 20, 20), m_icon, m_color);
    }

private:
    BdIcon m_icon;
    QColor m_color;
};

// The border colour is read from the theme once, when the chip is made, and stays fixed in the
// style sheet until the card is built anew.
QWidget *voidChip()
{
    auto *chip = ProductionWidgets::label(QStringLiteral("Void"), AppTextRole::LabelSmall,
                                          AppTextTone::Error);
    chip->setObjectName(QStringLiteral("productionVoidChip"));
    // label() turns wrapping on. Off again here, so the stretching text column beside the chip
    // cannot squeeze it onto two lines.
    chip->setWordWrap(false);
    const QColor error = toColor(AppTheme::current().colors.error);
    chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px;"
                                       " padding: 2px 8px; }")
                            .arg(error.name()));
    return chip;
}

} // namespace

// Everything is set from the item here and nothing updates it later, so a changed row needs a new
// card. The page does just that in render().
ProductionHistoryCard::ProductionHistoryCard(const ProductionListItem &item,
                                             std::function<void()> onVoid, QWidget *parent)
    : QWidget(parent)
    , m_badgeColor(toColor(item.mode == ProductionMode::Stock ? stockColor : onSaleColor))
{
    setObjectName(QStringLiteral("productionHistoryCard"));
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        new ModeBadge(item.mode == ProductionMode::Stock ? BdIcon::Inventory : BdIcon::PointOfSale,
                      m_badgeColor),
        0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = ProductionWidgets::label(item.displayName(), AppTextRole::TitleSmall);
    m_title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_meta = ProductionWidgets::label(item.number + QStringLiteral(" · ")
                                          + DateX::dateTime(item.createdAt),
                                      AppTextRole::BodySmall, AppTextTone::Muted);
    m_summary = ProductionWidgets::label(productionModeLabel(item.mode) + QStringLiteral(" · Qty ")
                                             + QString::number(item.qty) + QStringLiteral(" · HPP ")
                                             + Money::format(item.totalCost),
                                         AppTextRole::BodySmall);
    texts->addWidget(m_title);
    texts->addWidget(m_meta);
    texts->addWidget(m_summary);
    row->addLayout(texts, 1);
    // The status is tested before the mode, so a voided stock batch gets the chip and loses its
    // button. An on-sale run that is not void gets neither. The comparison is exact, including
    // case.
    if (item.status == QLatin1StringView("Void")) {
        m_voidChip = voidChip();
        row->addWidget(m_voidChip, 0, Qt::AlignVCenter);
    } else if (item.mode == ProductionMode::Stock) {
        auto *button = new BdIconButton(BdIcons::icon(undoIcon));
        button->setObjectName(QStringLiteral("productionVoidButton"));
        button->setTone(AppTextTone::Error);
        button->setToolTip(QStringLiteral("Batalkan produksi"));
        // The callback moves into the connection and the parameter must not be used after this. An
        // empty function is accepted: the button then does nothing.
        connect(button, &QAbstractButton::clicked, this, [onVoid = std::move(onVoid)] {
            if (onVoid)
                onVoid();
        });
        m_voidButton = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    auto *card = new BdCard;
    card->setPadding(12);
    card->setChild(body);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(card);
}

QString ProductionHistoryCard::titleText() const
{
    return m_title->text();
}

QString ProductionHistoryCard::metaText() const
{
    return m_meta->text();
}

QString ProductionHistoryCard::summaryText() const
{
    return m_summary->text();
}

ProductionPage::ProductionPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("productionPage"));
    m_stack = new QStackedWidget;
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::PrecisionManufacturing),
                               QStringLiteral("Belum ada produksi"));
    m_empty->setMessage(QStringLiteral("Atur BOM pada produk, lalu buat produksi stok."));
    // The order of the two addWidget() calls is a contract with render(), which picks by index: 0
    // is the empty state, 1 the scrolling list.
    m_stack->addWidget(m_empty);

    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(16, 16, 16, floatingButtonRoom);
    m_list->setSpacing(8);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("productionHistoryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width, so the wrapping labels in the cards reflow
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setWidget(listHost);
    m_stack->addWidget(scroll);

    m_async = new BdAsyncView(m_stack);
    // The exception is ignored: each load failure reads the same to the user.
    m_async->setErrorText([](const std::exception_ptr &) {
        return QStringLiteral("Riwayat produksi gagal dimuat.");
    });
    m_async->setOnRetry([this] { reloadHistory(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    // Pull-to-refresh on a desktop.
    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, [this] { reloadHistory(); });

    // The notifier passed in is unused, because render() reads the provider itself. That lets the
    // direct call below share the same path.
    container.listen<HistoryNotifier>(productionHistoryProvider, this,
                                      [this](const HistoryNotifier &) { render(); });
    // Draws the state the provider already holds, without waiting for a change.
    render();
}

void ProductionPage::render()
{
    // The shared pointer is held for the whole call, so the notifier outlives the use of its state
    // below.
    const HistoryNotifier history = m_container.read(productionHistoryProvider);
    m_async->setValue(history->state(), [this](const QList<ProductionListItem> &rows) {
        // Equal rows keep their cards, and with them the scroll position. The second test lets an
        // empty result through: on a first load with no rows, rows and m_rows are both empty and
        // thus equal, yet the stack must still be set to index 0.
        if (rows == m_rows && !m_cards.isEmpty())
            return;
        m_rows = rows;
        // Deleting a card also takes it out of the layout, so the loop after this mostly clears
        // the trailing stretch. That loop deletes layout items, not widgets, and could not replace
        // this one.
        for (ProductionHistoryCard *card : std::as_const(m_cards))
            delete card;
        // Drops the pointers just deleted, since cards() hands this list out.
        m_cards.clear();
        while (QLayoutItem *item = m_list->takeAt(0))
            delete item;
        for (const ProductionListItem &row : rows) {
            // The row is captured by value, as the callback outlives this loop and the list it
            // runs over.
            auto *card = new ProductionHistoryCard(row, [this, row] { confirmVoid(row); });
            m_list->addWidget(card);
            m_cards << card;
        }
        // Takes up spare height, so a few cards stay at the top of a tall window. It must be added
        // again on each rebuild, as the layout was emptied.
        m_list->addStretch(1);
        m_stack->setCurrentIndex(rows.isEmpty() ? 0 : 1);
    });
}

// The form's result is ignored and no reload starts here; new rows reach the page through its
// provider listener.
void ProductionPage::openForm()
{
    // The history and the candidates follow the production and stock tables.
    PushedPage::push(this, new ProductionFormPage(m_container), [](bool) {});
}

void ProductionPage::reloadHistory()
{
    // retryOf() returns a callable, and the second pair of parentheses runs it. F5, the error
    // view's retry and the bar's reload button all end up here.
    retryOf(m_container, productionHistoryProvider)();
}

void ProductionPage::confirmVoid(const ProductionListItem &item)
{
    // The answer can come after the page is gone, so the callback holds a guarded pointer and
    // checks it before use.
    const QPointer<ProductionPage> self(this);
    // Copied because item refers to a row held by a card's callback, and a rebuild while the
    // question is open would destroy that card.
    const QString id = item.id;
    BdConfirmOptions options;
    options.confirmLabel = QStringLiteral("Batalkan produksi");
    bdConfirm(this,
              QStringLiteral("Stok produk jadi akan ditarik dan seluruh bahan baku akan "
                             "dikembalikan. Tindakan ini dicatat sebagai reversal."),
              QStringLiteral("Batalkan produksi?"), options, [self, id](bool confirmed) {
                  if (confirmed && self)
                      self->voidBatch(id);
              });
}

void ProductionPage::voidBatch(const QString &id)
{
    // Success is announced only when the use case returns true; a false result passes without a
    // message from this callback. Failures are worded by voidFailureText.
    bdRunUseCase(this, ProductionWork::of(m_container).voidBatch(id),
                 BdOutcome<bool>{.done =
                                     [this](bool voided) {
                                         if (voided)
                                             BdSnackbar::success(
                                                 this, QStringLiteral("Produksi dibatalkan"));
                                     },
                                 .describe = voidFailureText});
}

QWidget *ProductionPage::shellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new ProductionPage(context.container);
    auto *reload = new BdIconButton(BdIcons::icon(BdIcon::Refresh));
    reload->setObjectName(QStringLiteral("productionReload"));
    reload->setToolTip(QStringLiteral("Muat ulang"));
    // With page as the context object, Qt drops this connection when the page is destroyed.
    QObject::connect(reload, &QAbstractButton::clicked, page, [page] { page->reloadHistory(); });
    auto *create = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Buat produksi"));
    create->setObjectName(QStringLiteral("productionCreateAction"));
    create->setToolTip(QStringLiteral("Buat produksi"));
    // This callback and the floating button's hold a plain pointer, so neither button may be
    // pressed after the page is destroyed. All three go into the same shell.
    create->setOnPressed([page] { page->openForm(); });
    auto *floating = new BdButton(QStringLiteral("Buat Produksi"));
    floating->setObjectName(QStringLiteral("productionFloatingButton"));
    floating->setIcon(BdIcons::icon(BdIcon::Add));
    floating->setExpand(false);
    floating->setOnPressed([page] { page->openForm(); });
    AppShellOptions options;
    options.title = QStringLiteral("Produksi");
    options.description = QStringLiteral("Ubah bahan baku menjadi stok produk jadi.");
    options.body = page;
    options.actions = {reload, create};
    options.floatingAction = floating;
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
