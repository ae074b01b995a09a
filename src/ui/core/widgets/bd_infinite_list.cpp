/*
 * Shows a rows model in a list view with extra items around it, and asks for more rows as
 * scrolling nears the end. A concatenating proxy joins a head model (top padding), the rows, and a
 * tail model (bottom padding, spinner, footer), in that order. The view works with proxy indexes,
 * so they are mapped to their source before a row number is used. setPaging() holds the loading
 * state: it shows or hides the spinner and decides whether onScroll() may ask again.
 */
#include "ui/core/widgets/bd_infinite_list.h"

#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_glyphs.h"

#include <QAbstractListModel>
#include <QConcatenateTablesProxyModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// In the order they stand: the padding above the rows heads the list; the padding below them,
// the spinner and the footer follow the rows.
enum class TailKind { TopPadding, BottomPadding, Spinner, Footer };

} // namespace

int BdGridLayout::columns(int width) const
{
    // Rounding up keeps a cell, spacing included, within maxCellWidth + spacing. With a width of
    // 500, a maxCellWidth of 200 and a spacing of 10, 500 / 210 = 2.38 gives 3 columns. The lower
    // bound of 1 matters because sizeHint() divides by the result.
    const int count = int(std::ceil(double(width) / double(maxCellWidth + spacing)));
    return std::max(count, 1);
}

// Items around the rows: the padding above them, or after them the padding below, the spinner
// while loading and the footer.
class BdInfiniteList::Tail final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_kinds.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The kind travels as an int under this one role, and the delegate casts it back to
        // TailKind.
        if (role != Qt::UserRole || !index.isValid())
            return {};
        return int(m_kinds[index.row()]);
    }

    [[nodiscard]] int indexOf(TailKind kind) const { return int(m_kinds.indexOf(kind)); }

    // Adds or removes one kind and does nothing when it is already in the wanted state, so callers
    // may repeat themselves without making duplicates.
    void show(TailKind kind, bool shown)
    {
        const int at = indexOf(kind);
        if (shown == (at >= 0))
            return;
        if (!shown) {
            beginRemoveRows({}, at, at);
            m_kinds.removeAt(at);
            endRemoveRows();
            return;
        }
        // Counting the kinds that sort before this one gives its place: with BottomPadding and
        // Footer shown, Spinner goes in at row 1.
        const int row = int(
            std::count_if(m_kinds.begin(), m_kinds.end(), [kind](TailKind k) { return k < kind; }));
        beginInsertRows({}, row, row);
        m_kinds.insert(row, kind);
        endInsertRows();
    }

private:
    QList<TailKind> m_kinds;
};

// Hands the rows to the page's delegate (with the rows model's indexes) and draws the tail.
class BdInfiniteList::Delegate final : public QStyledItemDelegate
{
public:
    explicit Delegate(BdInfiniteList *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QModelIndex source = m_list->m_model->mapToSource(index);
        if (m_list->isExtra(source)) {
            // Padding is empty space and the footer is a widget that paints itself, so the spinner
            // is the one extra drawn here.
            if (TailKind(source.data(Qt::UserRole).toInt()) == TailKind::Spinner)
                paintSpinner(painter, option.rect);
            return;
        }
        if (!m_list->m_rowDelegate)
            return;
        QStyleOptionViewItem rowOption = option;
        if (m_list->m_grid) {
            // The cell's size hint includes the spacing, which is taken off around the edges here.
            // An odd spacing of 5 gives half = 2: 2 pixels off the left and top, 3 off the right
            // and bottom.
            const int half = m_list->m_grid->spacing / 2;
            rowOption.rect = option.rect.adjusted(half, half, half - m_list->m_grid->spacing,
                                                  half - m_list->m_grid->spacing);
        } else if (hasSeparatorAfter(source.row())) {
            // The line takes the pixel that sizeHint() added, so the row delegate gets back the
            // height it asked for.
            rowOption.rect.setHeight(option.rect.height() - 1);
            painter->fillRect(
                QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                toColor(AppTheme::current().colors.outline));
        }
        m_list->m_rowDelegate->paint(painter, rowOption, source);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = m_list->layoutWidth();
        const QModelIndex source = m_list->m_model->mapToSource(index);
        if (m_list->isExtra(source)) {
            switch (TailKind(source.data(Qt::UserRole).toInt())) {
            case TailKind::TopPadding:
                return {width, m_list->m_padding.top()};
            case TailKind::BottomPadding:
                return {width, m_list->m_padding.bottom()};
            case TailKind::Spinner:
                return {width, spinnerSize + 2 * spinnerPadding};
            case TailKind::Footer:
                return {width, m_list->m_footer ? m_list->m_footer->sizeHint().height() : 0};
            }
        }
        if (const auto &grid = m_list->m_grid) {
            // With a width of 500 and 3 columns, a cell is 499 / 3 = 166 pixels wide and the line
            // takes 498, so all three fit.
            const int columns = grid->columns(width);
            // A wrapping view breaks a line whose cells reach its last pixel, so cells that
            // would fill the width exactly are one pixel narrower in all.
            return {std::max(1, (width - 1) / columns), grid->cellHeight + grid->spacing};
        }
        if (!m_list->m_rowDelegate)
            return {width, 0};
        QSize size = m_list->m_rowDelegate->sizeHint(option, source);
        size.setWidth(width);
        if (hasSeparatorAfter(source.row()))
            size.rheight() += 1;
        return size;
    }

private:
    // Lines stand between rows, not after the last: of 3 rows, rows 0 and 1 have one. Painting and
    // sizing both ask here, so the extra pixel is reserved just where a line is drawn.
    [[nodiscard]] bool hasSeparatorAfter(int row) const
    {
        return m_list->m_separators && !m_list->m_grid && m_list->m_rows
               && row < m_list->m_rows->rowCount() - 1;
    }

