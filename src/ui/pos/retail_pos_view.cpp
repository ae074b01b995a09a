/*
 * Runs the till face for scanner and keyboard work: a search field, the cart table under it and
 * the payment panel to the right. Typed text waits for a pause and then starts a product search,
 * whose results float over the table. Enter tries the text as a code first and falls back to the
 * listed or freshly searched products. These paths meet in addItem, which sends one unit through
 * the add flow. The table redraws when the cart provider notifies, not when a button is clicked.
 * Lookups answer later, so their callbacks first check that the view still exists.
 */
#include "ui/pos/retail_pos_view.h"

#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_dialog.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icon_label.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_loading.h"
#include "ui/core/widgets/bd_row_layout.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_text_label.h"
#include "application/sale/cart_notifier.h"
#include "application/checkout/checkout_busy_provider.h"
#include "application/pos/pos_add_flow.h"
#include "application/pos/pos_lookups.h"
#include "ui/pos/retail_payment_panel.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown when a typed quantity or a step would pass what one line holds.
QString maxQtyMessage()
{
    return QStringLiteral("Jumlah maksimal ") + Money::plain(CartLine::maxQty);
}

// Below this the cart table cannot show its columns; a narrower window scrolls sideways.
constexpr int leftPaneMinWidth = 620;
// Longer result lists scroll inside the floating panel.
constexpr int resultPanelMaxHeight = 360;
// Gap on the left and right between the results and the edges of the table area.
constexpr int resultInset = 12;

QLabel *text(const QString &value, AppTextRole role, QWidget *parent = nullptr)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(label, role);
    return label;
}

// The header and the cart rows build their layouts from this one list, which keeps them aligned.
// Each must add exactly one widget per entry in this order, including the unlabelled last one for
// the remove button. The 132 of the quantity column has to hold two 30-pixel buttons, the 52-pixel
// field and two gaps of 4, together 120.
const QList<BdColumn> &tableColumns()
{
    static const QList<BdColumn> columns{
        {QStringLiteral("No"), 0, 34.0, Qt::AlignLeft},
        {QStringLiteral("Item"), 1, std::nullopt, Qt::AlignLeft},
        {QStringLiteral("Qty"), 0, 132.0, Qt::AlignHCenter},
        {QStringLiteral("Harga"), 0, 96.0, Qt::AlignRight},
        {QStringLiteral("Subtotal"), 0, 110.0, Qt::AlignRight},
        {QString(), 0, 40.0, Qt::AlignLeft},
    };
    return columns;
}

// A 30-pixel outlined square with an 18-pixel icon.
BdIconButton *squareStep(BdIcon icon, QWidget *parent)
{
    auto *button = new BdIconButton(BdIcons::icon(icon), parent);
    button->setIconSide(18);
    button->setFixedSize(30, 30);
    button->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 4px;")
                              .arg(toColor(AppTheme::current().colors.outline).name()));
    return button;
}

// A whole-row tap target.
class TapRow final : public BdTappable
{
public:
    explicit TapRow(QWidget *parent)
        : BdTappable(parent)
    {}
};

// The kit's dialog frame with its body and actions open to the view's dialog.
class ViewDialog final : public BdDialog
{
public:
    using BdDialog::addAction;
    using BdDialog::BdDialog;
    using BdDialog::body;
};

// Lets the cashier pick one item of a product; `done` runs with the item, or with none when
// the dialog is left.
void showVariantPicker(QWidget *context, const ProductListItem &product, const QList<Item> &items,
                       std::function<void(std::optional<Item>)> done)
{
    // The dialog opens without blocking, so the answer comes through `done` after this function
    // has returned.
    auto *dialog = new ViewDialog(context, product.name);
    dialog->setObjectName(QStringLiteral("retailVariantDialog"));
    dialog->setPreferredWidth(360 + 2 * BdDialog::padding);
    // Shared between the row handlers and the finished handler, which both outlive this call. It
    // stays empty unless a row is tapped.
    auto chosen = std::make_shared<std::optional<Item>>();
    for (const Item &item : items) {
        auto *row = new TapRow(dialog);
        row->setObjectName(QStringLiteral("retailVariant_") + item.id);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 10, 8, 10);
        // An item without a name is listed as "Varian", and one without a price shows the format
        // of 0.
        const QString name = item.name.value_or(QString());
        layout->addWidget(
            text(name.isEmpty() ? QStringLiteral("Varian") : name, AppTextRole::BodyLarge, row), 1);
        layout->addWidget(
            text(Money::format(item.price.value_or(0)), AppTextRole::BodyMedium, row));
        // The choice is stored before accept(), because accepting emits finished, whose handler
        // reads it.
        row->setOnTap([dialog, chosen, item] {
            *chosen = item;
            dialog->accept();
        });
        dialog->body()->addWidget(row);
    }
    BdButton *cancel = dialog->addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
    cancel->setOnPressed([dialog] { dialog->reject(); });
    // finished is emitted for accept and reject alike, so one connection covers both ways out.
    // After a cancel it passes on the empty choice.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [chosen, done = std::move(done)](int) { done(*chosen); });
    dialog->open();
}

} // namespace

