#pragma once

#include "data/local/tables/order_tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AttachmentStorage;
class OrderAttachmentDao;
class SettingsRepository;

struct AttachmentSettings
{
    static constexpr int defaultMaxCount = 5;
    static constexpr int defaultMaxDimension = 1600;

    // Most photos per order; longest side of a picked photo in pixels.
    int maxCount = defaultMaxCount;
    int maxDimension = defaultMaxDimension;

    bool operator==(const AttachmentSettings &) const = default;
};

enum class AddAttachmentResult { added, limitReached, failed };

// Order photos: a file in the attachment folder plus an order_attachments row. Queues no sync
// record; the job cloud service uploads them in pro. Blocking; for worker threads.
class AttachmentRepository final
{
public:
    AttachmentRepository(std::shared_ptr<OrderAttachmentDao> dao,
                         std::shared_ptr<AttachmentStorage> storage,
                         std::shared_ptr<SettingsRepository> settings);

    [[nodiscard]] AttachmentSettings settings() const;
    void setMaxCount(int count);
    void setMaxDimension(int pixels);

    // Photos of a job log entry skip the per-order limit, but count toward it afterwards.
    [[nodiscard]] AddAttachmentResult addPhoto(const QString &orderId, const QString &pickedPath,
                                               const std::optional<QString> &jobStatusLogId = {});
    // Flags the row deleted, then deletes its file; an unknown id does nothing.
    void remove(const QString &attachmentId);
    [[nodiscard]] QList<OrderAttachment> forOrder(const QString &orderId) const;
    [[nodiscard]] QStringList pathsForJobStatusLog(const QString &logId) const;
    [[nodiscard]] QString absolutePathOf(const QString &relativePath) const;
    [[nodiscard]] qint64 totalBytes() const;
    int sweepOrphanFiles();

private:
    std::shared_ptr<OrderAttachmentDao> m_dao;
    std::shared_ptr<AttachmentStorage> m_storage;
    std::shared_ptr<SettingsRepository> m_settings;
};
