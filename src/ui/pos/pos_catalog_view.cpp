/*
 * Draws the point-of-sale product catalog with its category bar and stock-only switch. The filter
 * provider drives the product grid: a new filter makes the grid follow another paged list, and
 * that list's state decides between rows, an empty message and the loading or error view. Cells
 * are painted by a delegate that holds its own copy of the cart quantities and the current
 * geometry, so both must be pushed into it before the list is repainted or laid out. The category
 * bar and the switch never touch the grid; they write to shared providers and redraw themselves
 * when those providers report a change.
 */
#include "ui/pos/pos_catalog_view.h"

#include "application/core/pagination/paged_list_follower.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/providers/future_notifier.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_skeleton.h"
#include "ui/core/widgets/product_picture_cache.h"
#include "application/categories/category_providers.h"
#include "application/sale/cart_notifier.h"
#include "application/pos/pos_catalog_providers.h"
#include "domain/pos/pos_layout.h"
#include "application/products/product_providers.h"
#include "ui/core/widgets/bd_button_text.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Qt on the desktop has no system text scale: text always counts at its own size.
constexpr double textScale = 1.0;

// Looked up at each use and not kept, so a paint takes the colours of the theme that is current at
// that moment.
const AppTheme &theme()
{
    return AppTheme::current();
}

// A weight of zero or less, such as the default -1, keeps the weight that the text role brings
// with it.
QFont fontOf(AppTextRole role, int weight = -1)
{
    QFont font = theme().text.style(role).font();
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

// Sums by product, because several cart lines can carry the same product: lines of 2 and 3 give
// one entry of 5. A missing key starts at 0 through operator[], and a product that is not in the
// cart has no entry at all.
QHash<QString, qint64> quantitiesByProduct(const CartState &cart)
{
    QHash<QString, qint64> out;
    for (const CartLine &line : cart.lines)
        out[line.productId] += line.qty;
    return out;
}

// The phone skeleton while the first page loads: list rows or a two-column grid.
QWidget *catalogSkeleton(bool listView)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);
    if (listView) {
        for (int i = 0; i < 7; ++i) {
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 10, 0, 10);
            h->addWidget(new BdSkeleton(72, 72));
            auto *bars = new QVBoxLayout;
            bars->addWidget(new BdSkeleton(150, 17));
            bars->addWidget(new BdSkeleton(92, 15));
            bars->addStretch();
            h->addLayout(bars);
            h->addStretch();
            layout->addWidget(row);
        }
    } else {
        auto *grid = new QGridLayout;
        for (int i = 0; i < 8; ++i) {
            auto *cell = new QVBoxLayout;
            cell->addWidget(new BdSkeleton(BdSkeleton::unbounded, 150));
            cell->addWidget(new BdSkeleton(BdSkeleton::unbounded, 16));
            cell->addWidget(new BdSkeleton(82, 14));
            // Fills the two columns row by row: i = 5 lands in row 2, column 1.
            grid->addLayout(cell, i / 2, i % 2);
        }
        layout->addLayout(grid);
    }
    // Takes up the spare height, so the placeholders stay at the top and do not spread over a tall
    // view.
    layout->addStretch();
    return box;
}

} // namespace

// The text's own size plus 6 px of padding on the left and right and 2 px above and below. The
// delegate uses it to place the badge and to keep room for it beside a name, so it has to measure
// with the same font and word that paintOutOfStockBadge draws.
QSize outOfStockBadgeSize()
{
    const QFontMetrics metrics(fontOf(AppTextRole::LabelSmall, 700));
    return {metrics.horizontalAdvance(QStringLiteral("Habis")) + 12, metrics.height() + 4};
}

// Saves and restores the painter, since it is called in the middle of painting a cell and the
// caller goes on with its own pen, brush and font.
void paintOutOfStockBadge(QPainter &painter, const QPoint &topLeft)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = toColor(theme().colors.error);
    fill.setAlphaF(0.92);
    const QRect box(topLeft, outOfStockBadgeSize());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(fontOf(AppTextRole::LabelSmall, 700));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("Habis"));
    painter.restore();
}

PosProductDelegate::PosProductDelegate(const PagedListModel<ProductListItem> &rows,
                                       ProductPictureCache &pictures, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows)
    , m_pictures(pictures)
{}

