/*
 * Shows a two-page sheet for ticking several products and variants and hands the picked list back
 * on confirm. A tap on the product list goes through eventFilter to toggleProduct or openProduct,
 * and both load the product's items through withItems before touching m_selection. Each change to
 * the selection must be followed by selectionChanged, which refreshes the confirm button, the list
 * and the variant rows. The product list comes from the provider for the current filter and is
 * subscribed to again whenever that filter changes. A separate guard on the enclosing sheet turns
 * back gestures into a return to the first page.
 */
#include "ui/purchase/product_multi_picker_sheet.h"

#include "application/core/pagination/paged_list_model.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "application/core/providers/table_watch.h"
#include "foundation/utils/money.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_back_request.h"
#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/widgets/bd_button.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_tappable.h"
#include "ui/core/widgets/bd_text_field.h"
#include "application/products/product_providers.h"
#include "application/purchase/purchase_actions.h"
#include "ui/purchase/purchase_sheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Product rows and variant rows share these sizes, and the tap test in eventFilter relies on them
// too, so painting and hit testing stay in step.
constexpr int rowHeight = 56;
constexpr int checkSide = 20;
constexpr int paddingX = 16;

// Missing optional fields become an empty name and zero amounts, so later code needs no optional
// checks; VariantRow replaces the empty name when it draws.
PickableItem pickableOf(const Item &item)
{
    return PickableItem{item.id, item.product, item.name.value_or(QString()),
                        item.cost.value_or(0.0), item.price.value_or(0)};
}

// The box for both painting and hit testing. The added 1 makes up for QRect's integer centre: a
// row of height 56 at top 0 has centre 27, so the box starts at 18 and leaves 18 pixels above and
// below.
QRect checkRect(const QRect &row)
{
    return QRect(row.left() + paddingX, row.center().y() - checkSide / 2 + 1, checkSide, checkSide);
}

// Draws one of three states: an outline for Unticked, a filled box with a bar for Partial, and a
// filled box with a tick otherwise. The painter's state is saved and restored because the delegate
// goes on drawing with the same painter.
void paintCheck(QPainter &painter, const QRect &box, PickCheck check)
{
    const AppColorScheme &colors = AppTheme::current().colors;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of one pixel keeps the outline, which is two pixels wide and centred on the path,
    // inside the box.
    shape.addRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 3, 3);
    if (check == PickCheck::Unticked) {
        painter.setPen(QPen(toColor(colors.outline), 2));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, toColor(colors.primary));
        painter.setPen(
            QPen(toColor(colors.onPrimary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF r = QRectF(box).adjusted(4, 4, -4, -4);
        if (check == PickCheck::Partial) {
            painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        } else {
            painter.drawPolyline(QList<QPointF>{QPointF(r.left(), r.center().y()),
                                                QPointF(r.left() + r.width() * 0.4, r.bottom()),
                                                QPointF(r.right(), r.top())});
        }
    }
    painter.restore();
}

// One variant: its checkbox, its name ("Varian" when blank) and its selling price.
class VariantRow final : public BdTappable
{
public:
    // The picked state is fixed at construction. A row never updates itself; renderVariants builds
    // a new one after each toggle.
    VariantRow(const PickableItem &item, bool picked, QWidget *parent = nullptr)
        : BdTappable(parent)
        , m_item(item)
        , m_picked(picked)
    {
        setObjectName(QStringLiteral("variant_") + item.id);
        setFixedHeight(rowHeight);
    }

    [[nodiscard]] bool isPicked() const { return m_picked; }
    [[nodiscard]] QString shownName() const
    {
        return m_item.name.trimmed().isEmpty() ? QStringLiteral("Varian") : m_item.name;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class paints first, so that the checkbox and texts lie on top of whatever it
        // draws.
        BdTappable::paintEvent(event);
        QPainter painter(this);
        const AppTheme &theme = AppTheme::current();
        paintCheck(painter, checkRect(rect()), m_picked ? PickCheck::Ticked : PickCheck::Unticked);
        const QString price = Money::format(m_item.price);
        const QFont font = theme.text.bodyMedium.font();
        const QFontMetrics metrics(font);
        const int priceWidth = metrics.horizontalAdvance(price);
        painter.setFont(font);
        painter.setPen(toColor(theme.colors.onSurface));
        const int left = paddingX + checkSide + 16;
        // The name gets what the price leaves over. With a width of 400 and a price 60 wide, left
        // is 52 and the name is 256 wide, ending at 308; the price starts at 324, which leaves a
        // gap of 16.
        const QRect name(left, 0, width() - left - priceWidth - 2 * paddingX, height());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(shownName(), Qt::ElideRight, name.width()));
        painter.setPen(toColor(theme.colors.onSurfaceVariant));
        painter.drawText(rect().adjusted(0, 0, -paddingX, 0), Qt::AlignRight | Qt::AlignVCenter,
                         price);
    }

private:
    PickableItem m_item;
    bool m_picked;
};

} // namespace

