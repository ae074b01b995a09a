#pragma once

#include "data/local/tables/order_tables.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class DatabaseContext;

// Files attached to an order or to one entry of its job log. Lists and counts skip removed rows;
// getById and allKnownPaths see every row, so a removed row's file is still known to the sweep.
class OrderAttachmentDao final
{
public:
    explicit OrderAttachmentDao(DatabaseContext &db);

    // Live rows of the order (job-log photos included), oldest first (no time first), then by id.
    [[nodiscard]] QList<OrderAttachment> forOrder(const QString &orderId) const;
    [[nodiscard]] QList<OrderAttachment> forJobStatusLog(const QString &logId) const;
    [[nodiscard]] qint64 countForOrder(const QString &orderId) const;
    // Insert, or update the given columns of the row with the same id.
    void insertRow(const OrderAttachmentsCompanion &companion);
    [[nodiscard]] std::optional<OrderAttachment> getById(const QString &id) const;
    int softDelete(const QString &id);
    [[nodiscard]] QSet<QString> allKnownPaths() const;
    // Every live row of every order, oldest first: what the cloud upload sends.
    [[nodiscard]] QList<OrderAttachment> allLive() const;
    int setCloudFileId(const QString &id, const QString &cloudFileId);

private:
    DatabaseContext &m_db;
};
