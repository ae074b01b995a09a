/*
 * Drives a paged list model with a fake list whose pages the test answers by hand, and records
 * what the model tells its views. The path is follow(), then reload() and answer() for the first
 * page, then fetchMore() and answer() for further ones. The checks tell three kinds of change
 * apart: appended pages arrive as inserted rows, edited rows as a data change, and a replaced list
 * as a reset. One test skips the fake list and hands states straight to show().
 */
#include "application/core/pagination/paged_list_model.h"

#include "support/fake_paged_notifier.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

// Answers the display role alone. Other roles get an invalid QVariant, which lets a test see that
// the role it asks for reaches this function.
QVariant format(const int &row, int role)
{
    return role == Qt::DisplayRole ? QVariant(QStringLiteral("Baris %1").arg(row)) : QVariant();
}

// Counts up from the start value: range(1000, 30) holds 1000 to 1029. The fake list's rows are
// such runs, so a wrong offset or a doubled page shows up as a wrong number.
QList<int> range(int from, int count)
{
    QList<int> out(count);
    std::iota(out.begin(), out.end(), from);
    return out;
}

QList<int> shownRows(const PagedListModel<int> &model)
{
    QList<int> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.row(i);
    return rows;
}

// A model under Qt's model tester, with a record of how it told its views about changes.
struct ModelFixture
{
    // The lambdas write to members of this fixture. They may do so because the body runs after the
    // lists below have been constructed.
    ModelFixture()
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) {
                             // Both ends are inclusive, as Qt reports them: fifty rows added after
                             // fifty give {50, 99}.
                             inserted << std::pair{first, last};
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             changed << std::pair{from.row(), to.row()};
                         });
    }

    // Must stay the first member: the tester and the spies take its address in their initialisers,
    // and are destroyed before it.
    PagedListModel<int> model{format};
    // Fatal ends the run at the first breach of Qt's model rules, so a wrong begin or end signal
    // cannot pass as a mere log line.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy paging{&model, &PagedListModelBase::pagingChanged};
    QList<std::pair<int, int>> inserted;
    QList<std::pair<int, int>> changed;
};

} // namespace

TEST(PagedListModelTest, FurtherPagesAreInsertedAndAReloadResets)
{
    ModelFixture f;
    auto list = std::make_shared<FakePaged>(120);
    f.model.follow(list);
    EXPECT_EQ(f.model.rowCount(), 0); // nothing before the first page

    list->reload();
    list->answer();
    EXPECT_EQ(shownRows(f.model), range(0, 50));
    EXPECT_EQ(f.model.data(f.model.index(3), Qt::DisplayRole), QStringLiteral("Baris 3"));
    EXPECT_FALSE(f.model.data(f.model.index(3), Qt::UserRole).isValid());
    // A baseline rather than a fixed number: how many resets follow() and the first page cause is
    // not what is tested here.
    const qsizetype resetsAfterFirstPage = f.resets.size();

    // Further pages: inserted after the rows, nothing reset.
    f.model.fetchMore({});
    EXPECT_TRUE(f.model.isLoadingMore());
    list->answer();
    f.model.fetchMore({});
    list->answer();
    EXPECT_EQ(shownRows(f.model), range(0, 120));
    // 120 rows at 50 a page: the second page fills rows 50 to 99, and the third brings the last
    // 20, rows 100 to 119. Being short, it also ends the paging.
    EXPECT_EQ(f.inserted, (QList<std::pair<int, int>>{{50, 99}, {100, 119}}));
    EXPECT_EQ(f.resets.size(), resetsAfterFirstPage);
    EXPECT_FALSE(f.model.hasMore());
    EXPECT_FALSE(f.model.isLoadingMore());

    // A reload keeps the rows on show until its first page lands, then replaces them.
    list->setRowCount(30, 1000);
    list->reload();
    EXPECT_EQ(f.model.rowCount(), 120);
    list->answer();
    EXPECT_EQ(shownRows(f.model), range(1000, 30));
    EXPECT_EQ(f.resets.size(), resetsAfterFirstPage + 1);
    EXPECT_TRUE(f.changed.isEmpty());
}