// ---------------------------------------------------------------------------------------------

RetailQtyField::RetailQtyField(ProviderContainer &container, const QString &itemId, qint64 qty,
                               bool stockTracked, QWidget *parent)
    : QLineEdit(QString::number(qty), parent)
    , m_container(container)
    , m_itemId(itemId)
    , m_stockTracked(stockTracked)
{
    // The id in the object name tells the quantity fields of different lines apart.
    setObjectName(QStringLiteral("retailQty_") + itemId);
    setFixedSize(52, 30);
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
}

// Asks the cart each time. A line that has been removed counts as 0, which can happen while its
// field still exists.
qint64 RetailQtyField::currentQty() const
{
    const CartLine *line = m_container.read(cartProvider)->state().lineOf(m_itemId);
    return line ? line->qty : 0;
}

void RetailQtyField::showQty(qint64 qty, bool stockTracked)
{
    // Updated even while the field has the focus, because commit() uses it to decide whether the
    // stock balance must be asked.
    m_stockTracked = stockTracked;
    // While the cashier types, the typed text stays.
    if (!hasFocus() && text() != QString::number(qty))
        setText(QString::number(qty));
}

void RetailQtyField::focusOutEvent(QFocusEvent *event)
{
    // The reason for losing the focus is not looked at: a click elsewhere, Tab and the Enter key
    // below all end in commit().
    QLineEdit::focusOutEvent(event);
    commit();
}

void RetailQtyField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Leaving the field commits; the focus does not go back to the search by itself.
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Takes the typed text over into the cart, or puts the cart's own quantity back. The checks run
// from cheap to costly: number, line limit, and stock balance only for tracked items.
void RetailQtyField::commit()
{
    bool ok = false;
    // Empty text, letters and numbers too large for 64 bits all fail here and restore the old
    // quantity. So does a typed 0: clearing a line takes the remove button, not this field.
    const qint64 typed = text().trimmed().toLongLong(&ok);
    if (!ok || typed <= 0) {
        setText(QString::number(currentQty()));
        return;
    }
    if (typed > CartLine::maxQty) {
        // More than a line may hold: most likely a barcode read into the wrong field.
        setText(QString::number(currentQty()));
        BdSnackbar::error(this, maxQtyMessage());
        return;
    }
    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    // The balance of 0 or less leaves the line as it is.
    const auto apply = [this, cart](qint64 qty) {
        if (qty > 0)
            cart->setQty(m_itemId, qty);
        // The text is read back from the cart and not from what was typed, so the field shows what
        // the cart really holds.
        setText(QString::number(currentQty()));
    };
    // Untracked items have no stock limit, and the quantity is applied at once without a lookup.
    if (!m_stockTracked) {
        apply(typed);
        return;
    }
    // With 12 typed and a balance of 5, the message names 5 and the line is set to 5. With a
    // balance of 0 the message appears too, but apply(0) leaves the line alone and the field
    // returns to its quantity. No known balance means no limit, so the 12 goes through.
    const auto within = [this, apply, typed](std::optional<qint64> balance) {
        if (balance && typed > *balance) {
            BdSnackbar::error(this, QStringLiteral("Stok tidak mencukupi (maks %1)").arg(*balance));
            return apply(*balance);
        }
        apply(typed);
    };
    // A balance that cannot be read never blocks the quantity.
    bdRunUseCase(this, cart->knownBalance(m_itemId),
                 BdOutcome<std::optional<qint64>>{.done = within,
                                                  .failed = [within] { within(std::nullopt); },
                                                  .show = [](const QString &) {}});
}

