/*
 * Checks a list view that adds a spinner and a footer to the caller's rows and asks for more when
 * scrolled near its end. The view's own model therefore has more rows than the source model, and
 * viewIndexOfRow() and rowOf() translate between the two. ListFixture gives it rows of a known
 * height in a view 400 high, so offsets can be worked out exactly. After a change the tests call
 * doItemsLayout(), because scroll ranges and rectangles are read straight afterwards. The last
 * test drives the list from a paged source.
 */
#include "ui/core/widgets/bd_infinite_list.h"

#include "application/core/pagination/paged_list_model.h"
#include "ui/core/theme/app_theme.h"
#include "support/fake_paged_notifier.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Expected offsets in this file are multiples of this height: 50 rows make 2000 pixels of content.
constexpr int rowHeight = 40;

class FixedRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A fixed size keeps row positions independent of the fonts on the machine.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, rowHeight};
    }
};

QStringList rowTexts(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("Baris %1").arg(i));
    return rows;
}

struct ListFixture
{
    explicit ListFixture(int rowCount)
        : model(rowTexts(rowCount))
    {
        AppTheme::light().apply();
        list.setRows(&model, &delegate);
        // Only counts the calls and loads nothing, so each test sets the paging state itself.
        list.setOnLoadMore([this] { ++loadMoreCalls; });
        list.resize(300, 400);
        list.show();
        // Lays out now and not on a later event, so the scroll range is valid as soon as the
        // fixture exists.
        list.doItemsLayout();
    }

    void scrollTo(int value) { list.verticalScrollBar()->setValue(value); }

    [[nodiscard]] int maxOffset() const { return list.verticalScrollBar()->maximum(); }

    // Model and delegate are declared before the list, so they are destroyed after it; the list
    // holds pointers to both.
    QStringListModel model;
    FixedRowDelegate delegate;
    BdInfiniteList list;
    int loadMoreCalls = 0;
};

} // namespace

TEST(BdInfiniteListTest, LoadTestNeedsMoreRowsNoLoadAndTheLast300Pixels)
{
    // With a maximum of 2000, offset 1700 is exactly 300 from the end and still loads, while 1699
    // does not. The last two cases sit at the very end, so only the flags can hold them back.
    const struct
    {
        const char *name;
        bool hasMore;
        bool loadingMore;
        int offset;
        bool load;
    } cases[] = {
        {"299 above the end", true, false, 1701, true},
        {"300 above the end", true, false, 1700, true},
        {"301 above the end", true, false, 1699, false},
        {"no more rows", false, false, 2000, false},
        {"already loading", true, true, 2000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BdInfiniteList::shouldLoadMore(c.hasMore, c.loadingMore, c.offset, 2000), c.load);
    }
}

TEST(BdInfiniteListTest, AsksForMoreOnlyWhenScrolledNearTheEnd)
{
    ListFixture f(50);
    f.list.setPaging(true, false);
    // 50 rows of 40 less the view of 400 gives 1600, so the scrolls below go to 1299, 1301 and
    // 1350.
    ASSERT_EQ(f.maxOffset(), 50 * rowHeight - 400);

    f.scrollTo(f.maxOffset() - 301);
    EXPECT_EQ(f.loadMoreCalls, 0);
    f.scrollTo(f.maxOffset() - 299);
    EXPECT_EQ(f.loadMoreCalls, 1);
    f.scrollTo(f.maxOffset() - 250); // every further qualifying scroll asks again
    EXPECT_EQ(f.loadMoreCalls, 2);

    // While a page loads: the spinner follows the rows and nothing is asked.
    f.list.setPaging(true, true);
    EXPECT_TRUE(f.list.showsSpinner());
    // The 50 rows plus one for the spinner.
    EXPECT_EQ(f.list.model()->rowCount(), 51);
    f.list.doItemsLayout();
    f.scrollTo(f.maxOffset());
    EXPECT_EQ(f.loadMoreCalls, 2);

    // After the last page nothing is asked either.
    f.list.setPaging(false, false);
    EXPECT_FALSE(f.list.showsSpinner());
    f.list.doItemsLayout();
    // Goes to the top first, because a scroll bar set to the value it already has emits no signal,
    // and the next line would then prove nothing.
    f.scrollTo(0);
    f.scrollTo(f.maxOffset());
    EXPECT_EQ(f.loadMoreCalls, 2);
}