// A product row: the checkbox, the name (and "n varian"), and for variants the count pill
// and a chevron.
class ProductMultiPickerSheet::ProductDelegate final : public QStyledItemDelegate
{
public:
    // The delegate keeps a reference to the sheet and reads its model, selection and item cache on
    // each paint, so it must not be used after the sheet is gone. The sheet is also its parent.
    ProductDelegate(const ProductMultiPickerSheet &sheet, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AppTheme &theme = AppTheme::current();
        const ProductListItem &product = m_sheet.m_products->row(index.row());
        painter->save();
        if (option.state.testFlag(QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface, 0.04));
        // The tick state is worked out at paint time and not stored in the model, so a repaint of
        // the viewport is enough to show a changed selection.
        paintCheck(*painter, checkRect(option.rect), m_sheet.checkOf(product));
        const bool variants = product.variantCount > 1;
        // This is the right edge still free for text, and it moves left as each trailing part is
        // placed. In a row 360 wide at x 0 it starts at 343; the chevron brings it to 315, and a
        // count pill 22 wide brings it to 285. The text then has 285 - 52 = 233 pixels.
        int right = option.rect.right() - paddingX;
        if (variants) {
            QRectF chevron(0, 0, 20, 20);
            chevron.moveCenter(QPointF(right - 10, option.rect.center().y()));
            BdIcons::paint(*painter, chevron, BdIcon::ChevronRight,
                           toColor(theme.colors.onSurfaceVariant));
            right -= 28;
            const int picked = m_sheet.pickedOf(product.id);
            if (picked > 0) {
                const QFont pillFont = theme.text.labelSmall.font();
                const QString count = QString::number(picked);
                // A short count keeps the pill at 22 wide, slightly more than its height of 20;
                // longer counts widen it by their text plus 12.
                const int width =
                    std::max(22, QFontMetrics(pillFont).horizontalAdvance(count) + 12);
                const QRectF pill(right - width, option.rect.center().y() - 10, width, 20);
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(toColor(theme.colors.primary));
                painter->drawRoundedRect(pill, 10, 10);
                painter->setFont(pillFont);
                painter->setPen(toColor(theme.colors.onPrimary));
                painter->drawText(pill, Qt::AlignCenter, count);
                right -= width + 8;
            }
        }
        const int left = option.rect.left() + paddingX + checkSide + 16;
        const QFont nameFont = theme.text.bodyMedium.font();
        const QFont smallFont = theme.text.bodySmall.font();
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics smallMetrics(smallFont);
        const int textWidth = right - left;
        // Name and variant line are centred as one block, so a product without variants has its
        // name alone in the middle of the row.
        const int textHeight = nameMetrics.height() + (variants ? smallMetrics.height() + 2 : 0);
        int y = option.rect.center().y() - textHeight / 2;
        painter->setFont(nameFont);
        painter->setPen(toColor(theme.colors.onSurface));
        painter->drawText(QRect(left, y, textWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(product.name, Qt::ElideRight, textWidth));
        if (variants) {
            y += nameMetrics.height() + 2;
            painter->setFont(smallFont);
            painter->setPen(toColor(theme.colors.onSurfaceVariant));
            painter->drawText(QRect(left, y, textWidth, smallMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QString::number(product.variantCount) + QStringLiteral(" varian"));
        }
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        return {option.rect.width(), rowHeight};
    }

private:
    const ProductMultiPickerSheet &m_sheet;
};

// The height is the one fixed in the constructor, because setFixedHeight also sets the minimum
// height. The hint therefore does not shrink or grow with the contents.
QSize ProductMultiPickerSheet::sizeHint() const
{
    return {QWidget::sizeHint().width(), minimumHeight()};
}

// Builds both pages and the confirm bar first, then subscribes. That order matters: follow and
// selectionChanged use the list, the page stack and the confirm button, which must exist by then.
ProductMultiPickerSheet::ProductMultiPickerSheet(ProviderContainer &container, int height,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("productMultiPickerSheet"));
    setFixedHeight(height);
    // The sheet always opens on the whole catalogue.
    container.read(productSearchProvider)->set(QString());
    container.read(productCategoryFilterProvider)->set(std::nullopt);

    // Product page.
    auto *productPage = new QWidget;
    auto *close = new BdIconButton(BdIcons::icon(BdIcon::Close));
    close->setObjectName(QStringLiteral("productPickerClose"));
    connect(close, &QAbstractButton::clicked, this, &ProductMultiPickerSheet::closeRequested);
    QLayout *header = PurchaseSheet::header(QStringLiteral("Pilih Produk"), close);
    m_search = new BdTextField;
    m_search->setObjectName(QStringLiteral("productPickerSearch"));
    // Typing only writes the search provider. The list is not touched here; it changes when the
    // filter listener set up at the end of the constructor calls follow.
    m_search->setOnChanged(
        [this](const QString &text) { m_container.read(productSearchProvider)->set(text); });
    QLayout *searchRow = PurchaseSheet::searchRow(m_search, QStringLiteral("Cari produk"));

    // The model answers only the text roles, with the product's name; the delegate takes
    // everything else it draws straight from the row.
    m_products = new PagedListModel<ProductListItem>(
        [](const ProductListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.name;
            return {};
        },
        this);
    m_delegate = new ProductDelegate(*this, this);
    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("productPickerList"));
    m_list->setRows(m_products, m_delegate);
    m_list->setSeparators(true);
    m_list->setMouseTracking(true);
    // An item view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list itself.
    m_list->viewport()->installEventFilter(this);
    m_empty = new QLabel(QStringLiteral("Tidak ada produk"));
    m_empty->setObjectName(QStringLiteral("productPickerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(m_empty, AppTextTone::Muted);
    m_listOrEmpty = new QStackedWidget;
    m_listOrEmpty->addWidget(m_list);
    m_listOrEmpty->addWidget(m_empty);
    m_async = new BdAsyncView(m_listOrEmpty);
    // A failed read offers a retry rather than spinning for ever.
    m_async->setOnRetry([this] {
        // The retry is built for the filter in force at the time of the click, not the one the
        // sheet opened with, and follow then subscribes to that same list again.
        retryOf(m_container, productsListProvider(m_container.read(productFilterProvider)))();
        follow();
    });
    auto *productColumn = new QVBoxLayout(productPage);
    productColumn->setContentsMargins(0, 0, 0, 0);
    productColumn->setSpacing(0);
    productColumn->addLayout(header);
    productColumn->addLayout(searchRow);
    productColumn->addWidget(bdListDivider());
    productColumn->addWidget(m_async, 1);

    // Variant page.
    auto *variantPage = new QWidget;
    auto *back = new BdIconButton(BdIcons::icon(BdIcon::ArrowBack));
    back->setObjectName(QStringLiteral("productPickerBack"));
    back->setToolTip(QStringLiteral("Kembali"));
    connect(back, &QAbstractButton::clicked, this, [this] { closeVariants(); });
    m_back = back;
    // A long product name ends in an ellipsis beside the back arrow.
    m_productName = new BdElidedLabel(AppTextRole::TitleMedium, 1);
    auto *variantHeader = new QHBoxLayout;
    variantHeader->setContentsMargins(8, 0, 16, 0);
    variantHeader->addWidget(back);
    variantHeader->addWidget(m_productName, 1);
    auto *variantContent = new QWidget;
    m_variantColumn = new QVBoxLayout(variantContent);
    m_variantColumn->setContentsMargins(0, 0, 0, 0);
    m_variantColumn->setSpacing(0);
    auto *variantScroll = new QScrollArea;
    variantScroll->setWidgetResizable(true);
    variantScroll->setFrameShape(QFrame::NoFrame);
    variantScroll->setWidget(variantContent);
    auto *variantColumn = new QVBoxLayout(variantPage);
    variantColumn->setContentsMargins(0, 0, 0, 0);
    variantColumn->setSpacing(0);
    variantColumn->addLayout(variantHeader);
    variantColumn->addWidget(bdListDivider());
    variantColumn->addWidget(variantScroll, 1);

    // The order of insertion is relied on elsewhere: index 0 is the product page and index 1 the
    // variant page.
    m_pages = new QStackedWidget;
    m_pages->addWidget(productPage);
    m_pages->addWidget(variantPage);

    m_confirm = new BdButton(QStringLiteral("Tambahkan"));
    m_confirm->setObjectName(QStringLiteral("productPickerConfirm"));
    m_confirm->setIcon(BdIcons::icon(BdIcon::Add));
    // The button only emits the picks; showProductMultiPicker passes this signal to
    // PurchaseSheet::open, which deals with the result.
    m_confirm->setOnPressed([this] { emit confirmed(m_selection.values()); });
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 12);
    bar->addWidget(m_confirm);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);
    column->addLayout(bar);