// ---------------------------------------------------------------------------------------------

struct RetailCartTable::Row
{
    // Parent of the other widgets in this struct, directly or through the quantity cell. Deleting
    // it frees them too, but the Row itself has to be deleted separately, as refresh() does.
    QWidget *widget = nullptr;
    QLabel *position = nullptr;
    BdElidedLabel *name = nullptr;
    RetailQtyField *qty = nullptr;
    BdIconButton *minus = nullptr;
    BdIconButton *plus = nullptr;
    BdIconButton *remove = nullptr;
    QLabel *price = nullptr;
    QLabel *subtotal = nullptr;
};

// Sets up the header, the empty message and the scrolling rows. The message and the scroll area
// share the remaining height, and refresh() shows one of them at a time.
RetailCartTable::RetailCartTable(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("retailCartTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new BdRowLayout(tableColumns(), header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    // Every column gets a label, also the one without a caption, so that the header has as many
    // cells as a row.
    for (const BdColumn &column : tableColumns()) {
        QLabel *label = text(column.label, AppTextRole::LabelLarge, header);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(column.align | Qt::AlignVCenter);
        headerLayout->addWidget(label);
    }
    layout->addWidget(header);
    layout->addWidget(bdRule(Qt::Horizontal));

    m_empty = text(QStringLiteral("Keranjang kosong — scan atau cari produk di atas."),
                   AppTextRole::BodyMedium, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    AppTheme::setTextTone(m_empty, AppTextTone::Muted);
    layout->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(rows);
    layout->addWidget(m_scroll, 1);

    container.listen<std::shared_ptr<CartNotifier>>(
        cartProvider, this, [this](const std::shared_ptr<CartNotifier> &) { refresh(); });
    // Draws the cart as it already stands when the view is created.
    refresh();
}

// An unknown id yields a null pointer from the map, so callers get null for items that are not in
// the table.
RetailQtyField *RetailCartTable::qtyField(const QString &itemId) const
{
    const Row *row = m_rows.value(itemId);
    return row ? row->qty : nullptr;
}

// The sign picks the button: negative for minus, positive for plus, and 0 for remove. Null when
// the item has no row.
QAbstractButton *RetailCartTable::stepButton(const QString &itemId, int step) const
{
    const Row *row = m_rows.value(itemId);
    if (!row)
        return nullptr;
    return step < 0 ? row->minus : step > 0 ? row->plus : row->remove;
}

// Creates the widgets and handlers of one line. Texts that can change are left to fillRow, so a
// row can be reused for as long as its item stays in the cart.
RetailCartTable::Row *RetailCartTable::makeRow(const CartLine &line)
{
    auto *row = new Row;
    // The handlers keep their own copy of the id, since the line passed in belongs to a cart state
    // that will be replaced.
    const QString itemId = line.itemId;
    row->widget = new QWidget(m_scroll->widget());
    row->widget->setObjectName(QStringLiteral("retailRow_") + itemId);
    row->widget->setAttribute(Qt::WA_StyledBackground);
    // The selector names this row only, so the bottom line is not drawn under each widget inside
    // it.
    row->widget->setStyleSheet(
        QStringLiteral("#%1 { border-bottom: 1px solid %2; }")
            .arg(row->widget->objectName(), toColor(AppTheme::current().colors.outline).name()));
    auto *layout = new BdRowLayout(tableColumns(), row->widget);
    layout->setContentsMargins(12, 6, 12, 6);
    row->position = text(QString(), AppTextRole::BodyMedium, row->widget);
    row->name = new BdElidedLabel(AppTextRole::BodyMedium, 2, row->widget);
    auto *qtyCell = new QWidget(row->widget);
    auto *qtyLayout = new QHBoxLayout(qtyCell);
    qtyLayout->setContentsMargins(0, 0, 0, 0);
    qtyLayout->setSpacing(4);
    row->minus = squareStep(BdIcon::Remove, qtyCell);
    row->minus->setToolTip(QStringLiteral("Kurangi"));
    row->qty = new RetailQtyField(m_container, itemId, line.qty, line.stockEnabled, qtyCell);
    row->plus = squareStep(BdIcon::Add, qtyCell);
    row->plus->setToolTip(QStringLiteral("Tambah"));
    qtyLayout->addWidget(row->minus);
    qtyLayout->addWidget(row->qty);
    qtyLayout->addWidget(row->plus);
    row->price = text(QString(), AppTextRole::BodyMedium, row->widget);
    row->price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->subtotal = text(QString(), AppTextRole::BodyMedium, row->widget);
    row->subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont strong = row->subtotal->font();
    strong.setWeight(QFont::DemiBold);
    row->subtotal->setFont(strong);
    row->remove = new BdIconButton(BdIcons::icon(BdIcon::Close), row->widget);
    row->remove->setToolTip(QStringLiteral("Hapus"));
    row->remove->setTone(AppTextTone::Error);
    // The order of these calls must match tableColumns(); the quantity cell counts as one widget.
    layout->addWidget(row->position);
    layout->addWidget(row->name);
    layout->addWidget(qtyCell);
    layout->addWidget(row->price);
    layout->addWidget(row->subtotal);
    layout->addWidget(row->remove);

    const std::shared_ptr<CartNotifier> cart = m_container.read(cartProvider);
    // The click only tells the cart. The new numbers appear when the cart notifies and refresh()
    // runs.
    connect(row->minus, &QAbstractButton::clicked, this,
            [cart, itemId] { cart->decrement(itemId); });
    connect(row->remove, &QAbstractButton::clicked, this, [cart, itemId] { cart->remove(itemId); });
    const QPointer<RetailCartTable> self(this);
    connect(row->plus, &QAbstractButton::clicked, this, [self, cart, itemId] {
        if (!self)
            return;
        // The line is looked up at click time, because its quantity has moved since the row was
        // made. The line limit is tested first: it needs no stock lookup and has its own message.
        if (const CartLine *line = cart->state().lineOf(itemId);
            line && line->qty >= CartLine::maxQty) {
            BdSnackbar::error(self, maxQtyMessage());
            return;
        }
        // The answer comes later. A false result means the unit was not added and is reported as
        // missing stock.
        bdRunUseCase(self, cart->tryIncrement(itemId),
                     BdOutcome<bool>{.done =
                                         [self](bool stepped) {
                                             if (!stepped)
                                                 BdSnackbar::error(
                                                     self, QStringLiteral("Stok tidak mencukupi"));
                                         },
                                     // An unreadable balance is no refusal to tell.
                                     .show = [](const QString &) {}});
    });
    return row;
}

// Writes the values that can differ between two refreshes. The position is among them, since
// removing the first line moves the others up by one.
void RetailCartTable::fillRow(Row &row, int position, const CartLine &line)
{
    row.position->setText(QString::number(position));
    row.name->setText(line.displayName());
    row.qty->showQty(line.qty, line.stockEnabled);
    row.price->setText(Money::format(line.price));
    row.subtotal->setText(Money::format(line.amount()));
}

// Brings the table in line with the cart while keeping the rows of items that remain. Reuse
// matters for the quantity field: rebuilding it would take away the focus and the text being
// typed.
void RetailCartTable::refresh()
{
    const QList<CartLine> &lines = m_container.read(cartProvider)->state().lines;
    // Only a change of the lines redraws the table.
    if (m_filled && lines == m_shownLines)
        return;
    // An empty cart equals the initial empty m_shownLines. Without this flag the first call would
    // return early and never choose between the empty message and the scroll area.
    m_filled = true;
    m_shownLines = lines;
    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item; // the row widgets stay; they are laid out again below
    // Item ids present now; rows outside this set are deleted.
    QSet<QString> kept;
    for (const CartLine &line : lines)
        kept.insert(line.itemId);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        // The widget goes first, while the Row still holds the pointer to it.
        delete it.value()->widget;
        delete it.value();
        // erase() returns the next entry, so the iterator is advanced by hand only for rows that
        // stay.
        it = m_rows.erase(it);
    }
    int position = 0;
    for (const CartLine &line : lines) {
        Row *row = m_rows.value(line.itemId);
        // A new row is needed only for an item that was not in the table before.
        if (!row) {
            row = makeRow(line);
            m_rows.insert(line.itemId, row);
        }
        // The position is raised before use, so numbering starts at 1.
        fillRow(*row, ++position, line);
        // Adding in cart order also moves reused rows to their new place.
        m_rowsLayout->addWidget(row->widget);
    }
    // The stretch keeps a few rows at the top instead of spreading them over the height. The loop
    // above removed the previous one along with the other items.
    m_rowsLayout->addStretch(1);
    m_empty->setVisible(lines.isEmpty());
    m_scroll->setVisible(!lines.isEmpty());
}

// ---------------------------------------------------------------------------------------------

RetailPosView::RetailPosView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("retailPosView"));
    // The flow gets no callbacks for refusals or variants, because this view handles both: addItem
    // reports a refusal and selectProduct opens the picker.
    m_flow = new PosAddFlow(container,
                            {.refused = nullptr,
                             .openVariants = nullptr,
                             .restaurantDefaults = false,
                             .cachedBranchPrices = false},
                            this);
    m_timer = new QTimer(this);
    // Single shot and restarted with each change of the text, so a search starts only once typing
    // has paused for the interval.
    m_timer->setSingleShot(true);
    m_timer->setInterval(searchDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { runSearch(m_pendingText); });

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("retailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The table, the results and the payment panel scroll by themselves; this outer area is only
    // for sideways scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *row = new QWidget(scroll);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    auto *left = new QWidget(row);
    left->setMinimumWidth(leftPaneMinWidth);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto *searchBox = new QWidget(left);
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(12, 12, 12, 12);
    m_search = new BdTextField(searchBox);
    m_search->setObjectName(QStringLiteral("retailSearch"));
    m_search->setHint(QStringLiteral("Scan barcode atau cari nama/SKU, lalu Enter…"));
    m_search->setPrefixIcon(BdIcons::icon(BdIcon::Search));
    m_search->setTextCapitalization(BdTextCapitalization::None);
    m_search->setAutofocus(true);
    m_clear = new BdIconButton(BdIcons::icon(BdIcon::Close));
    m_clear->setObjectName(QStringLiteral("retailSearchClear"));
    m_clear->setToolTip(QStringLiteral("Bersihkan"));
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, [this] { resetSearch(); });
    m_search->setSuffix(m_clear);
    m_search->setOnChanged([this](const QString &value) { onSearchChanged(value); });
    m_search->setOnSubmitted([this](const QString &value) { onSearchSubmitted(value); });
    searchLayout->addWidget(m_search);
    leftLayout->addWidget(searchBox);
    leftLayout->addWidget(bdRule(Qt::Horizontal));

    // Holds the table and is also the parent of the floating results, which are placed relative to
    // its top left corner.
    m_tableHost = new QWidget(left);
    auto *hostLayout = new QVBoxLayout(m_tableHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new RetailCartTable(container, m_tableHost);
    hostLayout->addWidget(m_table);
    leftLayout->addWidget(m_tableHost, 1);

    // Added to no layout, so that it lies over the table without pushing it down. placeResults()
    // has to set its geometry for that reason.
    m_resultPanel = new QFrame(m_tableHost);
    m_resultPanel->setObjectName(QStringLiteral("retailResults"));
    m_resultPanel->setAttribute(Qt::WA_StyledBackground);
    m_resultPanel->setStyleSheet(QStringLiteral("#retailResults { background: %1; border: 1px "
                                                "solid %2; border-radius: 4px; }")
                                     .arg(toColor(AppTheme::current().colors.surface).name(),
                                          toColor(AppTheme::current().colors.outline).name()));
    auto *shadow = new QGraphicsDropShadowEffect(m_resultPanel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_resultPanel->setGraphicsEffect(shadow);
    auto *resultOuter = new QVBoxLayout(m_resultPanel);
    resultOuter->setContentsMargins(0, 0, 0, 0);
    auto *resultScroll = new QScrollArea(m_resultPanel);
    resultScroll->setWidgetResizable(true);
    resultScroll->setFrameShape(QFrame::NoFrame);
    auto *resultContent = new QWidget(resultScroll);
    m_resultLayout = new QVBoxLayout(resultContent);
    m_resultLayout->setContentsMargins(0, 4, 0, 4);
    m_resultLayout->setSpacing(0);
    resultScroll->setWidget(resultContent);
    resultOuter->addWidget(resultScroll);
    m_resultPanel->hide();

    rowLayout->addWidget(left, 1);
    rowLayout->addWidget(bdRule(Qt::Vertical));
    // The fixed width leaves any extra window width to the left pane, which carries the stretch.
    m_panel = new RetailPaymentPanel(container, row);
    m_panel->setFixedWidth(panelWidth);
    rowLayout->addWidget(m_panel);
    scroll->setWidget(row);

    // Attached last, since setTillBusy uses the search field and the table.
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(
        checkoutBusyProvider, this,
        [this](const std::shared_ptr<ValueNotifier<bool>> &busy) { setTillBusy(busy->state()); },
        true);
}

void RetailPosView::setTillBusy(bool busy)
{
    // Units scanned while a sale is being committed would be emptied with it.
    m_search->setEnabled(!busy);
    m_table->setEnabled(!busy);
    // Qt takes the focus away from a widget that is disabled, so after the sale it is given back
    // for the next scan.
    if (!busy)
        refocusSearch();
}

void RetailPosView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the floating results, so they follow the window here.
    placeResults();
}