// Only stores the values. The view does not ask for sizes again by itself, so a change here needs
// a new items layout afterwards, as layoutRows does.
void PosProductDelegate::setGrid(bool grid, bool phone, int cellHeight)
{
    m_grid = grid;
    m_phone = phone;
    m_cellHeight = cellHeight;
}

// Grid cells take the height computed in layoutRows; list rows are fixed at 72 px, which paint
// relies on to fit a 48 px picture with 12 px above and below.
QSize PosProductDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    if (m_grid)
        return {option.rect.width(), m_cellHeight};
    return {option.rect.width(), 72};
}

// Falls back to the drawn placeholder both when the product has no image and when the cache
// returns a null picture. In the second case the pictureReady signal repaints the viewport later
// and this runs again. The lowered opacity for a sold-out product covers picture and placeholder
// alike, and the restore keeps it from reaching the badge and text drawn next.
void PosProductDelegate::paintPicture(QPainter &painter, const QRect &box,
                                      const ProductListItem &row) const
{
    painter.save();
    if (row.soldOut)
        painter.setOpacity(0.45);
    // The device pixel ratio goes into the request along with the box width, because the box is in
    // logical pixels and a scaled screen needs more real ones.
    const QImage picture =
        row.image ? m_pictures.picture(*row.image, painter.device()->devicePixelRatioF(),
                                       box.width(), m_grid)
                  : QImage();
    if (picture.isNull())
        BdProductImage::paintFallback(painter, box, row.name, m_grid, box.width());
    else
        BdProductImage::paintPicture(painter, box, picture, AppTheme::radius);
    painter.restore();
}