    container.listen<ProductFilter>(productFilterProvider, this,
                                    [this](const ProductFilter &) { follow(); });
    follow();
    // Gives the button its first label and disables it while nothing is picked.
    selectionChanged();
}

// Removes the list subscription that follow made last, since its callback uses this sheet.
ProductMultiPickerSheet::~ProductMultiPickerSheet()
{
    if (m_listening)
        m_container.removeListener(m_listening);
}

// Moves the sheet to the list that belongs to the current filter. The old subscription is dropped
// first, so a list for an earlier filter can no longer call back and replace the newer one.
void ProductMultiPickerSheet::follow()
{
    if (m_listening)
        m_container.removeListener(m_listening);
    m_listening = m_container.listen<std::shared_ptr<ProductsPaged>>(
        productsListProvider(m_container.read(productFilterProvider)), this,
        [this](const std::shared_ptr<ProductsPaged> &notifier) {
            // The same notifier can report again with a new state, and then only the view is
            // rendered. The model is pointed at a notifier only when it is a different one.
            if (notifier != m_notifier) {
                m_notifier = notifier;
                m_products->follow(notifier);
            }
            render();
        },
        true);
}

// Passes the current paging state to the async view; the callback chooses between the list and the
// empty text once there is a page to show. Without a notifier there is nothing to show yet.
void ProductMultiPickerSheet::render()
{
    if (!m_notifier)
        return;
    m_async->setValue(m_notifier->state(), [this](const PagedState<ProductListItem> &page) {
        // The cast gives both branches the common type QWidget pointer, which the conditional
        // needs because a label and a list are unrelated types.
        m_listOrEmpty->setCurrentWidget(page.items.isEmpty() ? static_cast<QWidget *>(m_empty)
                                                             : m_list);
    });
}

