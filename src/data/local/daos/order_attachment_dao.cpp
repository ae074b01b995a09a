/*
 * Stores the records of files attached to orders: their paths, their cloud ids and whether they
 * were removed. Removing one only marks its row, so the reads fall into two groups: lists and
 * counts that filter on is_deleted, and lookups that do not. The files themselves are not touched
 * here.
 */
#include "data/local/daos/order_attachment_dao.h"

#include "data/local/daos/dao_writes.h"
#include "data/local/database_connection.h"
#include "data/local/database_context.h"

OrderAttachmentDao::OrderAttachmentDao(DatabaseContext &db)
    : m_db(db)
{}

QList<OrderAttachment> OrderAttachmentDao::forOrder(const QString &orderId) const
{
    return OrderAttachmentsTable().select(
        m_db.connection(),
        QStringLiteral("orders = ? AND is_deleted = 0 ORDER BY created_at ASC, id ASC"), {orderId});
}

QList<OrderAttachment> OrderAttachmentDao::forJobStatusLog(const QString &logId) const
{
    return OrderAttachmentsTable().select(
        m_db.connection(),
        QStringLiteral("job_status_log = ? AND is_deleted = 0 ORDER BY created_at ASC"), {logId});
}

// Uses the same conditions as forOrder, so the number matches the length of that list.
qint64 OrderAttachmentDao::countForOrder(const QString &orderId) const
{
    return m_db.connection()
        .scalar(QStringLiteral("SELECT COUNT(id) FROM order_attachments "
                               "WHERE orders = ? AND is_deleted = 0"),
                {orderId})
        .toInt();
}

void OrderAttachmentDao::insertRow(const OrderAttachmentsCompanion &companion)
{
    // An upsert, so storing the same id a second time updates its row instead of failing on the
    // duplicate.
    OrderAttachmentsTable().upsert(m_db.connection(), companion);
}

std::optional<OrderAttachment> OrderAttachmentDao::getById(const QString &id) const
{
    return OrderAttachmentsTable().selectOne(m_db.connection(), QStringLiteral("id = ?"), {id});
}

int OrderAttachmentDao::softDelete(const QString &id)
{
    return DaoWrites::softDeleteById<OrderAttachmentsTable>(m_db.connection(), id);
}

QSet<QString> OrderAttachmentDao::allKnownPaths() const
{
    QSet<QString> paths;
    // Has no is_deleted filter on purpose: with one, a removed row's file would look unknown. A
    // path used by several rows appears once in the set.
    for (const ResultRow &row :
         m_db.connection().select(QStringLiteral("SELECT path FROM order_attachments")))
        paths.insert(row.at(0).toText());
    return paths;
}

QList<OrderAttachment> OrderAttachmentDao::allLive() const
{
    return OrderAttachmentsTable().select(
        m_db.connection(), QStringLiteral("is_deleted = 0 ORDER BY created_at ASC, id ASC"));
}

int OrderAttachmentDao::setCloudFileId(const QString &id, const QString &cloudFileId)
{
    // Only cloudFileId is set, so the update leaves the other columns alone. Removed rows are
    // updated too; 0 comes back for an unknown id.
    OrderAttachmentsCompanion change;
    change.cloudFileId = cloudFileId;
    return OrderAttachmentsTable().update(m_db.connection(), change, QStringLiteral("id = ?"),
                                          {id});
}