// Draws the price and, when a remaining count exists, a stock line under it. With bottom alignment
// the two lines are stacked up from the box's last pixel row: for a bottom of 199, a price height
// of 20 and a stock height of 16, y is 199 - 20 - 16 + 1 = 164, so the stock line ends exactly on
// row 199. The + 1 is there because QRect::bottom() is the last row inside the box.
void PosProductDelegate::paintPrice(QPainter &painter, const QRect &box, const ProductListItem &row,
                                    Qt::Alignment vertical) const
{
    // The result depends on the quantity in the cart as well as on the product, so a cell has to
    // be repainted when its cart quantity changes. No value means there is no stock figure to
    // show, which differs from a value of 0, shown in bold and in the error colour.
    const std::optional<qint64> remaining = PosLayout::catalogRemaining(row, inCartOf(row));
    const QFont priceFont = fontOf(AppTextRole::TitleSmall, 600);
    const QFont stockFont = fontOf(AppTextRole::BodySmall);
    const int priceHeight = QFontMetrics(priceFont).height();
    const int stockHeight = remaining ? QFontMetrics(stockFont).height() : 0;
    int y = box.top();
    if (vertical & Qt::AlignBottom)
        y = box.bottom() - priceHeight - stockHeight + 1;
    painter.setFont(priceFont);
    painter.setPen(toColor(theme().colors.primary));
    const QString price = Money::format(row.price);
    painter.drawText(QRect(box.left(), y, box.width(), priceHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(priceFont).elidedText(price, Qt::ElideRight, box.width()));
    if (!remaining)
        return;
    QFont font = stockFont;
    if (*remaining == 0)
        font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(
        toColor(*remaining == 0 ? theme().colors.error : theme().colors.onSurfaceVariant));
    painter.drawText(QRect(box.left(), y + priceHeight, box.width(), stockHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("sisa ") + QString::number(*remaining));
}

void PosProductDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // An index outside the loaded rows is skipped, because the row lookup below needs a valid
    // position.
    if (index.row() < 0 || index.row() >= m_rows.rowCount())
        return;
    const ProductListItem &row = m_rows.row(index.row());
    const QRect r = option.rect;
    const qint64 inCart = inCartOf(row);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(r, toColor(theme().colors.surface));
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0, 0, 0, 10));
    const QColor onSurface = toColor(theme().colors.onSurface);
    if (m_grid) {
        // Each cell draws its own right and bottom border; cells have no gaps.
        painter->setPen(toColor(theme().colors.outline));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        const int pad = 8;
        // The picture is a square as wide as the cell without its padding; the lower bound keeps a
        // very narrow cell from giving a negative size.
        const int side = std::max(0, r.width() - 2 * pad);
        const QRect picture(r.left() + pad, r.top() + pad, side, side);
        paintPicture(*painter, picture, row);
        if (row.soldOut) {
            // The badge sits 6 px in from the picture's left and bottom edges. The 5 in the
            // position below gives a 6 px gap because QRect::bottom() is already the last row
            // inside the picture.
            const QSize badge = outOfStockBadgeSize();
            paintOutOfStockBadge(*painter,
                                 QPoint(picture.left() + 6, picture.bottom() - badge.height() - 5));
        }
        if (inCart > 0) {
            // Keeps 6 px to the picture's top and right edges: the bubble's last column is right -
            // 31 + 25 = right - 6.
            const QRect bubble(picture.right() - 31, picture.top() + 6, 26, 26);
            painter->setPen(Qt::NoPen);
            painter->setBrush(toColor(theme().colors.primary));
            painter->drawEllipse(bubble);
            painter->setPen(toColor(theme().colors.onPrimary));
            painter->setFont(fontOf(AppTextRole::LabelMedium, 700));
            painter->drawText(bubble, Qt::AlignCenter, QString::number(inCart));
        }
        const QRect text(r.left() + pad, picture.bottom() + 7, side,
                         r.bottom() - picture.bottom() - 7 - pad);
        const QFont nameFont = fontOf(m_phone ? AppTextRole::BodyLarge : AppTextRole::BodyMedium);
        painter->setFont(nameFont);
        painter->setPen(onSurface);
        const QFontMetrics metrics(nameFont);
        // Reserves two lines even for a name that needs one, so on tablets the prices of
        // neighbouring cells stand at the same height.
        const QRect nameBox(text.left(), text.top(), text.width(), metrics.height() * 2);
        // Two lines at most, cut with an ellipsis.
        BdElidedLabel::paintLines(*painter, nameBox,
                                  BdElidedLabel::lines(row.name, nameFont, text.width(), 2));
        const QRect priceBox(text.left(), nameBox.bottom() + 2, text.width(),
                             text.bottom() - nameBox.bottom() - 2);
        // On phones the price hangs from the bottom of the whole text area; on tablets it follows
        // directly under the two-line name box.
        paintPrice(*painter, m_phone ? text : priceBox, row,
                   m_phone ? Qt::AlignBottom : Qt::AlignTop);
    } else {
        const int pad = 16;
        const QRect picture(r.left() + pad, r.top() + (r.height() - 48) / 2, 48, 48);
        paintPicture(*painter, picture, row);
        const int endWidth = 40;
        const QRect end(r.right() - pad - endWidth + 1, r.top(), endWidth, r.height());
        // Leaves 12 px on both sides of the text. For a row 360 px wide starting at 0, the picture
        // covers 16 to 63 and the end box starts at 304, so the text starts at 76 with a width of
        // 304 - 63 - 25 = 216 and ends at 291.
        const QRect text(picture.right() + 13, r.top() + 10, end.left() - picture.right() - 25,
                         r.height() - 20);
        const QFont nameFont = fontOf(AppTextRole::BodyLarge, 500);
        const QFontMetrics metrics(nameFont);
        // Room for the badge is taken off before the name is elided, so a long name of a sold-out
        // product is cut earlier and the badge drawn right after it still fits in the text column.
        const int badgeWidth = row.soldOut ? outOfStockBadgeSize().width() + 8 : 0;
        painter->setFont(nameFont);
        painter->setPen(onSurface);
        const QString name =
            metrics.elidedText(row.name, Qt::ElideRight, std::max(0, text.width() - badgeWidth));
        painter->drawText(QRect(text.left(), text.top(), text.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        if (row.soldOut)
            paintOutOfStockBadge(*painter, QPoint(text.left() + metrics.horizontalAdvance(name) + 8,
                                                  text.top() + 2));
        paintPrice(*painter,
                   QRect(text.left(), text.top() + metrics.height(), text.width(),
                         text.height() - metrics.height()),
                   row, Qt::AlignTop);
        // The same place shows an add icon while the product is not in the cart and the quantity
        // once it is. The icon is muted for a sold-out product, but nothing here stops the tap.
        if (inCart < 1) {
            QColor tint = toColor(theme().colors.primary);
            if (row.soldOut)
                tint = toColor(theme().colors.onSurfaceVariant);
            BdIcons::paint(*painter, QRectF(end.center().x() - 12, end.center().y() - 12, 24, 24),
                           BdIcon::AddCircle, tint);
        } else {
            const QRect bubble(end.center().x() - 14, end.center().y() - 14, 28, 28);
            painter->setPen(Qt::NoPen);
            painter->setBrush(toColor(theme().colors.primary));
            painter->drawEllipse(bubble);
            painter->setPen(toColor(theme().colors.onPrimary));
            painter->setFont(fontOf(AppTextRole::LabelMedium, 700));
            painter->drawText(bubble, Qt::AlignCenter, QString::number(inCart));
        }
    }
    painter->restore();
}

// Builds the model, delegate and list first and subscribes to the providers last, since the
// listeners reach into m_delegate, m_list, m_paged and m_async.
PosProductGrid::PosProductGrid(ProviderContainer &container, TapAction onTap,
                               std::function<void()> clearSearch, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_onTap(std::move(onTap))
    , m_clearSearch(std::move(clearSearch))
{
    setObjectName(QStringLiteral("posProductGrid"));
    m_model = new PagedListModel<ProductListItem>(
        [](const ProductListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.name;
            return {};
        },
        this);
    m_paged = std::make_unique<PagedListFollower<ProductListItem>>(container, this, *m_model,
                                                                   [this] { render(); });
    auto *pictures = new ProductPictureCache(container, this);
    m_delegate = new PosProductDelegate(*m_model, *pictures, this);
    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("posCatalogList"));
    m_list->setRows(m_model, m_delegate);
    // A cloud picture arrived: the cells showing it draw it instead of the initials.
    connect(pictures, &ProductPictureCache::pictureReady, m_list->viewport(),
            qOverload<>(&QWidget::update));
    m_list->setMouseTracking(true);
    // Columns and cell height follow the width the cells are laid out in.
    m_list->viewport()->installEventFilter(this);
    // The row is checked against the model before the lookup, and an empty tap callback is
    // allowed.
    connect(m_list, &BdInfiniteList::rowClicked, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount() && m_onTap)
            m_onTap(m_model->row(row));
    });
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::Inventory), QString());
    m_empty->setObjectName(QStringLiteral("posCatalogEmpty"));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_async = new BdAsyncView(m_stack);
    // Retries the provider of the filter that is in force now, then follows it again so that the
    // loading view and the paged follower are set up afresh.
    m_async->setOnRetry([this] {
        retryOf(m_container, productsListProvider(m_filter))();
        follow(m_container.read(posCatalogFilterProvider));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);

    container.listen<ProductFilter>(
        posCatalogFilterProvider, this, [this](const ProductFilter &filter) { follow(filter); },
        true);
    container.listen<std::shared_ptr<ValueNotifier<bool>>>(posCatalogListViewProvider, this,
                                                           [this](const auto &) { layoutRows(); });
    container.listen<std::shared_ptr<CartNotifier>>(cartProvider, this,
                                                    [this](const auto &) { cartChanged(); });
    // Hands over the quantities of a cart that may already hold lines, so the first paint shows
    // their counts.
    m_delegate->setQuantities(quantitiesByProduct(container.read(cartProvider)->state()));
    layoutRows();
}