bool ProductMultiPickerSheet::showsVariants() const
{
    return m_pages->currentIndex() == 1;
}

// Counts picks by way of the cached items. A product never loaded yields an empty list here, which
// loses nothing: withItems fills the cache before any item of that product can be toggled.
int ProductMultiPickerSheet::pickedOf(const QString &productId) const
{
    return m_selection.countOf(m_items.value(productId));
}

// Compares the variant count from the list row with the number picked, so a row can be drawn
// without loading its items.
PickCheck ProductMultiPickerSheet::checkOf(const ProductListItem &product) const
{
    return ProductPickSelection::checkOf(int(product.variantCount), pickedOf(product.id));
}

// Runs the callback with the product's items, at once when they are cached and otherwise after an
// asynchronous read. Callers must therefore not expect the work to be done when this returns. On
// failure the callback is not run and nothing is cached, so the next tap reads again.
void ProductMultiPickerSheet::withItems(const QString &productId,
                                        std::function<void(const QList<PickableItem> &)> then)
{
    if (const auto cached = m_items.constFind(productId); cached != m_items.constEnd()) {
        // The callback runs before the signal, here and after a fresh read, so a receiver of
        // itemsLoaded sees the selection or page already changed.
        then(*cached);
        emit itemsLoaded(productId);
        return;
    }
    QFuture<QList<Item>> read;
    try {
        // If the call itself throws there is no future to wait for, so the tap ends here.
        read = PurchaseActions::itemsOf(m_container, productId);
    } catch (const std::exception &) {
        return;
    }
    // The callback and the id are captured by value because this method returns before the read
    // finishes.
    whenFinished(read, this, [this, productId, then](const QFuture<QList<Item>> &done) {
        QList<PickableItem> items;
        try {
            for (const Item &item : resultOf(done))
                items << pickableOf(item);
        } catch (const std::exception &) {
            // A failed read ends the tap; the selection stays.
            emit itemsLoaded(productId);
            return;
        }
        // The cache must be filled before the callback runs: renderVariants and pickedOf both read
        // m_items, and would otherwise find no variants to show or count.
        m_items.insert(productId, items);
        then(items);
        emit itemsLoaded(productId);
    });
}

