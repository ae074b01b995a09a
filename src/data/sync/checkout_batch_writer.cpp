/*
 * Posts one sale's writes to the checkout endpoint as a single JSON request and records what comes
 * back. write and writeQueued share one path: references to paired rows are rewritten, the body is
 * built and posted under a deadline, the answer's shape is checked, and only then are the id pairs
 * and the order number stored in one transaction. They differ in the finishQueued flag, which
 * decides whether the queued writes of the mapped rows are marked done here or left to the caller.
 */
#include "data/sync/checkout_batch_writer.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/cloud_unique_rules.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"
#include "data/sync/sync_store.h"

namespace {

const QString kCompletePath = QStringLiteral("/brindo-checkout/complete");

// Present and not empty as text.
std::optional<QString> textOf(const Json &object, const char *key)
{
    std::optional<QString> text = jsonTextOf(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

CheckoutTimeoutException::CheckoutTimeoutException()
    : AppException(QStringLiteral("Checkout batch tidak dijawab tepat waktu."))
{}

CheckoutBatchWriter::CheckoutBatchWriter(DirectusClient &client, SyncStore &store,
                                         std::chrono::milliseconds timeLimit)
    : m_client(client)
    , m_store(store)
    , m_timeLimit(timeLimit)
{}

// The operations keep their order, and a missing branch goes out as JSON null, so each entry has
// the same five keys.
Json CheckoutBatchWriter::requestBody(const QString &checkoutId,
                                      const QList<SyncWriteOperation> &operations)
{
    Json list = Json::array();
    for (const SyncWriteOperation &operation : operations) {
        list.push_back({{"collection", operation.collection},
                        {"op", operation.op},
                        {"local_pk", operation.localPk},
                        {"branch", operation.branch ? Json(*operation.branch) : Json()},
                        {"payload", operation.payload}});
    }
    return {{"version", 1}, {"checkout_id", checkoutId}, {"operations", std::move(list)}};
}

std::optional<QString> CheckoutBatchWriter::write(const QString &checkoutId,
                                                  const QList<SyncWriteOperation> &operations)
{
    // The mapped set can be dropped here: with finishQueued true, storeMappings has already marked
    // those rows' queued writes done.
    return send(checkoutId, operations, true).orderNumber;
}

CheckoutBatchWriter::Answer
CheckoutBatchWriter::writeQueued(const QString &checkoutId,
                                 const QList<SyncWriteOperation> &operations)
{
    return send(checkoutId, operations, false);
}

CheckoutBatchWriter::Answer CheckoutBatchWriter::send(const QString &checkoutId,
                                                      const QList<SyncWriteOperation> &operations,
                                                      bool finishQueued)
{
    const Json answer = post(requestBody(checkoutId, withPairedReferences(operations)));
    // A body that is not JSON arrives as a discarded value, fails is_object and ends in the same
    // exception as an answer without data. Both shape checks come before storeMappings, so a bad
    // answer stores nothing.
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    if (!data.is_object())
        throw AppException(QStringLiteral("Respons checkout batch tidak valid."));
    // The number is optional, unlike the mappings: when it is absent or blank, nothing is owed and
    // orderNumber stays unset.
    const QString number = jsonTextOf(data, "order_number").value_or(QString()).trimmed();
    const Json mappings = data.value("mappings", Json());
    if (!mappings.is_array())
        throw AppException(QStringLiteral("Mapping checkout batch tidak tersedia."));
    Answer result;
    result.mapped = storeMappings(checkoutId, number, mappings, finishQueued);
    if (!number.isEmpty())
        result.orderNumber = number;
    return result;
}

// Works on its own copy, so the caller's operations keep their local references. Only fields that
// refer to a collection with a unique rule are touched. For example, a field holding 7 whose row
// is paired with cloud id X goes out as X; without a pair or merge, 7 stays for the server to
// resolve.
QList<SyncWriteOperation>
CheckoutBatchWriter::withPairedReferences(QList<SyncWriteOperation> operations) const
{
    for (SyncWriteOperation &operation : operations) {
        const CloudCollection *declared = CloudCollections::find(operation.collection);
        if (!declared || !operation.payload.is_object())
            continue;
        for (const CloudField &field : declared->fields) {
            if (!field.related || !CloudUniqueRules::find(QLatin1StringView(field.related)))
                continue;
            const std::optional<QString> local = textOf(operation.payload, field.name);
            if (!local)
                continue;
            const QString related = QString::fromLatin1(field.related);
            std::optional<QString> cloudId = m_store.cloudIdFor(related, *local);
            if (!cloudId)
                cloudId = m_store.mergedCloudIdFor(related, *local);
            if (cloudId)
                operation.payload[field.name] = *cloudId;
        }
    }
    return operations;
}

Json CheckoutBatchWriter::post(const Json &body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = kCompletePath;
    request.body = QByteArray::fromStdString(body.dump());
    // Taken once on the steady clock, so the transport and the catch below measure against the
    // same instant and a change of system time does not move it. An error that carries an HTTP
    // status is an answer, and is passed on even after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + m_timeLimit;
    request.deadline = deadline;
    HttpResponse response;
    try {
        response = m_client.send(request);
    } catch (const HttpException &error) {
        // The transport gives up at the deadline; that is this limit, not a lost network.
        if (!error.hasStatus() && std::chrono::steady_clock::now() >= deadline)
            throw CheckoutTimeoutException();
        throw;
    }
    return Json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
}

QSet<QPair<QString, QString>> CheckoutBatchWriter::storeMappings(const QString &checkoutId,
                                                                 const QString &number,
                                                                 const Json &mappings,
                                                                 bool finishQueued)
{
    QSet<QPair<QString, QString>> mapped;
    m_store.transaction([&] {
        // The sale counts as sent with these pairs; its number is owed until the sale holds it.
        if (!number.isEmpty())
            m_store.oweOrderNumber(checkoutId, number);
        // A mapping that lacks one of the three texts is skipped without failing the rest: of
        // three mappings, one with an empty cloud_id, two are stored and returned.
        for (const Json &mapping : mappings) {
            const std::optional<QString> collection = textOf(mapping, "collection");
            const std::optional<QString> localPk = textOf(mapping, "local_pk");
            const std::optional<QString> cloudId = textOf(mapping, "cloud_id");
            if (!collection || !localPk || !cloudId)
                continue;
            m_store.putMappings(*collection, {IdPair{*cloudId, *localPk}});
            if (finishQueued)
                m_store.markEntityWritesDone(*collection, *localPk);
            mapped.insert({*collection, *localPk});
        }
    });
    return mapped;
}