// Lays the results over the top of the table, as tall as their rows need but within the limits. It
// has to run after each change of the rows and of the window size.
void RetailPosView::placeResults()
{
    if (m_resultPanel->isHidden())
        return;
    // A host of 600 gives a list of 576; one narrower than both insets gives 0 instead of a
    // negative width.
    const int width = qMax(0, m_tableHost->width() - 2 * resultInset);
    // Rows added a moment ago are not shown yet, so the layout's own hint would skip them.
    const QMargins margins = m_resultLayout->contentsMargins();
    // The extra 2 is the one-pixel border above and below. With margins of 4 and 4 the base is 10,
    // so five rows of 50 and no rules would make 260, while ten would make 510 and be cut to 360.
    int content = margins.top() + margins.bottom() + 2;
    for (int i = 0; i < m_resultLayout->count(); ++i) {
        if (const QWidget *child = m_resultLayout->itemAt(i)->widget())
            content += child->sizeHint().height();
    }
    // The smallest of the cap, the content and the host's height wins, so the list does not reach
    // past the table area.
    m_resultPanel->setGeometry(resultInset, 0, width,
                               qMin(resultPanelMaxHeight, qMin(content, m_tableHost->height())));
    // The table is a sibling and could otherwise cover the list.
    m_resultPanel->raise();
}

