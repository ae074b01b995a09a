#include "application/core/pagination/paged_list_model.h"

#include "support/fake_paged_notifier.h"
#include "support/wait.h"

#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

// A list scrolled past its first page keeps its place when a commit reloads it.
TEST(PagedListViewTest, AReloadAfterACommitKeepsTheScrolledPlace)
{
    auto list = std::make_shared<FakePaged>(120);
    list->autoAnswer = true;
    PagedListModel<int> model([](const int &row, int role) {
        return role == Qt::DisplayRole ? QVariant(QString::number(row)) : QVariant();
    });
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(200, 300);
    view.show();
    model.follow(list);
    list->reload();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 50; }));
    list->loadMore();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 100; }));
    list->loadMore();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 120; }));
    QScrollBar *bar = view.verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    const int place = bar->maximum() - 5;
    bar->setValue(place);

    // A sale elsewhere: a new newest row, and the list reads itself again.
    list->setRowCount(121, -1);
    list->reload();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 121; }));
    EXPECT_EQ(model.row(0), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
}