TEST(PagedListModelTest, FetchMoreAsksForOnePageAtATimeUntilTheLast)
{
    ModelFixture f;
    auto list = std::make_shared<FakePaged>(60);
    f.model.follow(list);
    EXPECT_FALSE(f.model.canFetchMore({})); // not before the first page
    list->reload();
    list->answer();
    ASSERT_TRUE(f.model.canFetchMore({}));
    // A row used as a parent has nothing to fetch, because the list is flat.
    EXPECT_FALSE(f.model.canFetchMore(f.model.index(0)));

    f.model.fetchMore({});
    EXPECT_FALSE(f.model.canFetchMore({}));
    f.model.fetchMore({}); // while the page loads: nothing more is asked
    // A request is {limit, offset}, so the second one starts at the 50 rows already held.
    EXPECT_EQ(list->requests, (QList<PageRequest>{{50, 0}, {50, 50}}));
    list->answer();
    EXPECT_EQ(f.model.rowCount(), 60);
    EXPECT_FALSE(f.model.canFetchMore({}));
    // The second page had 10 rows of a possible 50, so the model knows the end and the request
    // count stays at 2.
    f.model.fetchMore({});
    EXPECT_EQ(list->requests.size(), 2);
}

TEST(PagedListModelTest, RowsChangedInPlaceAreReportedAlone)
{
    ModelFixture f;
    const PagedState<int> first = PagedState<int>::firstPage(range(0, 50));
    // The second argument tells lists apart. With the same number the new rows are compared in
    // place; with another number the model resets unless the rows are equal.
    f.model.show(first, 1);
    const qsizetype resets = f.resets.size();

    const struct
    {
        const char *name;
        QList<int> rows;
        QList<std::pair<int, int>> changed;
    } cases[] = {
        {"one row",
         [] {
             auto r = range(0, 50);
             r[7] = -7;
             return r;
         }(),
         {{7, 7}}},
        {"two rows",
         [] {
             auto r = range(0, 50);
             // One range is expected for both edits, from the first changed row to the last: {3,
             // 9} also covers the unchanged rows 4 to 8.
             r[3] = -3;
             r[9] = -9;
             return r;
         }(),
         {{3, 9}}},
        {"the same rows", range(0, 50), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the starting rows back. This undoes the previous case's edits and may itself report
        // changes, so the record is cleared after it, not before.
        f.model.show(first, 1);
        f.changed.clear();
        f.model.show({c.rows, true, false}, 1);
        EXPECT_EQ(f.changed, c.changed);
        EXPECT_EQ(shownRows(f.model), c.rows);
    }
    EXPECT_EQ(f.resets.size(), resets);
    EXPECT_TRUE(f.inserted.isEmpty());

    // Another list resets, unless it holds the very rows on show.
    f.model.show(first, 2);
    EXPECT_EQ(f.resets.size(), resets);
    // Rows 5 to 54 under a new number: same length, other content, hence one reset.
    f.model.show(PagedState<int>::firstPage(range(5, 50)), 3);
    EXPECT_EQ(f.resets.size(), resets + 1);
}

TEST(PagedListModelTest, PagingChangesAreSignalledOnce)
{
    ModelFixture f;
    auto list = std::make_shared<FakePaged>(80);
    f.model.follow(list);
    list->reload();
    list->answer();
    // Drops the signals of the first load, so the counts below start at fetchMore().
    f.paging.clear();

    f.model.fetchMore({});
    EXPECT_EQ(f.paging.size(), 1);
    list->answer();
    // The second page has 30 of 50 rows, so its landing ends both the loading and the paging. The
    // two changes share one signal.
    EXPECT_EQ(f.paging.size(), 2);
    EXPECT_FALSE(f.model.hasMore());

    // Following another list, or none, starts over from its rows.
    auto other = std::make_shared<FakePaged>(3);
    other->autoAnswer = true;
    other->reload();
    // Automatic answers arrive as posted events. They are sent here so that the list already has
    // its rows when the model starts to follow it.
    QCoreApplication::sendPostedEvents();
    f.model.follow(other);
    EXPECT_EQ(shownRows(f.model), range(0, 3));
    list->setRowCount(10, 100);
    list->reload(); // the list no longer followed changes nothing
    list->answer();
    EXPECT_EQ(shownRows(f.model), range(0, 3));
    f.model.follow(nullptr);
    EXPECT_EQ(f.model.rowCount(), 0);
    EXPECT_FALSE(f.model.canFetchMore({}));
}
