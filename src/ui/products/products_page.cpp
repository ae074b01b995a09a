/*
 * Shows the product catalogue as cards, tiles or plain rows, and turns searching, clicking and
 * deleting into calls on shared providers and use cases. Search text goes into a provider and
 * comes back as a changed product filter; the page then points its paged follower at the list for
 * that filter, which feeds the model and triggers a redraw of the list or the empty state. The
 * delegate paints from that same model, so row numbers mean the same thing to clicks, hit tests
 * and painting. The role read at construction decides between editing and read-only use, and the
 * window size decides the layout for editors. Layout runs again on resize and once the top bar
 * buttons exist.
 */
#include "ui/products/products_page.h"

#include "ui/core/navigation/router/route_page_registry.h"
#include "foundation/models/staff_role.h"
#include "ui/core/navigation/app_shell.h"
#include "ui/core/navigation/feature_views.h"
#include "ui/core/navigation/pushed_page.h"
#include "application/core/pagination/paged_list_follower.h"
#include "application/core/pagination/paged_list_model.h"
#include "application/core/app_mode/app_mode_providers.h"
#include "application/core/providers/table_watch.h"
#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/theme/app_theme.h"
#include "foundation/utils/money.h"
#include "foundation/utils/refusal_text.h"
#include "foundation/utils/run_async.h"
#include "ui/core/widgets/bd_async_view.h"
#include "ui/core/widgets/bd_confirm.h"
#include "ui/core/widgets/bd_elided_label.h"
#include "ui/core/widgets/bd_empty_state.h"
#include "ui/core/widgets/bd_icon_button.h"
#include "ui/core/widgets/bd_icons.h"
#include "ui/core/widgets/bd_infinite_list.h"
#include "ui/core/widgets/bd_list_tile.h"
#include "ui/core/widgets/bd_product_image.h"
#include "ui/core/widgets/bd_search_field.h"
#include "ui/core/widgets/bd_snackbar.h"
#include "ui/core/widgets/bd_text_field.h"
#include "ui/core/widgets/bd_top_bar_action.h"
#include "ui/core/widgets/bd_use_case.h"
#include "ui/core/widgets/product_picture_cache.h"
#include "application/categories/category_providers.h"
#include "ui/categories/categories_page.h"
#include "ui/core/navigation/branch_page_title.h"
#include "application/products/product_form_actions.h"
#include "application/products/product_providers.h"
#include "ui/products/product_form_page.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cardMaxWidth = 200;
// Used both for the grid and for the delegate's size hint, so the two agree on the height of a
// card.
constexpr int cardHeight = 236;
constexpr int cardBand = 120;
constexpr int deleteSide = 28;
constexpr int tileImage = 48;

// Looked up on each call instead of being kept, so a paint uses whichever theme is current at that
// moment.
const AppTheme &theme()
{
    return AppTheme::current();
}