// Defined where PagedListFollower is a complete type, which the unique_ptr needs in order to
// destroy it.
PosProductGrid::~PosProductGrid() = default;

// Measures the whole window and not this widget, so the tablet or phone choice does not change
// with the share of the window the grid gets. Until the grid sits inside a window, window() is the
// grid itself.
QSize PosProductGrid::screenSize() const
{
    return window()->size();
}

// The filter is stored before the follower starts, because render words its empty message from
// m_filter and the retry handler builds its provider from it. Only phones get the skeleton, shaped
// after the current list or grid choice.
void PosProductGrid::follow(const ProductFilter &filter)
{
    m_filter = filter;
    if (!BreakpointX::isTablet(screenSize()))
        m_async->setLoadingView(
            catalogSkeleton(m_container.read(posCatalogListViewProvider)->state()));
    m_paged->follow(productsListProvider(filter));
}

// Called by the follower on changes. It does nothing until a notifier is being followed; after
// that the async view receives the state, and the callback chooses between the list and the empty
// block.
void PosProductGrid::render()
{
    if (!m_paged->notifier())
        return;
    const auto &state = m_paged->notifier()->state();
    m_async->setValue(state, [this](const PagedState<ProductListItem> &page) {
        if (!page.items.isEmpty()) {
            m_stack->setCurrentWidget(m_list);
            return;
        }
        // The search is tested before the stock filter, so when both are on, the message speaks of
        // the search and offers to clear it. A search of blanks only counts as no search.
        const QString search = m_filter.search.trimmed();
        if (!search.isEmpty()) {
            m_empty->titleLabel()->setText(QStringLiteral("Produk tidak ditemukan"));
            m_empty->setMessage(
                QStringLiteral("Tidak ada produk yang cocok dengan “%1”.").arg(search));
            m_empty->setAction(QStringLiteral("Hapus Pencarian"), [this] {
                if (m_clearSearch)
                    m_clearSearch();
            });
        } else if (m_filter.inStockOnly) {
            m_empty->titleLabel()->setText(QStringLiteral("Tidak ada produk berstok"));
            m_empty->setMessage(
                QStringLiteral("Matikan \"Stok tersedia\" untuk melihat semua produk."));
            // The empty block is reused, so the clear-search action of an earlier message has to
            // be removed here.
            m_empty->setAction(QString(), {});
        } else {
            m_empty->titleLabel()->setText(QStringLiteral("Tidak ada produk"));
            m_empty->setMessage(QStringLiteral("Tambahkan produk di menu Produk dahulu."));
            m_empty->setAction(QString(), {});
        }
        m_stack->setCurrentWidget(m_empty);
    });
}

