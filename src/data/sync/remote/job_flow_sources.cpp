/*
 * Pulls job statuses, job logs and order photos by posting read requests to a flow of the cloud
 * server and taking one list out of each reply. The three sources differ in the list they take and
 * in whether they page; translating links, planning and writing stay with the base class. Photos
 * need two more steps: prepareRows downloads each file and puts its stored path in the row, and
 * upsertRow, which runs later inside the transaction, adds that path to the mirrored columns.
 */
#include "data/sync/remote/job_flow_sources.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/tables/order_tables.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"
#include "data/sync/remote/cloud_mapping.h"
#include "data/sync/remote/cloud_row.h"

#include <algorithm>
#include <utility>

using namespace CloudRow;

namespace {

namespace C = Collection;

const QString kUnreadable = QStringLiteral("Data pekerjaan cloud belum dapat dibaca.");

[[noreturn]] void failShape()
{
    throw AppException(QStringLiteral("Jawaban data pekerjaan cloud tidak dapat dibaca."));
}

// A row counts as changed when one of its times, as text, lies after since.
bool changedAfter(const Json &row, const QString &since)
{
    // field() gives null for a key the row lacks, so rows of different shapes can be asked for all
    // four. Text order matches time order only while both sides write times in the same form. An
    // equal time does not count, and a row with none of these times is dropped once since is
    // given.
    for (const char *key : {"date_updated", "date_created", "created_at", "at"}) {
        const Json &value = field(row, key);
        if (value.is_string() && value.get<QString>() > since)
            return true;
    }
    return false;
}

} // namespace

// The base gets an explicit empty field list, as this fetch sends none, and so the cost flag
// beside it is not consulted. listKey is kept as a bare pointer: pass a literal, or text that
// lives as long as the source.
JobFlowRemoteSource::JobFlowRemoteSource(DirectusClient &client, const CloudCollection &declaration,
                                         QString flowId, const char *listKey, bool firstPageOnly)
    : RemoteCollectionSource(client, declaration, true, QString())
    , m_flowId(std::move(flowId))
    , m_listKey(listKey)
    , m_firstPageOnly(firstPageOnly)
{}

CloudRows JobFlowRemoteSource::fetchRaw(const QString &, const std::optional<QString> &since)
{
    // The tenant is the signed-in user's, which the server takes from the token.
    if (m_flowId.isEmpty())
        throw AppException(kUnreadable);
    const QString path =
        DirectusClient::path({QStringLiteral("flows"), QStringLiteral("trigger"), m_flowId});
    CloudRows result;
    qint64 offset = 0;
    // With a total of 120 the offsets asked for are 0, 50 and 100; then 150 >= 120 ends the loop.
    // The step is fixed, whatever number of rows a page brings.
    for (;;) {
        const Json reply = client().post(
            path, {{"action", "read"}, {"input", {{"kind", "jobs-cloud"}, {"offset", offset}}}});
        if (!reply.is_object())
            failShape();
        const Json ok = reply.value("ok", Json());
        // An ok that is missing or not a boolean counts as a refusal too. The server's own message
        // is thrown when it sent one.
        if (!ok.is_boolean() || !ok.get<bool>()) {
            const QString message =
                jsonTextOf(reply.value("error", Json()), "message").value_or(QString());
            throw AppException(message.isEmpty() ? kUnreadable : message);
        }
        const Json data = reply.value("data", Json::object());
        if (!data.is_object())
            failShape();
        // A total that is missing or not a whole number counts as 0, which ends the loop after
        // this page.
        const qint64 total = integerOfText(data.value("total", Json())).value_or(0);
        const Json list = data.value(m_listKey, Json::array());
        if (!list.is_array())
            failShape();
        for (const Json &row : list) {
            if (!row.is_object())
                failShape();
            // since is applied after the fetch, so it shortens the result but not the paging.
            if (!since || changedAfter(row, *since))
                result.append(row);
        }
        if (m_firstPageOnly)
            break;
        offset += pageSize;
        if (offset >= total)
            break;
    }
    return result;
}

JobStatusesRemoteDataSource::JobStatusesRemoteDataSource(DirectusClient &client, QString flowId)
    : JobFlowRemoteSource(client, CloudCollections::get(C::JobStatuses), std::move(flowId),
                          "statuses", true)
{}

JobStatusLogsRemoteDataSource::JobStatusLogsRemoteDataSource(DirectusClient &client, QString flowId)
    : JobFlowRemoteSource(client, CloudCollections::get(C::JobStatusLogs), std::move(flowId),
                          "logs", false)
{}

OrderAttachmentsRemoteDataSource::OrderAttachmentsRemoteDataSource(DirectusClient &client,
                                                                   QString flowId,
                                                                   AttachmentStorage storage)
    : JobFlowRemoteSource(client, CloudCollections::get(C::OrderAttachments), std::move(flowId),
                          "attachments", false)
    , m_storage(std::move(storage))
{}
void OrderAttachmentsRemoteDataSource::prepareRows(CloudRows &rows) const
{
    // Every file is on disk before the batch's transaction opens: no network wait inside it.
    for (Json &row : rows) {
        // A throw in this loop ends the pull before any row of the batch is written, so one row
        // without a file, or with an empty one, holds back the whole batch.
        const QString file = textOrEmpty(row, "file");
        if (file.isEmpty())
            throw AppException(QStringLiteral("Metadata lampiran cloud tidak memiliki file."));
        // The id goes into the request path and to saveCloud, so it is checked ahead of both.
        if (!AttachmentStorage::isSafeFileId(file))
            throw AppException(QStringLiteral("Id file lampiran cloud tidak valid: ") + file);
        const QString mimeType =
            text(row, "mime_type").value_or(QStringLiteral("application/octet-stream"));
        HttpRequest request;
        request.path = DirectusClient::path({QStringLiteral("assets"), file});
        const HttpResponse response = client().send(request);
        if (response.body.isEmpty())
            throw AppException(QStringLiteral("File lampiran cloud kosong."));
        row["path"] = m_storage.saveCloud(file, response.body, mimeType);
    }
}

void OrderAttachmentsRemoteDataSource::upsertRow(DatabaseConnection &db, const QString &key,
                                                 const Json &row) const
{
    // The stored file, which prepareRows put in the row.
    ColumnValues columns = CloudMapping::mirrorColumns(declaration(), row);
    const int path = OrderAttachmentsTable::pathIndex;
    columns.append({path, QLatin1StringView("path"), textOrEmpty(row, "path")});
    // mirrorColumns gives its columns in column order; path was appended last, and the sort moves
    // it to its place among them.
    std::sort(columns.begin(), columns.end(),
              [](const ColumnValue &a, const ColumnValue &b) { return a.index < b.index; });
    CloudMapping::upsertMirrored(db, declaration(), key, columns);
}
