#include "data/local/daos/order_attachment_dao.h"

#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

OrderAttachmentsCompanion photo(const char *id, const char *order, std::optional<qint64> createdAt,
                                const char *log = nullptr)
{
    OrderAttachmentsCompanion row = OrderAttachmentsCompanion::insert(
        {.id = id, .orders = order, .path = QStringLiteral("attachments/") + id + ".jpg"});
    row.createdAt = createdAt;
    if (log)
        row.jobStatusLog = QString::fromUtf8(log);
    return row;
}

class OrderAttachmentDaoTest : public ::testing::Test
{
protected:
    TestDatabase db;
    OrderAttachmentDao dao{db};
};

} // namespace

TEST_F(OrderAttachmentDaoTest, ListsOldestFirstWithNoTimeFirstAndTiesById)
{
    dao.insertRow(photo("c", "o1", 100));
    dao.insertRow(photo("b", "o1", 100));
    dao.insertRow(photo("z", "o1", std::nullopt));
    dao.insertRow(photo("a", "o1", 200, "log-1"));
    dao.insertRow(photo("other", "o2", 50, "log-1"));
    EXPECT_EQ(fieldOf(dao.forOrder(QStringLiteral("o1")), &OrderAttachment::id),
              (QStringList{"z", "b", "c", "a"}));
    EXPECT_EQ(fieldOf(dao.forJobStatusLog(QStringLiteral("log-1")), &OrderAttachment::id),
              (QStringList{"other", "a"}));
    EXPECT_EQ(dao.countForOrder(QStringLiteral("o1")), 4);
    EXPECT_EQ(dao.countForOrder(QStringLiteral("none")), 0);
}

TEST_F(OrderAttachmentDaoTest, RemovedRowsLeaveListsButStayKnown)
{
    dao.insertRow(photo("keep", "o1", 100));
    dao.insertRow(photo("drop", "o1", 100, "log-1"));
    EXPECT_EQ(dao.softDelete(QStringLiteral("drop")), 1);
    EXPECT_EQ(dao.softDelete(QStringLiteral("missing")), 0);

    EXPECT_EQ(fieldOf(dao.forOrder(QStringLiteral("o1")), &OrderAttachment::id),
              (QStringList{"keep"}));
    EXPECT_TRUE(dao.forJobStatusLog(QStringLiteral("log-1")).isEmpty());
    EXPECT_EQ(dao.countForOrder(QStringLiteral("o1")), 1);
    const std::optional<OrderAttachment> dropped = dao.getById(QStringLiteral("drop"));
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->isDeleted);
    EXPECT_EQ(dropped->path, QStringLiteral("attachments/drop.jpg"));
    EXPECT_EQ(dao.allKnownPaths(), (QSet<QString>{"attachments/keep.jpg", "attachments/drop.jpg"}));
    EXPECT_FALSE(dao.getById(QStringLiteral("missing")));
}

TEST_F(OrderAttachmentDaoTest, InsertRowOnAnExistingIdWritesOnlyTheGivenColumns)
{
    dao.insertRow(photo("a", "o1", 100));
    OrderAttachmentsCompanion again = OrderAttachmentsCompanion::insert(
        {.id = "a", .orders = "o1", .path = "attachments/cloud-a.png"});
    again.cloudFileId = QStringLiteral("file-1");
    dao.insertRow(again);

    const std::optional<OrderAttachment> row = dao.getById(QStringLiteral("a"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, QStringLiteral("attachments/cloud-a.png"));
    EXPECT_EQ(row->cloudFileId, QStringLiteral("file-1"));
    EXPECT_EQ(row->createdAt, 100);
    EXPECT_EQ(row->kind, QStringLiteral("photo"));
    EXPECT_EQ(dao.countForOrder(QStringLiteral("o1")), 1);
}