// A weight of zero or less keeps the weight that the role's own style defines.
QFont fontOf(AppTextRole role, int weight = -1)
{
    QFont font = theme().text.style(role).font();
    if (weight > 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

// A small filled label on a product.
void paintTag(QPainter &painter, const QPoint &bottomLeft, const QString &text, bool onImage)
{
    const QFont font = fontOf(AppTextRole::LabelSmall, 600);
    const QFontMetrics metrics(font);
    // The box hangs upward from its bottom-left point: with y at 100 and a font height of 14 it
    // starts at 82 and is 18 high. The 12 extra pixels of width leave 6 on either side of the
    // text; a caller that aligns the tag by its right edge has to add the same 12.
    const QRect box(bottomLeft.x(), bottomLeft.y() - metrics.height() - 4,
                    metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = toColor(onImage ? theme().colors.onSurface : theme().colors.primary);
    // Over a picture the fill is mostly opaque so that white text stays readable on bright images.
    // On a plain row a faint tint of the primary colour is enough, with the text in that colour at
    // full strength.
    fill.setAlphaF(onImage ? 0.7 : 0.12);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(onImage ? QColor(Qt::white) : toColor(theme().colors.primary));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void paintElided(QPainter &painter, const QRect &box, const QString &text, const QFont &font,
                 const QColor &color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    painter.drawText(box, int(align), metrics.elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

namespace ProductRowText {

// The role is tested before the stock flag, so a raw material with stock switched off is still
// tagged "Bahan Baku". An empty result means that no tag is drawn.
QString cardTag(const ProductListItem &row)
{
    if (row.role == ItemRole::RawMaterial)
        return QStringLiteral("Bahan Baku");
    if (!row.stockEnabled)
        return QStringLiteral("Tanpa stok");
    return {};
}

// A raw material shows its cost, marked with "Nilai" so it is not taken for a selling price; other
// roles show the selling price.
QString priceLine(const ProductListItem &row)
{
    if (row.role == ItemRole::RawMaterial)
        return QStringLiteral("Nilai ") + Money::format(row.cost);
    return Money::format(row.price);
}

// The second line of the plain style, which is what users without edit rights get. For a raw
// material it names the kind of item and leaves out the cost that priceLine would reveal.
QString plainLine(const ProductListItem &row)
{
    return row.role == ItemRole::RawMaterial ? QStringLiteral("Bahan baku")
                                             : Money::format(row.price);
}

// A missing category and one with an empty name both end in the same fallback text.
QString categoryLine(const ProductListItem &row)
{
    const QString name = row.categoryName.value_or(QString());
    return name.isEmpty() ? QStringLiteral("Tanpa kategori") : name;
}

} // namespace ProductRowText

// Draws a product as a card, a tile or a plain row.
class ProductsPage::Delegate final : public QStyledItemDelegate
{
public:
    // The rows and the picture cache are held by reference, so both must exist for as long as the
    // view can ask this delegate to paint.
    Delegate(const PagedListModel<ProductListItem> &rows, ProductPictureCache &pictures,
             QObject *parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
        , m_pictures(pictures)
    {}

    // Set by the page's placeLayout. Changing it alters the row heights as well as the drawing, so
    // the view has to lay its items out again afterwards.
    ProductRowStyle style = ProductRowStyle::Tile;
    bool canDelete = false;

    // The one source for the button's place: paintCard draws into this rectangle and the page's
    // event filter tests clicks against it, so the visible button and its click area cannot drift
    // apart. For a cell 200 wide starting at 0, right() is 199, so the button starts at 199 - 8 -
    // 28 = 163 and covers x 163 to 190. An empty rectangle contains no point, which switches the
    // button off in the other styles and for users who cannot edit.
    [[nodiscard]] QRect deleteRect(const QRect &cell) const
    {
        if (style != ProductRowStyle::Card || !canDelete)
            return {};
        return {cell.right() - 8 - deleteSide, cell.top() + 8, deleteSide, deleteSide};
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &) const override
    {
        switch (style) {
        case ProductRowStyle::Card:
            return {option.rect.width(), cardHeight};
        case ProductRowStyle::Tile:
            return {option.rect.width(), 72};
        case ProductRowStyle::Plain:
            break;
        }
        return {option.rect.width(), 64};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ProductListItem &row = m_rows.row(index.row());
        // The helpers change pen, brush and font freely; saving and restoring here keeps those
        // changes from leaking into whatever the view paints next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (style == ProductRowStyle::Card)
            paintCard(*painter, option.rect, row);
        else
            paintRow(*painter, option, row);
        painter->restore();
    }

private:
    void paintPicture(QPainter &painter, const QRect &box, const ProductListItem &row,
                      bool fill) const
    {
        // A product without an image and one whose picture the cache returns as null take the same
        // path to the fallback drawn from the name. The device pixel ratio goes along with the
        // width so the cache knows the density of the screen being painted on.
        const QImage picture =
            row.image ? m_pictures.picture(*row.image, painter.device()->devicePixelRatioF(),
                                           box.width(), fill)
                      : QImage();
        if (picture.isNull())
            BdProductImage::paintFallback(painter, box, row.name, fill, box.width());
        else
            BdProductImage::paintPicture(painter, box, picture, fill ? 0 : AppTheme::radius);
    }

    void paintCard(QPainter &painter, const QRect &cell, const ProductListItem &row) const
    {
        const auto &colors = theme().colors;
        // The half-pixel inset puts the centre of the 1-pixel outline in the middle of a pixel,
        // which keeps the line sharp under antialiasing.
        const QRectF frame = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(frame, 4, 4);
        painter.fillPath(outline, toColor(colors.surface));
        painter.setPen(QPen(toColor(colors.outline), 1));
        painter.drawPath(outline);
        // One pixel is left free at the top and sides because the picture is painted after the
        // outline and would otherwise cover it.
        const QRect band(cell.left() + 1, cell.top() + 1, cell.width() - 2, cardBand);
        paintPicture(painter, band, row, true);
        const QString tag = ProductRowText::cardTag(row);
        if (!tag.isEmpty())
            paintTag(painter, QPoint(band.left() + 8, band.bottom() - 6), tag, true);
        if (canDelete) {
            const QRect button = deleteRect(cell);
            painter.setPen(Qt::NoPen);
            painter.setBrush(toColor(colors.error));
            painter.drawEllipse(button);
            BdIcons::paint(painter, QRectF(button).adjusted(6, 6, -6, -6), BdIcon::Delete,
                           Qt::white);
        }
        // In a cell of height 236 starting at 0, the band ends at 120, so the text area starts at
        // 128 and is 235 - 120 - 16 = 99 high, ending at 226.
        const QRect text(cell.left() + 10, band.bottom() + 8, cell.width() - 20,
                         cell.bottom() - band.bottom() - 16);
        const QFont name = fontOf(AppTextRole::TitleSmall, 700);
        const QFontMetrics nameMetrics(name);
        painter.setFont(name);
        painter.setPen(toColor(colors.onSurface));
        // Room for two lines is reserved even when the name needs one, so the category lines of
        // neighbouring cards stay level.
        const QRect nameBox(text.left(), text.top(), text.width(), 2 * nameMetrics.height());
        BdElidedLabel::paintLines(painter, nameBox,
                                  BdElidedLabel::lines(row.name, name, text.width(), 2));
        const QFont small = fontOf(AppTextRole::BodySmall);
        const int smallHeight = QFontMetrics(small).height();
        paintElided(painter, QRect(text.left(), nameBox.bottom() + 2, text.width(), smallHeight),
                    ProductRowText::categoryLine(row), small, toColor(colors.onSurfaceVariant));
        const QFont price = fontOf(AppTextRole::TitleSmall, 600);
        const int priceHeight = QFontMetrics(price).height();
        // The price is measured up from the bottom of the text area instead of following the
        // category line, so it sits at the same height on each card.
        paintElided(painter,
                    QRect(text.left(), text.bottom() - priceHeight, text.width(), priceHeight),
                    ProductRowText::priceLine(row), price, toColor(colors.primary));
    }

    void paintRow(QPainter &painter, const QStyleOptionViewItem &option,
                  const ProductListItem &row) const
    {
        const auto &colors = theme().colors;
        const QRect cell = option.rect;
        // The hover tint belongs to the tiles, whose rows open the form; plain rows do not react
        // to a click.
        if (option.state.testFlag(QStyle::State_MouseOver) && style == ProductRowStyle::Tile)
            painter.fillRect(cell, withOpacity(colors.onSurface, 0.04));
        const QRect image(cell.left() + 16, cell.center().y() - tileImage / 2, tileImage,
                          tileImage);
        if (style == ProductRowStyle::Plain) {
            // Insetting the 48-pixel square by 12 on each side gives a 24-pixel icon, while the
            // text still starts where it does beside a full picture.
            BdIcons::paint(painter, QRectF(image).adjusted(12, 12, -12, -12), BdIcon::Inventory,
                           toColor(colors.onSurfaceVariant));
        } else {
            paintPicture(painter, image, row, false);
        }
        const QFont title = fontOf(AppTextRole::BodyMedium, 500);
        const QFont small = fontOf(AppTextRole::BodySmall);
        const int titleHeight = QFontMetrics(title).height();
        const int smallHeight = QFontMetrics(small).height();
        // Marks the right end of the space still free for the name. The tile branch moves it left
        // past the price, and the name and the line below it are elided against what remains.
        int right = cell.right() - 16;
        if (style == ProductRowStyle::Tile) {
            const QFont price = fontOf(AppTextRole::BodyMedium, 600);
            const QString priceText = ProductRowText::priceLine(row);
            // The 4 spare pixels keep a price that just fits from being shortened with an ellipsis
            // by paintElided.
            const int priceWidth = QFontMetrics(price).horizontalAdvance(priceText) + 4;
            const bool raw = row.role == ItemRole::RawMaterial;
            // A raw material stacks two things on the right, the tag ending just above the centre
            // line and the price starting just below it. Without a tag the price is centred.
            const int priceTop = raw ? cell.center().y() + 1 : cell.center().y() - titleHeight / 2;
            paintElided(painter, QRect(right - priceWidth, priceTop, priceWidth, titleHeight),
                        priceText, price, toColor(colors.onSurface),
                        Qt::AlignRight | Qt::AlignVCenter);
            if (raw) {
                // The width has to be worked out before painting because paintTag takes a left
                // edge, while the tag should end at the right margin. The font and the 12 pixels
                // repeat those in paintTag; if they differ, the tag no longer lines up with the
                // price.
                const QString tag = QStringLiteral("Bahan Baku");
                const int tagWidth =
                    QFontMetrics(fontOf(AppTextRole::LabelSmall, 600)).horizontalAdvance(tag) + 12;
                paintTag(painter, QPoint(right - tagWidth, cell.center().y() - 2), tag, false);
            }
            // With right() at 399, right starts at 383. A price width of 90 moves it to 281, and
            // as the text begins at 75, the name gets 206 pixels.
            right -= priceWidth + 12;
        }
        const int left = image.right() + 12;
        // Centres the name, the 2-pixel gap and the small line as one block: heights of 20 and 16
        // make 38, so the block starts 19 above the centre.
        const int top = cell.center().y() - (titleHeight + 2 + smallHeight) / 2;
        paintElided(painter, QRect(left, top, right - left, titleHeight), row.name, title,
                    toColor(colors.onSurface));
        const QString below = style == ProductRowStyle::Plain ? ProductRowText::plainLine(row)
                                                              : ProductRowText::categoryLine(row);
        paintElided(painter, QRect(left, top + titleHeight + 2, right - left, smallHeight), below,
                    small, toColor(colors.onSurfaceVariant));
    }

    const PagedListModel<ProductListItem> &m_rows;
    ProductPictureCache &m_pictures;
};

ProductsPage::ProductsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("productsPage"));
    // Read once and not listened to, so the rights stay as they were when the page was built.
    // Cashiers are the one role that cannot edit, and the flag also selects the plain style, hides
    // the add buttons and blocks the form.
    m_canEdit = container.read(effectiveRoleProvider) != StaffRole::Kasir;
    // The delegate paints straight from the typed row, so these roles serve the view's generic
    // needs, such as giving screen readers the product name.
    m_model = new PagedListModel<ProductListItem>(
        [](const ProductListItem &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return row.name;
            return {};
        },
        this);
    // The follower fills the model and calls render() when there is something to show. It is not
    // pointed at a list until the widgets that render() writes to have been built further down.
    m_paged = std::make_unique<PagedListFollower<ProductListItem>>(container, this, *m_model,
                                                                   [this] { render(); });
    auto *pictures = new ProductPictureCache(container, this);
    m_delegate = new Delegate(*m_model, *pictures, this);
    m_delegate->canDelete = m_canEdit;

    const BdSearchFieldParts search =
        bdSearchField({.objectName = QStringLiteral("productsSearch"),
                       .hint = QStringLiteral("Cari produk"),
                       .clearObjectName = QStringLiteral("productsSearchClear")},
                      [this](const QString &text) { searchEdited(text); });
    m_search = search.field;
    m_clear = search.clear;

    m_categories = container.read(featureViewsProvider)->categoryBar(container);
    // The bar shows itself whenever categories arrive; tablets keep the whole band out of sight.
    m_categoryBand = new QWidget;
    auto *band = new QVBoxLayout(m_categoryBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);
    band->addWidget(m_categories);
    m_categoryDivider = bdListDivider();
    band->addWidget(m_categoryDivider);

    m_list = new BdInfiniteList;
    m_list->setObjectName(QStringLiteral("productsList"));
    m_list->setRows(m_model, m_delegate);
    // A cloud picture arrived: the rows showing it draw it instead of the initials.
    connect(pictures, &ProductPictureCache::pictureReady, m_list->viewport(),
            qOverload<>(&QWidget::update));
    // Mouse events of a scrolling view arrive at its viewport, so the filter that catches presses
    // on a card's delete button must be installed there and not on the list.
    m_list->viewport()->installEventFilter(this);
    // The row is checked against the model before it is used, since reading a row outside the
    // loaded range would be invalid. For a cashier the click is ignored.
    connect(m_list, &BdInfiniteList::rowClicked, this, [this](int row) {
        if (m_canEdit && row >= 0 && row < m_model->rowCount())
            openForm(m_model->row(row).id);
    });
    m_empty = new BdEmptyState(BdIcons::icon(BdIcon::Inventory), QString());
    m_empty->setObjectName(QStringLiteral("productsEmpty"));
    // The list and the empty state share one stack inside the async view, so the choice between
    // them is made in render() once a page of data is there.
    m_views = new QStackedWidget;
    m_views->addWidget(m_list);
    m_views->addWidget(m_empty);
    m_async = new BdAsyncView(m_views);
    // A family member chosen by the filter: the one on show when the retry is asked for.
    m_async->setOnRetry([this] { retryOf(m_container, productsListProvider(m_filter))(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(16, 12, 16, 8);
    top->addWidget(m_search);
    layout->addLayout(top);
    layout->addWidget(m_categoryBand);
    layout->addWidget(m_async, 1);

    using Categories = std::shared_ptr<FutureNotifier<QList<Category>>>;
    // The returned ids are collected because the destructor needs them to detach the callbacks,
    // which capture this page.
    m_listeners << container.listen<Categories>(
        categoriesProvider, this, [this](const Categories &) { categoriesChanged(); });
    m_listeners << container.listen<ProductFilter>(
        productFilterProvider, this, [this](const ProductFilter &filter) { follow(filter); });
    // Starts the first load with the filter as it is now, since the listener above is there for
    // later changes. It comes after the async view, the stack and the empty state are created,
    // because render() uses all three.
    follow(container.read(productFilterProvider));
    // Gives the delegate and list a definite style before the first paint. The page may not sit in
    // its final window yet, so the resize event decides again later.
    placeLayout();
    // The page always opens on the whole catalogue, once the page being built is in place.
    const QPointer<ProductsPage> self(this);
    // A zero timer runs once control is back in the event loop. The providers are shared and may
    // still hold a search or category from earlier use, so both are cleared, and the field and its
    // clear button are reset to match them.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_container.read(productSearchProvider)->set(QString());
        self->m_container.read(productCategoryFilterProvider)->set(std::nullopt);
        self->m_search->setText(QString());
        self->m_clear->hide();
    });
}

// The container can outlive the page, and a callback left registered would run on a destroyed
// object.
ProductsPage::~ProductsPage()
{
    for (const int id : std::as_const(m_listeners))
        m_container.removeListener(id);
}

// Builds the top bar buttons for the shell, which places them outside this page. The page keeps
// pointers to them so that placeLayout can show the ones that suit the window. Both forms of the
// add button are made at once, so a resize across the breakpoint just swaps their visibility.
// Users without edit rights get the category button alone.
QList<QWidget *> ProductsPage::makeActions()
{
    const QPointer<ProductsPage> self(this);
    auto *categories = new BdIconButton(BdIcons::icon(BdIcon::Category));
    categories->setObjectName(QStringLiteral("productsManageCategories"));
    categories->setToolTip(QStringLiteral("Kelola kategori"));
    connect(categories, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->openManageCategories();
    });
    m_manageCategories = categories;
    QList<QWidget *> actions{categories};
    if (m_canEdit) {
        auto *add = new BdIconButton(BdIcons::icon(BdIcon::Add));
        add->setObjectName(QStringLiteral("productsAdd"));
        add->setToolTip(QStringLiteral("Tambah produk"));
        connect(add, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->openForm();
        });
        auto *addTablet = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Produk"));
        addTablet->setObjectName(QStringLiteral("productsAddTablet"));
        // This callback is stored in the button and is not tied to the page as a connection is, so
        // the guarded pointer is what stops it from reaching a page that is gone.
        addTablet->setOnPressed([self] {
            if (self)
                self->openForm();
        });
        m_addPhone = add;
        m_addTablet = addTablet;
        actions << add << addTablet;
    }
    // The constructor's layout pass ran before these buttons existed, so their visibility has to
    // be set now.
    placeLayout();
    return actions;
}

int ProductsPage::rowCount() const
{
    return m_model->rowCount();
}

const ProductListItem &ProductsPage::rowAt(int row) const
{
    return m_model->row(row);
}

// Gives an empty rectangle when the view has no valid cell for the row, and also when deleteRect
// itself is empty, as with tiles or plain rows.
QRect ProductsPage::deleteButtonRect(int row) const
{
    const QRect cell = m_list->visualRect(m_list->viewIndexOfRow(row));
    return cell.isValid() ? m_delegate->deleteRect(cell) : QRect();
}

// The list is not touched here: the text goes to the provider, and the reload comes back through
// the product filter listener and follow().
void ProductsPage::searchEdited(const QString &text)
{
    m_container.read(productSearchProvider)->set(text);
}

// Drops the category filter when the chosen category is no longer in the list, for example "c2"
// chosen while "c1" and "c3" remain. Otherwise the page would stay filtered by something the user
// can no longer see or unselect. While categories are loading or have failed, nothing can be
// concluded, so the choice is kept.
void ProductsPage::categoriesChanged()
{
    const auto &state = m_container.read(categoriesProvider)->state();
    if (!state.hasValue() || state.hasError())
        return;
    const std::optional<QString> chosen = m_container.read(productCategoryFilterProvider)->state();
    if (!chosen)
        return;
    for (const Category &category : state.value()) {
        if (category.id == *chosen)
            return;
    }
    m_container.read(productCategoryFilterProvider)->set(std::nullopt);
}

void ProductsPage::follow(const ProductFilter &filter)
{
    // Avoids restarting the list when the same filter is reported again. The listening test
    // matters on the first call, where the filter may equal the default value of m_filter and
    // would otherwise be skipped, leaving the page without a list.
    if (m_paged->isListening() && filter == m_filter)
        return;
    // Stored before following, because render() and the retry both read m_filter and must see the
    // filter that belongs to the list on show.
    m_filter = filter;
    m_paged->follow(productsListProvider(filter));
}

void ProductsPage::render()
{
    // Until follow() has attached a list there is no state to show.
    if (!m_paged->notifier())
        return;
    m_async->setValue(
        m_paged->notifier()->state(), [this](const PagedState<ProductListItem> &page) {
            // A cashier's list has no empty-state block.
            if (!page.items.isEmpty() || !m_canEdit) {
                m_views->setCurrentWidget(m_list);
                return;
            }
            // Blank search text does not count as a filter: with "  " typed and no category, an
            // empty result reads as a catalogue without products and offers to add one.
            const bool filtered = !m_filter.search.trimmed().isEmpty() || m_filter.categoryId;
            if (filtered) {
                m_empty->titleLabel()->setText(QStringLiteral("Tidak ada produk cocok"));
                m_empty->setMessage(QStringLiteral("Coba kata kunci atau kategori lain."));
                // The same empty-state widget serves both cases, so the add button left from the
                // unfiltered case has to be cleared here.
                m_empty->setAction(QString(), {});
            } else {
                m_empty->titleLabel()->setText(QStringLiteral("Belum ada produk"));
                m_empty->setMessage(QStringLiteral("Tambahkan produk pertama Anda."));
                const QPointer<ProductsPage> self(this);
                m_empty->setAction(QStringLiteral("Tambah Produk"), [self] {
                    if (self)
                        self->openForm();
                });
            }
            m_views->setCurrentWidget(m_empty);
        });
}

// Matches the list and the top bar to the window. Users who cannot edit get plain rows at any
// size; editors get cards on a tablet-sized window and tiles otherwise. The size is taken from the
// window and not from the page, which may be narrower than the window around it.
void ProductsPage::placeLayout()
{
    const bool tablet = BreakpointX::isTablet(window()->size());
    m_style = !m_canEdit ? ProductRowStyle::Plain
                         : (tablet ? ProductRowStyle::Card : ProductRowStyle::Tile);
    // Set before the list is laid out below, because the delegate's size hints depend on it.
    m_delegate->style = m_style;
    if (m_style == ProductRowStyle::Card) {
        m_list->setGrid(BdGridLayout{cardMaxWidth, cardHeight, 12});
        m_list->setPadding(QMargins(16, 16, 16, 16));
        m_list->setSeparators(false);
    } else {
        m_list->setGrid(std::nullopt);
        m_list->setPadding(QMargins());
        m_list->setSeparators(true);
    }
    m_categoryBand->setVisible(!tablet);
    // The button pointers are empty during the constructor's pass, before makeActions has run,
    // hence the checks.
    if (m_manageCategories)
        m_manageCategories->setVisible(!tablet);
    if (m_addPhone)
        m_addPhone->setVisible(!tablet);
    if (m_addTablet)
        m_addTablet->setVisible(tablet);
    // The view cannot tell that the delegate's style has changed, so row sizes kept from the
    // previous style are thrown out by a forced layout.
    m_list->doItemsLayout();
}

void ProductsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayout();
}

// Gives the delete button its own clicks, although it is painted by the delegate and is not a
// widget. The mouse position and the cell rectangle are both in viewport coordinates, so they
// compare directly, even when the list is scrolled. Anything outside the button goes on to the
// list and can open the card.
bool ProductsPage::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (m_canEdit && m_style == ProductRowStyle::Card && (press || release)
        && watched == m_list->viewport()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_list->indexAt(at);
        const int row = m_list->rowOf(index);
        if (row >= 0 && row < m_model->rowCount()
            && m_delegate->deleteRect(m_list->visualRect(index)).contains(at)) {
            // The press and release on the button are its own: the card does not open.
            if (release)
                deleteProduct(m_model->row(row));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Without an id the form starts a new product. The rights are checked here as well, so each caller
// is covered, whichever button or row it came from.
void ProductsPage::openForm(const std::optional<QString> &productId)
{
    if (!m_canEdit)
        return;
    ProductFormPage::open(this, m_container, productId);
}

void ProductsPage::openManageCategories()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("productsCategoriesPage"));
    // A child widget paints no background by default; without this the page below could show
    // through the pushed one.
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new PushedPageBar(CategoriesPage::title);
    auto *categories = new CategoriesPage(m_container, true);
    if (categories->canEdit()) {
        auto *add = new BdTopBarAction(BdIcons::icon(BdIcon::Add), QStringLiteral("Tambah"));
        // The bar and the categories page are children of the same pushed page, so the plain
        // pointer is used while both exist.
        add->setOnPressed([categories] { categories->addCategory(); });
        bar->addAction(add);
    }
    column->addWidget(bar);
    column->addWidget(categories, 1);
    PushedPage::push(this, page);
}

void ProductsPage::deleteProduct(const ProductListItem &row)
{
    const QPointer<ProductsPage> self(this);
    // The row is a reference into the model, which can reload while the question is open, so the
    // id is copied for use after the answer.
    const QString id = row.id;
    bdConfirm(this,
              QStringLiteral("\"") + row.name
                  + QStringLiteral("\" beserta variannya akan dihapus."),
              QStringLiteral("Hapus produk?"), [self, id](bool confirmed) {
                  if (!confirmed || !self)
                      return;
                  // Reached after a yes, and if the page still exists. The row is not taken out of
                  // the model here; the list keeps following its provider.
                  bdRunUseCase(self.data(), ProductFormActions::remove(self->m_container, id),
                               BdOutcome<void>{.success = QStringLiteral("Produk dihapus")});
              });
}

QWidget *productsShellPage(const RoutePageContext &context, QWidget *parent)
{
    auto *page = new ProductsPage(context.container);
    AppShellOptions options;
    options.title = QStringLiteral("Produk");
    options.titleView = new BranchPageTitle(context.container, options.title, false);
    options.titleView->hide();
    options.toolbarHeight = 68;
    options.body = page;
    // The page is built first because the buttons act on it, and making them also sets their first
    // visibility.
    options.actions = page->makeActions();
    return new AppShell(context.container, context.location, context.pushed, std::move(options),
                        parent);
}