// Decides by the items actually loaded, not by the row's variant count: none does nothing, one is
// toggled directly, and two or more open the variant page. The product is captured by value, since
// the list may change while the read is running.
void ProductMultiPickerSheet::openProduct(const ProductListItem &product)
{
    withItems(product.id, [this, product](const QList<PickableItem> &items) {
        if (items.isEmpty())
            return;
        if (items.size() == 1) {
            m_selection.toggle(product.name, items.first());
            selectionChanged();
            return;
        }
        // Takes the focus off the search field, or whatever else holds it, before its page is
        // hidden.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        // m_open must be set before renderVariants, which builds rows only for an open product.
        // The page is turned last, so it appears with its rows in place.
        m_open = product;
        m_productName->setText(product.name);
        renderVariants();
        m_pages->setCurrentIndex(1);
    });
}

// Handles a tap on the checkbox. With a variant count of 0 or 1 it behaves like a tap on the row;
// from 2 upwards it acts on all the items together without leaving the list.
void ProductMultiPickerSheet::toggleProduct(const ProductListItem &product)
{
    if (product.variantCount < 2) {
        openProduct(product);
        return;
    }
    withItems(product.id, [this, product](const QList<PickableItem> &items) {
        if (items.isEmpty())
            return;
        m_selection.toggleAll(product.name, items);
        selectionChanged();
    });
}

// The picked item is stored under the open product's name, so a toggle without an open product is
// ignored. The call to selectionChanged rebuilds the rows, including the one whose tap is running.
void ProductMultiPickerSheet::toggleItem(const PickableItem &item)
{
    if (!m_open)
        return;
    m_selection.toggle(m_open->name, item);
    selectionChanged();
}

// Goes back to the list and clears the variant rows. The selection is left as it is, so picks made
// on the variant page are kept. m_open is reset before renderVariants so that no rows are built
// again.
void ProductMultiPickerSheet::closeVariants()
{
    m_pages->setCurrentIndex(0);
    m_open.reset();
    renderVariants();
}