TEST(BdInfiniteListTest, LayingOutNeverAsks)
{
    // Rows that do not fill the view: nothing to scroll, nothing asked.
    ListFixture shortList(3);
    shortList.list.setPaging(true, false);
    // Three rows take 120 pixels in a view 600 high.
    shortList.list.resize(300, 600);
    shortList.list.doItemsLayout();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shortList.loadMoreCalls, 0);

    // Scrolled to the end, then the spinner goes: the shorter content moves the offset, but
    // that is layout, not the user scrolling.
    ListFixture f(20);
    f.list.setPaging(true, true);
    f.list.doItemsLayout();
    // Loading is still flagged here, so this scroll may not ask; any call counted below would come
    // from the layout change.
    f.scrollTo(f.maxOffset());
    f.list.setPaging(true, false);
    f.list.doItemsLayout();
    EXPECT_EQ(f.loadMoreCalls, 0);
}

TEST(BdInfiniteListTest, SeparatorsStandBetweenRowsOnly)
{
    ListFixture f(3);
    f.list.setSeparators(true);
    f.list.doItemsLayout();
    const auto rect = [&f](int row) { return f.list.visualRect(f.list.viewIndexOfRow(row)); };
    // Every row but the last is one pixel taller to hold its separator, giving heights 41, 41 and
    // 40, with the third row starting at 82.
    EXPECT_EQ(rect(0).height(), rowHeight + 1);
    EXPECT_EQ(rect(1).height(), rowHeight + 1);
    EXPECT_EQ(rect(2).height(), rowHeight);
    EXPECT_EQ(rect(2).top(), 2 * (rowHeight + 1));

    // Starts transparent, so an outline colour found below must have been painted by the list.
    QImage image(f.list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    f.list.viewport()->render(&image);
    const QRgb outline = AppTheme::light().colors.outline;
    // The separator is the last pixel line of its row: y 40 for the first and 81 for the second.
    // At y 122, just below the last row, there must be none.
    EXPECT_EQ(image.pixel(150, rowHeight), outline);
    EXPECT_EQ(image.pixel(150, 2 * rowHeight + 1), outline);
    EXPECT_NE(image.pixel(150, 3 * rowHeight + 2), outline);
}

TEST(BdInfiniteListTest, WithoutRowsShowsOnlySpinnerAndFooter)
{
    ListFixture f(0);
    EXPECT_EQ(f.list.model()->rowCount(), 0);
    f.list.setPaging(true, true);
    auto *footer = new QLabel(QStringLiteral("Semua data sudah dimuat"));
    f.list.setFooter(footer);
    ASSERT_EQ(f.list.model()->rowCount(), 2);
    // Spinner and footer are rows of the view but not of the caller, so rowOf() gives -1 for them.
    EXPECT_EQ(f.list.rowOf(f.list.model()->index(0, 0)), -1);
    EXPECT_EQ(f.list.rowOf(f.list.model()->index(1, 0)), -1);

    // The footer comes after the rows and the spinner.
    f.model.setStringList(rowTexts(2));
    f.list.doItemsLayout();
    EXPECT_EQ(f.list.model()->rowCount(), 4);
    EXPECT_EQ(footer->parentWidget(), f.list.viewport());
    // Two rows of 40, then the spinner with its padding above and below; the footer follows
    // directly.
    EXPECT_EQ(footer->geometry().top(),
              2 * rowHeight + BdInfiniteList::spinnerSize + 2 * BdInfiniteList::spinnerPadding);
}

TEST(BdInfiniteListTest, ClicksReportTheRow)
{
    ListFixture f(5);
    QSignalSpy clicked(&f.list, &BdInfiniteList::rowClicked);
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {},
                      f.list.visualRect(f.list.viewIndexOfRow(3)).center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
}

TEST(BdInfiniteListTest, GridFitsAsManyCellsAsTheWidthAllows)
{
    // These values fit the width divided by 110 (100 plus the gap of 10), rounded up: 330 gives 3
    // and 331 gives 4. The width of 50 still gets one column.
    const BdGridLayout grid{100, 80, 10};
    EXPECT_EQ(grid.columns(300), 3);
    EXPECT_EQ(grid.columns(330), 3);
    EXPECT_EQ(grid.columns(331), 4);
    EXPECT_EQ(grid.columns(50), 1);

    ListFixture f(7);
    f.list.setGrid(grid);
    f.list.setPaging(true, true);
    f.list.doItemsLayout();
    const auto rect = [&f](int row) { return f.list.visualRect(f.list.viewIndexOfRow(row)); };
    // Three columns share the width (less the room a wrapping view keeps for its scroll bar).
    EXPECT_GT(rect(0).width(), 90);
    EXPECT_EQ(rect(1).left(), rect(0).width());
    EXPECT_EQ(rect(2).left(), 2 * rect(0).width());
    EXPECT_EQ(rect(3).left(), 0);
    // The fourth cell opens the second line, one cell height of 80 plus the gap of 10 further
    // down.
    EXPECT_EQ(rect(3).top(), 90);
    // The spinner takes a line of its own under the last cells.
    const QRect spinner = f.list.visualRect(f.list.model()->index(7, 0));
    EXPECT_EQ(spinner.left(), 0);
    // Seven cells in three columns fill three lines, the last with a single cell, so the spinner
    // starts at 270.
    EXPECT_EQ(spinner.top(), 3 * 90);
}

TEST(BdInfiniteListTest, PaddingAboveAndBelowScrollsWithTheRows)
{
    ListFixture f(20);
    f.list.setPadding(QMargins(8, 16, 8, 24));
    f.list.doItemsLayout();
    const auto topOfRow = [&f](int row) {
        const QRect rect = f.list.visualRect(f.list.viewIndexOfRow(row));
        // Mapped from the viewport to the list, so an inset of the viewport counts as padding too.
        return f.list.viewport()->mapTo(&f.list, rect.topLeft());
    };
    EXPECT_EQ(topOfRow(0), QPoint(8, 16));
    // Scrolled by 10, the padding above has moved up with the first row.
    f.scrollTo(10);
    // The first row started at 16, and 16 - 10 leaves 6.
    EXPECT_EQ(topOfRow(0).y(), 6);
    // At the end, the padding below stands under the last row.
    f.scrollTo(f.maxOffset());
    const QRect last = f.list.visualRect(f.list.viewIndexOfRow(19));
    // QRect::bottom() is the last pixel inside the rectangle, so one is added to reach the first
    // free one below the row.
    EXPECT_EQ(f.list.viewport()->height() - (last.bottom() + 1), 24);
    // Five pixels above the lower edge lies in the padding, where no row may be reported.
    EXPECT_EQ(f.list.rowOf(f.list.indexAt(QPoint(50, f.list.viewport()->height() - 5))), -1);
}

TEST(BdInfiniteListTest, PagedRowsGrowByInsertsAsTheUserScrolls)
{
    AppTheme::light().apply();
    auto pages = std::make_shared<FakePaged>(2000);
    // Requests are answered without a call to answer(), which lets the loop below run through all
    // the pages.
    pages->autoAnswer = true;
    PagedListModel<int> model([](const int &row, int role) {
        return role == Qt::DisplayRole ? QVariant(row) : QVariant();
    });
    model.follow(pages);
    pages->reload();
    QCoreApplication::sendPostedEvents();
    FixedRowDelegate delegate;
    BdInfiniteList list;
    list.setRows(&model, &delegate);
    list.resize(300, 400);
    list.show();
    list.doItemsLayout();
    ASSERT_EQ(model.rowCount(), 50);
    EXPECT_TRUE(list.hasMore());

    // The spies start after the first page has arrived, so that page is not in their counts.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    // Each scroll to the end asks for the next page, which lands at once here.
    while (list.hasMore()) {
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCoreApplication::sendPostedEvents();
        // The new layout raises the scroll maximum. The next setValue() needs that, as an
        // unchanged value would emit no signal and ask for nothing.
        list.doItemsLayout();
    }
    EXPECT_EQ(model.rowCount(), 2000);
    EXPECT_EQ(pages->requests.size(), 41); // 40 full pages and an empty one
    // Of the 40 full pages the first came before the spy, and the empty one inserts nothing.
    EXPECT_EQ(inserts.size(), 39);
    // A reset would make the view drop its scroll position and selection, so pages must arrive as
    // inserts.
    EXPECT_EQ(resets.size(), 0);
    EXPECT_FALSE(list.showsSpinner());
    EXPECT_EQ(list.rowOf(list.viewIndexOfRow(1999)), 1999);

    // A reload reads again as many rows as were shown (here the list has shrunk meanwhile).
    pages->autoAnswer = false;
    pages->setRowCount(120);
    pages->reload();
    // The 120 remaining rows come as 50, 50 and 20, one answer each.
    for (int page = 0; page < 3; ++page)
        pages->answer();
    EXPECT_EQ(model.rowCount(), 120);

    // While a page loads the spinner follows the rows.
    auto fresh = std::make_shared<FakePaged>(120);
    model.follow(fresh);
    fresh->reload();
    fresh->answer();
    EXPECT_EQ(model.rowCount(), 50);
    list.doItemsLayout();
    // Moves away from the end first, so that the next line is a real change and triggers a load.
    list.verticalScrollBar()->setValue(0);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    EXPECT_TRUE(list.isLoadingMore());
    EXPECT_TRUE(list.showsSpinner());
    // The answer ends the load: the spinner goes and the second page of 50 joins the first.
    fresh->answer();
    EXPECT_FALSE(list.showsSpinner());
    EXPECT_EQ(model.rowCount(), 100);
}