// Rebuilds the list from the field's text, m_results and m_searching, so each of them must be set
// before the call.
void RetailPosView::refreshResults()
{
    const bool typed = !m_search->text().trimmed().isEmpty();
    m_clear->setVisible(typed);
    while (QLayoutItem *item = m_resultLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!typed) {
        m_resultPanel->hide();
        return;
    }
    QWidget *content = m_resultLayout->parentWidget();
    // The loading sign appears only when there is nothing to list. Earlier results stay visible
    // while a new search runs.
    if (m_results.isEmpty()) {
        if (m_searching) {
            auto *loading = new BdLoading(content);
            loading->setObjectName(QStringLiteral("retailSearching"));
            m_resultLayout->addWidget(loading, 0, Qt::AlignCenter);
        } else {
            QLabel *none =
                text(QStringLiteral("Tidak ada produk cocok."), AppTextRole::BodyMedium, content);
            none->setContentsMargins(16, 12, 16, 12);
            AppTheme::setTextTone(none, AppTextTone::Muted);
            m_resultLayout->addWidget(none);
        }
    } else {
        bool first = true;
        // The rule goes before each product except the first, so none is left hanging under the
        // last row.
        for (const ProductListItem &product : std::as_const(m_results)) {
            if (!first)
                m_resultLayout->addWidget(bdRule(Qt::Horizontal));
            first = false;
            auto *row = new TapRow(content);
            row->setObjectName(QStringLiteral("retailResult_") + product.id);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(16, 8, 12, 8);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = new BdElidedLabel(AppTextRole::BodyLarge, 1, row);
            name->setText(product.name);
            texts->addWidget(name);
            // A product with variants shows its price as a starting price and says that a variant
            // must be picked.
            const QString price = product.isVariant()
                                      ? QStringLiteral("Mulai ") + Money::format(product.price)
                                            + QStringLiteral(" · pilih varian")
                                      : Money::format(product.price);
            QLabel *priceLabel = text(price, AppTextRole::BodySmall, row);
            AppTheme::setTextTone(priceLabel, AppTextTone::Muted);
            texts->addWidget(priceLabel);
            layout->addLayout(texts, 1);
            auto *add = new BdIconLabel(row);
            add->setIcon(BdIcons::icon(BdIcon::AddCircle));
            add->setTone(AppTextTone::Primary);
            layout->addWidget(add);
            // The handler keeps its own copy of the product, because m_results may be replaced
            // while the row is still shown.
            row->setOnTap([this, product] { selectProduct(product); });
            m_resultLayout->addWidget(row);
        }
    }
    m_resultPanel->show();
    placeResults();
}