// Works out columns, cell size and mode, and passes them to delegate and list together. It runs at
// construction, on a resize and when the list-view choice changes; the delegate and the list must
// agree on the mode, or cells would be painted for one layout and placed by another.
void PosProductGrid::layoutRows()
{
    const QSize screen = screenSize();
    const bool tablet = BreakpointX::isTablet(screen);
    // Tablets show the grid whatever the list-view choice says; the choice counts on phones only.
    m_grid = tablet || !m_container.read(posCatalogListViewProvider)->state();
    const int columns = PosLayout::posCatalogColumnCount(screen);
    // Remembered so that eventFilter can tell a real width change from a resize it has already
    // handled. The grid width below is taken from the largest possible viewport less a scroll bar,
    // so it stays the same whether or not the bar is showing.
    m_laidOutWidth = m_list->viewport()->width();
    // The width the list lays its cells out in (it keeps room for a scroll bar).
    const int width = m_grid
                          ? m_list->maximumViewportSize().width()
                                - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                               m_list->verticalScrollBar())
                          : m_laidOutWidth;
    m_cellHeight = PosLayout::catalogCellHeight(width, columns, tablet, textScale);
    m_delegate->setGrid(m_grid, !tablet, m_cellHeight);
    m_list->setSeparators(!m_grid);
    if (m_grid) {
        // Rounds up so that the wanted number of cells covers the full width: 1000 px in 3 columns
        // gives (1000 + 2) / 3 = 334, while 333 would leave a pixel over. The lower bound of 1
        // covers a viewport that has no usable width yet.
        const int cell = std::max(1, (width + columns - 1) / columns);
        m_list->setGrid(
            BdGridLayout{.maxCellWidth = cell, .cellHeight = m_cellHeight, .spacing = 0});
    } else {
        m_list->setGrid(std::nullopt);
    }
    // Makes the view ask the delegate for sizes again, as setGrid on the delegate only stores
    // numbers.
    m_list->doItemsLayout();
}

void PosProductGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

// Catches viewport resizes that do not come from a resize of this widget, for instance when a
// scroll bar appears. The layout waits for the next turn of the event loop, so the list is not
// laid out again from inside its own resize, and the width comparison ends the cycle once the
// width has settled. The event is passed on, not consumed.
bool PosProductGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize
        && m_laidOutWidth != m_list->viewport()->width())
        QTimer::singleShot(0, this, [this] { layoutRows(); });
    return QWidget::eventFilter(watched, event);
}

