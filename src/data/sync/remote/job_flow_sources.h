#pragma once

#include "data/local/attachment_storage.h"
#include "data/sync/remote/remote_collection_source.h"

// Sources whose rows come through the jobs flow of the cloud server (job statuses, job logs and
// order photos) rather than the item collections. The flow answers 50 rows a page; "since" is
// compared on the device, as text.
class JobFlowRemoteSource : public RemoteCollectionSource
{
public:
    static constexpr int pageSize = 50;

    [[nodiscard]] CloudRows fetchRaw(const QString &tenantId,
                                     const std::optional<QString> &since) override;

protected:
    // listKey: the list of the reply's "data" this source takes; firstPageOnly for the list the
    // flow sends whole with every page.
    JobFlowRemoteSource(DirectusClient &client, const CloudCollection &declaration, QString flowId,
                        const char *listKey, bool firstPageOnly);

private:
    QString m_flowId;
    const char *m_listKey;
    bool m_firstPageOnly;
};

class JobStatusesRemoteDataSource final : public JobFlowRemoteSource
{
public:
    JobStatusesRemoteDataSource(DirectusClient &client, QString flowId);
};

class JobStatusLogsRemoteDataSource final : public JobFlowRemoteSource
{
public:
    JobStatusLogsRemoteDataSource(DirectusClient &client, QString flowId);
};

// Downloads each row's file into the attachment folder before the batch is written.
class OrderAttachmentsRemoteDataSource final : public JobFlowRemoteSource
{
public:
    OrderAttachmentsRemoteDataSource(DirectusClient &client, QString flowId,
                                     AttachmentStorage storage);
    void upsertRow(DatabaseConnection &db, const QString &key, const Json &row) const override;

protected:
    void prepareRows(CloudRows &rows) const override;

private:
    AttachmentStorage m_storage;
};