void RetailPosView::onSearchChanged(const QString &value)
{
    // Stopped first, so that a search waiting for the older text cannot start after the field was
    // emptied.
    m_timer->stop();
    if (value.trimmed().isEmpty()) {
        m_results.clear();
        refreshResults();
        return;
    }
    // Shows the clear button and keeps the earlier results on screen during the pause before the
    // new search.
    refreshResults();
    m_pendingText = value;
    m_timer->start();
}

void RetailPosView::runSearch(const QString &value)
{
    // This copy identifies the request. If "su" is searched and the field reads "susu" when the
    // answer arrives, the texts differ and the answer is dropped.
    const QString searched = value.trimmed();
    if (searched.isEmpty())
        return;
    m_searching = true;
    refreshResults();
    const QPointer<RetailPosView> self(this);
    whenFinished(PosLookups::search(m_container, searched, resultLimit), this,
                 [self, searched](const QFuture<QList<ProductListItem>> &done) {
                     if (!self)
                         return;
                     QList<ProductListItem> found;
                     // resultOf hands on a failure of the lookup as an exception, so it is called
                     // inside a try.
                     try {
                         found = resultOf(done);
                     } catch (...) {
                         // The earlier results stay; no message.
                         self->m_searching = false;
                         self->refreshResults();
                         return;
                     }
                     // A slower search never overwrites the results of newer text.
                     if (self->m_search->text().trimmed() != searched)
                         return;
                     self->m_results = found;
                     // Remembers which text the list belongs to; onSearchSubmitted relies on it
                     // and the two must be set together.
                     self->m_resultsFor = searched;
                     self->m_searching = false;
                     self->refreshResults();
                 });
}

