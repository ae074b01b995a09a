#pragma once

#include <QListView>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>

class QConcatenateTablesProxyModel;
class QVariantAnimation;

// Rows laid out as a grid: as many columns as cells of at most maxCellWidth fit, every cell
// cellHeight high, spacing between cells.
struct BdGridLayout
{
    int maxCellWidth = 200;
    int cellHeight = 200;
    int spacing = 12;

    [[nodiscard]] int columns(int width) const;
    bool operator==(const BdGridLayout &) const = default;
};

// The endless list of a paged view: the page's rows (its model and delegate, one item per loaded
// row), a spinner after them while a further page loads, and an optional footer after all. When
// the user scrolls to within 300 px of the end it asks for more, but only while more exist and
// none are loading; laying the list out never asks. Rows given as a PagedListModel bring their
// own paging: the list follows it and asks the model for the next page.
class BdInfiniteList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdInfiniteList)

public:
    using Handler = std::function<void()>;

    static constexpr int loadMoreExtent = 300;
    static constexpr int spinnerSize = 20;
    static constexpr int spinnerPadding = 12;

    // The scroll test: offset (pixels scrolled) within loadMoreExtent of maxExtent.
    [[nodiscard]] static bool shouldLoadMore(bool hasMore, bool loadingMore, int offset,
                                             int maxExtent);

    explicit BdInfiniteList(QWidget *parent = nullptr);
    ~BdInfiniteList() override;

    // The loaded rows and how each is drawn; the list does not take ownership. The delegate is
    // given the rows model's own indexes.
    void setRows(QAbstractItemModel *rows, QAbstractItemDelegate *delegate);
    void setPaging(bool hasMore, bool loadingMore);
    // Called instead of the rows model's fetchMore when set.
    void setOnLoadMore(Handler onLoadMore);
    // A 1-px divider between two rows (list layout only).
    void setSeparators(bool separators);
    // Around the rows only, not the spinner or footer below them.
    void setPadding(const QMargins &padding);
    // Shown after everything else; the list takes ownership.
    void setFooter(QWidget *footer);
    void setGrid(std::optional<BdGridLayout> grid);

    [[nodiscard]] QAbstractItemModel *rows() const { return m_rows; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool showsSpinner() const;
    // The row an index of this view stands for, or -1 for the spinner and the footer.
    [[nodiscard]] int rowOf(const QModelIndex &viewIndex) const;
    [[nodiscard]] QModelIndex viewIndexOfRow(int row) const;

Q_SIGNALS:
    void rowClicked(int row);

protected:
    void updateGeometries() override;

private:
    class Delegate;
    class Tail;
    friend class Delegate;

    void onScroll();
    void updateTail();
    void placeFooter();
    // Whether an index of a source model is one of the items around the rows.
    [[nodiscard]] bool isExtra(const QModelIndex &source) const;
    // The width items are laid out in.
    [[nodiscard]] int layoutWidth() const;

    QConcatenateTablesProxyModel *m_model = nullptr;
    Tail *m_head = nullptr;
    Tail *m_tail = nullptr;
    Delegate *m_delegate = nullptr;
    QPointer<QAbstractItemModel> m_rows;
    QPointer<QAbstractItemDelegate> m_rowDelegate;
    QWidget *m_footer = nullptr;
    QMargins m_padding;
    QVariantAnimation *m_spin = nullptr;
    QMetaObject::Connection m_paging;
    Handler m_onLoadMore;
    std::optional<BdGridLayout> m_grid;
    bool m_hasMore = false;
    bool m_loadingMore = false;
    bool m_separators = false;
    bool m_laying = false;
};
