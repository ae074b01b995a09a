/*
 * Keeps order photos as a stored file plus a database row that holds its path, and reads the photo
 * limits from text settings with defaults. Adding writes the file first and the row second, while
 * removing flags the row first and deletes the file second. A stop between the two steps therefore
 * leaves a stray file rather than a live row without its photo. Storage and database share no
 * transaction, so this order is what keeps them consistent.
 */
#include "application/attachments/data/attachment_repository.h"

#include "foundation/utils/date_x.h"
#include "foundation/utils/id_gen.h"
#include "data/local/daos/order_attachment_dao.h"
#include "data/local/attachment_storage.h"
#include "application/settings/data/settings_repository.h"

namespace {

const QString maxCountKey = QStringLiteral("attachment_max_count");
const QString maxDimensionKey = QStringLiteral("attachment_max_dimension");

// Surrounding spaces are ignored, so " 8 " gives 8, while a missing value, "abc" or "7.5" gives
// the fallback. No range is checked: "0" or "-1" comes back as that number.
int wholeNumber(const std::optional<QString> &text, int fallback)
{
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

AttachmentRepository::AttachmentRepository(std::shared_ptr<OrderAttachmentDao> dao,
                                           std::shared_ptr<AttachmentStorage> storage,
                                           std::shared_ptr<SettingsRepository> settings)
    : m_dao(std::move(dao))
    , m_storage(std::move(storage))
    , m_settings(std::move(settings))
{}

AttachmentSettings AttachmentRepository::settings() const
{
    return {
        .maxCount = wholeNumber(m_settings->get(maxCountKey), AttachmentSettings::defaultMaxCount),
        .maxDimension =
            wholeNumber(m_settings->get(maxDimensionKey), AttachmentSettings::defaultMaxDimension),
    };
}

void AttachmentRepository::setMaxCount(int count)
{
    m_settings->set(maxCountKey, QString::number(count));
}

void AttachmentRepository::setMaxDimension(int pixels)
{
    m_settings->set(maxDimensionKey, QString::number(pixels));
}

AddAttachmentResult AttachmentRepository::addPhoto(const QString &orderId,
                                                   const QString &pickedPath,
                                                   const std::optional<QString> &jobStatusLogId)
{
    const AttachmentSettings limits = settings();
    // With a limit of 5, the fifth photo is accepted at a count of 4 and the next one is refused
    // at 5. The check comes before the save, so a refused photo leaves no file behind.
    if (!jobStatusLogId && m_dao->countForOrder(orderId) >= limits.maxCount)
        return AddAttachmentResult::limitReached;
    QString path;
    try {
        path = m_storage->save(pickedPath);
    } catch (...) {
        return AddAttachmentResult::failed;
    }
    try {
        m_dao->insertRow(OrderAttachmentsCompanion{
            .id = IdGen::v4(),
            .orders = orderId,
            .jobStatusLog = Value<QString>(jobStatusLogId),
            .path = path,
            .caption = Value<QString>(std::nullopt),
            .createdAt = DateX::nowUnix(),
        });
    } catch (...) {
        // The file was saved before the insert because the row needs its path; without the row
        // nothing would refer to it, so it is taken back.
        m_storage->remove(path);
        return AddAttachmentResult::failed;
    }
    return AddAttachmentResult::added;
}

void AttachmentRepository::remove(const QString &attachmentId)
{
    // Read before the delete, as the path is needed afterwards to find the file.
    const std::optional<OrderAttachment> row = m_dao->getById(attachmentId);
    if (!row)
        return;
    m_dao->softDelete(attachmentId);
    m_storage->remove(row->path);
}

QList<OrderAttachment> AttachmentRepository::forOrder(const QString &orderId) const
{
    return m_dao->forOrder(orderId);
}

QStringList AttachmentRepository::pathsForJobStatusLog(const QString &logId) const
{
    QStringList paths;
    for (const OrderAttachment &row : m_dao->forJobStatusLog(logId))
        paths << m_storage->absolutePathOf(row.path);
    return paths;
}

QString AttachmentRepository::absolutePathOf(const QString &relativePath) const
{
    return m_storage->absolutePathOf(relativePath);
}

qint64 AttachmentRepository::totalBytes() const
{
    return m_storage->totalBytes();
}

int AttachmentRepository::sweepOrphanFiles()
{
    return m_storage->sweepOrphans(m_dao->allKnownPaths());
}