void PosProductGrid::cartChanged()
{
    const QHash<QString, qint64> next =
        quantitiesByProduct(m_container.read(cartProvider)->state());
    // The old quantities must be read before setQuantities replaces them; afterwards the delegate
    // knows only the new ones. The list runs parallel to the model's rows, which do not change
    // between the two loops.
    QList<qint64> before;
    for (int row = 0; row < m_model->rowCount(); ++row)
        before << m_delegate->inCartOf(m_model->row(row));
    m_delegate->setQuantities(next);
    // Only the cells whose product's quantity moved are drawn again.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (before.at(row) != m_delegate->inCartOf(m_model->row(row)))
            m_list->update(m_list->viewIndexOfRow(row));
    }
}

PosCategoryBar::PosCategoryBar(ProviderContainer &container, bool split, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_split(split)
{
    setObjectName(QStringLiteral("posCategoryBar"));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    m_row = new QWidget;
    scroll->setWidget(m_row);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The height is fixed up front from the layout rules, so the bar does not change its height
    // when categories arrive.
    setFixedHeight(PosLayout::categoryBarHeight(split, textScale));
    container.listen<std::shared_ptr<FutureNotifier<QList<Category>>>>(
        categoriesProvider, this, [this](const auto &) { rebuild(); });
    container.listen<std::shared_ptr<ValueNotifier<std::optional<QString>>>>(
        productCategoryFilterProvider, this, [this](const auto &) { rebuild(); });
    // Builds the row from what the providers hold now; the listeners above call the same method on
    // later changes.
    rebuild();
}

// Reads the label back from the checked button, undoing the preparation that bdButtonText gave it.
// The result is empty while the bar has no buttons, or when the chosen category is not among those
// loaded.
QString PosCategoryBar::selectedLabel() const
{
    for (const QAbstractButton *button : m_row->findChildren<QAbstractButton *>()) {
        if (button->isChecked())
            return bdShownText(button->text());
    }
    return {};
}

// Throws the row away and builds it anew from the categories and the chosen id, so no button state
// has to be kept in step by hand.
void PosCategoryBar::rebuild()
{
    const auto &state = m_container.read(categoriesProvider)->state();
    const std::optional<QString> chosen = m_container.read(productCategoryFilterProvider)->state();
    qDeleteAll(m_row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // A widget accepts only one layout, so the old one has to go before a new QHBoxLayout can be
    // installed on m_row.
    delete m_row->layout();
    // The whole bar is hidden while categories are loading, after an error and when there are
    // none, because "Semua" alone would offer no choice.
    if (!state.hasValue() || state.hasError() || state.value().isEmpty()) {
        hide();
        return;
    }
    show();
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(m_split ? 8 : 12, 0, 12, 0);
    layout->setSpacing(m_split ? 0 : 8);
    const QString primary = toColor(theme().colors.primary).name();
    const QString muted = toColor(theme().colors.onSurfaceVariant).name();
    const QString outline = toColor(theme().colors.outline).name();
    auto entry = [&](const QString &label, const std::optional<QString> &id) {
        auto *button = new QPushButton(bdButtonText(label), m_row);
        button->setCheckable(true);
        // Compares two optionals, so with no category chosen the "Semua" entry, whose id is
        // nullopt, is the one that matches.
        button->setChecked(chosen == id);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        if (m_split) {
            // The unchecked entry already has a transparent 3 px bottom border, so checking it
            // only changes the colour and does not move the text.
            button->setStyleSheet(
                QStringLiteral(
                    "QPushButton { border: none; border-bottom: 3px solid transparent;"
                    " padding: 0 14px; color: %1; background: transparent; height: 44px; }"
                    "QPushButton:checked { border-bottom-color: %2; color: %2;"
                    " font-weight: 700; }")
                    .arg(muted, primary));
        } else {
            button->setStyleSheet(
                QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px;"
                               " padding: 4px 14px; background: transparent; }"
                               "QPushButton:checked { background: %2; color: white;"
                               " border-color: %2; }")
                    .arg(outline, primary));
        }
        connect(button, &QPushButton::clicked, this, [this, id, button] {
            // A click toggles a checkable button, so clicking the chosen entry again would uncheck
            // it; this keeps it checked.
            button->setChecked(true);
            m_container.read(productCategoryFilterProvider)->set(id);
        });
        layout->addWidget(button);
    };
    entry(QStringLiteral("Semua"), std::nullopt);
    for (const Category &category : state.value())
        entry(category.name, category.id);
    // Pushes the buttons to the left when they do not fill the row.
    layout->addStretch();
}

PosStockOnlyAction::PosStockOnlyAction(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("posStockOnlyAction"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Stok tersedia"));
    container.listen<bool>(posStockOnlyEffectiveProvider, this,
                           [this](const bool &) { refresh(); });
    container.listen<std::shared_ptr<FutureNotifier<bool>>>(stockFilterAvailableProvider, this,
                                                            [this](const auto &) { refresh(); });
    refresh();
}

// Copies the provider states into m_available and m_on, which painting and toggle use. While
// availability has no value yet the filter counts as available; only a known false disables the
// widget and switches the tooltip.
void PosStockOnlyAction::refresh()
{
    const auto &available = m_container.read(stockFilterAvailableProvider)->state();
    m_available = !available.hasValue() || available.value();
    m_on = m_container.read(posStockOnlyEffectiveProvider);
    setEnabled(m_available);
    if (!m_available)
        setToolTip(QStringLiteral("Info stok belum tersedia — menunggu sinkronisasi pertama"));
    else if (m_on)
        setToolTip(QStringLiteral("Menampilkan produk berstok saja (aktif)"));
    else
        setToolTip(QStringLiteral("Tampilkan produk berstok saja"));
    update();
}

// Flips the user's wish, not m_on. The shown state comes from the separate effective provider, so
// the switch moves only when that provider reports a change. The availability check also covers
// callers that do not come through the mouse.
void PosStockOnlyAction::toggle()
{
    if (!m_available)
        return;
    const auto wish = m_container.read(posStockOnlyProvider);
    wish->set(!wish->state());
}

// Adds 60 px to the text width. paintEvent takes 52 of these for the switch and margins, which
// leaves the label 8 px more than its text needs.
QSize PosStockOnlyAction::sizeHint() const
{
    const QFontMetrics metrics(fontOf(AppTextRole::LabelLarge));
    return {metrics.horizontalAdvance(QStringLiteral("Stok tersedia")) + 8 + 44 + 8, 48};
}

void PosStockOnlyAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text =
        toColor(m_available ? theme().colors.onSurface : theme().colors.onSurfaceVariant);
    painter.setFont(fontOf(AppTextRole::LabelLarge));
    painter.setPen(m_available ? text : QColor(text.red(), text.green(), text.blue(), 110));
    const int switchWidth = 40;
    const QRect label(4, 0, width() - switchWidth - 12, height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Stok tersedia"));
    // Centres the 22 px track vertically and keeps 4 px to the right edge: at a height of 48 it
    // runs from 13 to 35.
    paintPosSwitch(painter, QRectF(width() - switchWidth - 4, height() / 2.0 - 11, switchWidth, 22),
                   m_on, m_available);
}

void paintPosSwitch(QPainter &painter, const QRectF &track, bool on, bool enabled)
{
    QColor onColor = toColor(theme().colors.primary);
    QColor offColor = toColor(theme().colors.outline);
    if (!enabled) {
        onColor.setAlphaF(0.4);
        offColor.setAlphaF(0.4);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? onColor : offColor);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.setBrush(Qt::white);
    // The knob keeps 2 px to the track on all sides. For a 40 by 22 track it is 18 px wide and
    // starts 2 px from the left when off and 40 - 18 - 2 = 20 px when on; QRectF::right() is the
    // true edge, so no extra pixel is added as with QRect.
    const double knob = track.height() - 4;
    const double knobX = on ? track.right() - knob - 2 : track.left() + 2;
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
    painter.restore();
}

// Acts on release and only inside the widget, so a press can be called off by dragging away before
// letting go.
void PosStockOnlyAction::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}