    void paintSpinner(QPainter *painter, const QRect &rect) const
    {
        QRectF box(0, 0, spinnerSize, spinnerSize);
        box.moveCenter(QRectF(rect).center());
        BdGlyphs::spinner(*painter, box, toColor(AppTheme::current().colors.primary), 2,
                          m_list->m_spin->currentValue().toDouble());
    }

    BdInfiniteList *m_list;
};

bool BdInfiniteList::shouldLoadMore(bool hasMore, bool loadingMore, int offset, int maxExtent)
{
    // With a loadMoreExtent of 300 and a maxExtent of 1000, this holds from offset 700 on.
    return hasMore && !loadingMore && offset >= maxExtent - loadMoreExtent;
}

BdInfiniteList::BdInfiniteList(QWidget *parent)
    : QListView(parent)
    , m_model(new QConcatenateTablesProxyModel(this))
    , m_head(new Tail(this))
    , m_tail(new Tail(this))
    , m_delegate(new Delegate(this))
    , m_spin(new QVariantAnimation(this))
{
    // Source order is view order, so the head goes in first; setRows() later puts the rows between
    // the two.
    m_model->addSourceModel(m_head);
    m_model->addSourceModel(m_tail);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Item widths follow the view's width, so a resize has to lay the items out again.
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    // One full turn a second, repeated until updateTail() stops it.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] {
        const int at = m_tail->indexOf(TailKind::Spinner);
        if (at >= 0)
            viewport()->update(visualRect(m_model->mapFromSource(m_tail->index(at))));
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BdInfiniteList::onScroll);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        const int row = rowOf(index);
        // Clicks on padding, spinner or footer give -1 and are dropped.
        if (row >= 0)
            Q_EMIT rowClicked(row);
    });
}

BdInfiniteList::~BdInfiniteList() = default;

// Neither the model nor the delegate is given a parent or deleted here, so they stay the caller's.
// Null rows leave just the head and tail.
void BdInfiniteList::setRows(QAbstractItemModel *rows, QAbstractItemDelegate *delegate)
{
    if (m_rows)
        m_model->removeSourceModel(m_rows);
    // Otherwise the former model's paging signal would go on driving this list.
    disconnect(m_paging);
    m_rows = rows;
    m_rowDelegate = delegate;
    // The rows come first; the tail goes back after them.
    m_model->removeSourceModel(m_tail);
    if (rows)
        m_model->addSourceModel(rows);
    m_model->addSourceModel(m_tail);
    // A paged model drives setPaging() by itself; for another kind of model the owner has to call
    // it.
    if (auto *paged = qobject_cast<PagedListModelBase *>(rows)) {
        const auto follow = [this, paged] { setPaging(paged->hasMore(), paged->isLoadingMore()); };
        m_paging = connect(paged, &PagedListModelBase::pagingChanged, this, follow);
        // The signal tells of later changes only, so the present state is read once here.
        follow();
    }
}

void BdInfiniteList::setPaging(bool hasMore, bool loadingMore)
{
    m_hasMore = hasMore;
    m_loadingMore = loadingMore;
    updateTail();
}