// Handles Enter, which a scanner usually sends after the code. The order is an exact code match,
// then the first result already listed for the same text, then a new search.
void RetailPosView::onSearchSubmitted(const QString &value)
{
    const QString code = value.trimmed();
    if (code.isEmpty())
        return;
    // Results listed for this very text stand for it; those of an earlier text do not.
    const QList<ProductListItem> aside =
        m_resultsFor == code ? m_results : QList<ProductListItem>();
    // A pending search is left to finish; it is dropped since the field no longer holds its text.
    m_search->setText(QString());
    // The list is emptied only after `aside` has taken its copy. The field is free at once, so the
    // next scan can begin while this lookup is still running.
    m_results.clear();
    refreshResults();
    refocusSearch();
    const QPointer<RetailPosView> self(this);
    // The code lookup comes first even when results are listed, so a scanned code is not beaten by
    // a product whose name happens to match.
    whenFinished(PosLookups::findBySku(m_container, code), this,
                 [self, aside, code](const QFuture<std::optional<SkuMatch>> &done) {
                     if (!self)
                         return;
                     std::optional<SkuMatch> match;
                     try {
                         match = resultOf(done);
                     } catch (...) {
                         // Handled as no match below.
                     }
                     // A failed lookup and an unknown code both arrive here with no match.
                     if (!match) {
                         if (!aside.isEmpty())
                             self->selectProduct(aside.first());
                         else
                             self->takeFirstMatch(code);
                         return;
                     }
                     // The item's name counts as a variant only if it says more than the
                     // product's. Product "Kopi" with item "Kopi" gets none, while item "Besar"
                     // gets "Besar".
                     const QString name = match->item.name.value_or(QString());
                     std::optional<QString> variant;
                     if (!name.isEmpty() && name != match->productName)
                         variant = name;
                     self->addItem(match->item, match->productName, variant);
                     self->refocusSearch();
                 });
}