// Rebuilds the variant page from the cached items and the current selection; with no open product
// it leaves only the stretch.
void ProductMultiPickerSheet::renderVariants()
{
    // The pointers are dropped before their widgets are scheduled for deletion, so the list never
    // holds a row that is going away.
    m_variantRows.clear();
    // A row may be running its own tap: it goes once that has returned.
    while (QLayoutItem *item = m_variantColumn->takeAt(0)) {
        // Taking an item from the layout hands over the layout item but not its widget, so the two
        // are disposed of separately. The closing stretch has no widget.
        if (QWidget *widget = item->widget()) {
            // Deferred deletion leaves the old row alive until control returns to the event loop;
            // hiding it keeps it from showing among the new rows meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_open) {
        const QList<PickableItem> items = m_items.value(m_open->id);
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Dividers go between rows only: three variants give three rows and two dividers.
            if (i > 0)
                m_variantColumn->addWidget(bdListDivider());
            const PickableItem item = items.at(i);
            auto *row = new VariantRow(item, m_selection.contains(item.id));
            row->setOnTap([this, item] { toggleItem(item); });
            m_variantColumn->addWidget(row);
            m_variantRows << row;
        }
    }
    // The stretch takes up the spare height, so a few variants stay at the top instead of
    // spreading out.
    m_variantColumn->addStretch(1);
}

// Brings everything that depends on m_selection up to date. The list needs an explicit repaint
// because the ticks are not model data, so the model reports no change.
void ProductMultiPickerSheet::selectionChanged()
{
    m_confirm->setLabel(m_selection.confirmLabel());
    m_confirm->setEnabled(!m_selection.isEmpty());
    m_list->viewport()->update();
    if (showsVariants())
        renderVariants();
}

// Turns a left button release on a product row into a tap. Releases beside the rows or with other
// buttons go on to the list as usual.
bool ProductMultiPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = m_list->indexAt(at);
            const int row = index.isValid() ? m_list->rowOf(index) : -1;
            if (row >= 0 && row < m_products->rowCount()) {
                // The row is copied, since the tap may finish only after an asynchronous read,
                // when the model can hold other rows.
                const ProductListItem product = m_products->row(row);
                // The checkbox takes a wider target than it draws.
                const QRect box = checkRect(m_list->visualRect(index)).adjusted(-12, -12, 12, 12);
                if (box.contains(at))
                    toggleProduct(product);
                else
                    openProduct(product);
                // The release is used up here, so the list does not handle the same tap again.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Back, Escape and taps outside the sheet return to the product page while a product is open.
class PickerBackGuard final : public QObject
{
public:
    // The sheet is the guard's parent and so destroys it; no one else needs to keep the pointer.
    PickerBackGuard(BdBottomSheet *sheet, ProductMultiPickerSheet *body)
        : QObject(sheet)
        , m_sheet(sheet)
        , m_body(body)
    {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On the product page events pass through untouched, so the sheet treats them in its own
        // way. Only an open variant page diverts them.
        if (watched != m_sheet || !m_body->showsVariants())
            return false;
        bool back = event->type() == BdBackRequest::eventType();
        if (event->type() == QEvent::KeyPress) {
            back = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
                   || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Back;
        } else if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            // A press inside the panel is left alone; one outside its geometry counts as going
            // back.
            back = !m_sheet->panel()->geometry().contains(at);
        }
        if (back) {
            // Accepting the event and returning true keeps it from the sheet, so one back step
            // leaves the variant page without the sheet acting on it too.
            event->accept();
            m_body->closeVariants();
        }
        return back;
    }

private:
    BdBottomSheet *m_sheet;
    ProductMultiPickerSheet *m_body;
};

} // namespace

// Opens the picker over the context's window and passes the result callback on to
// PurchaseSheet::open.
void showProductMultiPicker(QWidget *context, ProviderContainer &container,
                            std::function<void(std::optional<QList<PickedItem>>)> done)
{
    QWidget *window = context->window();
    // The height is a share of the window: at 1000 pixels high, 720 on a tablet and 850 otherwise.
    const double share = BreakpointX::isTablet(window->size()) ? 0.72 : 0.85;
    auto *body = new ProductMultiPickerSheet(container, int(window->height() * share));
    PurchaseSheet::open(context, body, &ProductMultiPickerSheet::confirmed, std::move(done));
    // The guard can be attached only after opening, because the enclosing sheet is looked up among
    // what is shown; if none is found, no guard is installed.
    if (BdBottomSheet *sheet = BdBottomSheet::shownOn(context))
        new PickerBackGuard(sheet, body);
}