void BdInfiniteList::setOnLoadMore(Handler onLoadMore)
{
    m_onLoadMore = std::move(onLoadMore);
}

void BdInfiniteList::setSeparators(bool separators)
{
    m_separators = separators;
    // A separator adds a pixel to a row's height, so a repaint alone would not do.
    scheduleDelayedItemsLayout();
}

void BdInfiniteList::setPadding(const QMargins &padding)
{
    // Above and below, the padding scrolls with the rows; at the sides nothing scrolls.
    m_padding = padding;
    setViewportMargins(padding.left(), 0, padding.right(), 0);
    m_head->show(TailKind::TopPadding, padding.top() > 0);
    m_tail->show(TailKind::BottomPadding, padding.bottom() > 0);
    scheduleDelayedItemsLayout();
}

// Expects an index already mapped to its source; a view index belongs to the proxy and would match
// neither model.
bool BdInfiniteList::isExtra(const QModelIndex &source) const
{
    return source.model() == m_head || source.model() == m_tail;
}

// The list takes the footer over: it becomes a child of the viewport and is deleted when another
// replaces it. Null just removes the present one.
void BdInfiniteList::setFooter(QWidget *footer)
{
    if (m_footer) {
        m_tail->show(TailKind::Footer, false);
        delete m_footer;
    }
    m_footer = footer;
    if (!footer)
        return;
    // A child of the viewport scrolls with the items; its place is set after each layout.
    footer->setParent(viewport());
    m_tail->show(TailKind::Footer, true);
    placeFooter();
}

void BdInfiniteList::placeFooter()
{
    if (!m_footer)
        return;
    const int at = m_tail->indexOf(TailKind::Footer);
    // visualRect() answers in viewport coordinates, which are the footer's parent coordinates, so
    // the rectangle fits as it is.
    m_footer->setGeometry(visualRect(m_model->mapFromSource(m_tail->index(at))));
    m_footer->show();
}

void BdInfiniteList::setGrid(std::optional<BdGridLayout> grid)
{
    m_grid = grid;
    // Cells flow left to right and wrap; the spinner and footer, a full width each, take their
    // own lines.
    setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(bool(grid));
    scheduleDelayedItemsLayout();
}

bool BdInfiniteList::showsSpinner() const
{
    return m_tail->indexOf(TailKind::Spinner) >= 0;
}

int BdInfiniteList::rowOf(const QModelIndex &viewIndex) const
{
    const QModelIndex source = m_model->mapToSource(viewIndex);
    // The isValid() test counts when no rows are set: an invalid index has a null model, which
    // would equal a null m_rows.
    return source.isValid() && source.model() == m_rows ? source.row() : -1;
}

QModelIndex BdInfiniteList::viewIndexOfRow(int row) const
{
    return m_rows ? m_model->mapFromSource(m_rows->index(row, 0)) : QModelIndex();
}

// The width that items are sized against. In a grid it does not depend on whether the scroll bar
// shows, so the number of columns cannot flip as the bar comes and goes.
int BdInfiniteList::layoutWidth() const
{
    if (!m_grid)
        return viewport()->width();
    // A wrapping list view keeps room for a vertical scroll bar whether or not it shows.
    return maximumViewportSize().width()
           - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

void BdInfiniteList::updateGeometries()
{
    // Scroll range changes while laying out are not the user scrolling.
    m_laying = true;
    QListView::updateGeometries();
    m_laying = false;
    // The footer goes last, once the items have their new places.
    placeFooter();
}

void BdInfiniteList::updateTail()
{
    m_tail->show(TailKind::Spinner, m_loadingMore);
    // Starting an animation that already runs changes nothing, so repeated calls do not make the
    // spinner jump.
    if (m_loadingMore)
        m_spin->start();
    else
        m_spin->stop();
}

void BdInfiniteList::onScroll()
{
    if (m_laying)
        return;
    const QScrollBar *bar = verticalScrollBar();
    // Nothing here marks a request as begun: until setPaging() reports loading, a further scroll
    // step near the end asks again.
    if (!shouldLoadMore(m_hasMore, m_loadingMore, bar->value(), bar->maximum()))
        return;
    // A handler takes the place of the model's own fetching; without one, the rows model is asked
    // through Qt's canFetchMore() and fetchMore().
    if (m_onLoadMore)
        m_onLoadMore();
    else if (m_rows && m_rows->canFetchMore({}))
        m_rows->fetchMore({});
}