void RetailPosView::takeFirstMatch(const QString &text)
{
    // Typed or scanned faster than the name search runs: the text is searched now.
    const QPointer<RetailPosView> self(this);
    // No comparison with the field is made here, since submitting has already emptied it; the text
    // travels in the capture instead.
    whenFinished(PosLookups::search(m_container, text, resultLimit), this,
                 [self, text](const QFuture<QList<ProductListItem>> &done) {
                     if (!self)
                         return;
                     QList<ProductListItem> found;
                     try {
                         found = resultOf(done);
                     } catch (...) {
                         // Said as no match below.
                     }
                     // The first product is taken without asking, though selectProduct still lets
                     // the cashier pick among its variants.
                     if (!found.isEmpty())
                         return self->selectProduct(found.first());
                     BdSnackbar::error(self,
                                       QStringLiteral("Tidak ada produk cocok \"%1\"").arg(text));
                 });
}

// Loads the items of a product and either adds the only one or asks which is meant. The search is
// reset only after an item has been passed on, so a failure or a cancelled picker leaves the list
// as it was.
void RetailPosView::selectProduct(const ProductListItem &product)
{
    const QPointer<RetailPosView> self(this);
    whenFinished(PosLookups::itemsOf(m_container, product.id), this,
                 [self, product](const QFuture<QList<Item>> &done) {
                     if (!self)
                         return;
                     QList<Item> items;
                     try {
                         items = resultOf(done);
                     } catch (...) {
                         return;
                     }
                     if (items.isEmpty())
                         return;
                     // A variant product asks even when it has a single item, and a plain product
                     // asks when it has several. Only a plain product with exactly one item is
                     // added directly.
                     if (product.isVariant() || items.size() != 1) {
                         showVariantPicker(
                             self, product, items, [self, product](std::optional<Item> picked) {
                                 // Left without a choice: the search and its results stay.
                                 if (!self || !picked)
                                     return;
                                 // An item without a name is added under the product's name alone.
                                 const QString name = picked->name.value_or(QString());
                                 self->addItem(*picked, product.name,
                                               name.isEmpty() ? std::nullopt : std::optional(name));
                                 self->resetSearch();
                             });
                         return;
                     }
                     self->addItem(items.first(), product.name, std::nullopt);
                     self->resetSearch();
                 });
}

void RetailPosView::addItem(const Item &item, const QString &productName,
                            const std::optional<QString> &variant)
{
    // The add flow expects a list row, but a code match has none, so one is made with just the id
    // and the name. Its other fields keep their defaults.
    ProductListItem row;
    row.id = item.product;
    row.name = productName;
    // Text for the refusal message, such as "Kopi · Besar"; without a variant it is only "Kopi".
    const QString shown = variant && !variant->isEmpty()
                              ? productName + QStringLiteral(" · ") + *variant
                              : productName;
    bdRunUseCase(this, m_flow->addAtBranchPrice(row, item, variant),
                 BdOutcome<CartAddResult>{
                     .done =
                         [this, shown](const CartAddResult &result) {
                             // Only refused units are reported. A balance of -2 is shown as 0
                             // left, because stock can be booked below zero but the cashier needs
                             // to know only that none remains.
                             if (result.rejected > 0) {
                                 BdSnackbar::error(this,
                                                   QStringLiteral("Stok %1 habis (sisa %2)")
                                                       .arg(shown)
                                                       .arg(qMax<qint64>(0, result.available)));
                             }
                         },
                     // A unit that cannot be priced or added stays out of the cart unsaid.
                     .show = [](const QString &) {}});
}

void RetailPosView::resetSearch()
{
    // A search still waiting for its pause is cancelled. One already running finds the field empty
    // when it answers and is dropped.
    m_timer->stop();
    m_search->setText(QString());
    m_results.clear();
    refreshResults();
    refocusSearch();
}

// The focus is set in the next turn of the event loop, after the click or the closing dialog has
// finished its own focus changes.
void RetailPosView::refocusSearch()
{
    const QPointer<RetailPosView> self(this);
    QTimer::singleShot(0, this, [self] {
        // Checked when the timer runs and not when it is set, because a sale may have begun and
        // disabled the field in between.
        if (self && self->m_search->isEnabled())
            self->m_search->editor()->setFocus();
    });
}
