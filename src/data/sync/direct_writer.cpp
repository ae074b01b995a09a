#include "data/sync/direct_writer.h"

#include "foundation/utils/app_constants.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/http_error_code.h"
#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/local/cloud_unique_rules.h"
#include "data/local/daos/order_dao.h"
#include "data/local/database_context.h"
#include "data/remote/directus_client.h"
#include "data/remote/file_upload.h"
#include "data/remote/json_text.h"
#include "data/sync/stock_sync_keys.h"
#include "data/sync/sync_keys.h"
#include "data/sync/sync_store.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

namespace C = Collection;

bool isId(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool isSaleReference(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^Penjualan SO-[0-9]+$"));
    return pattern.match(text).hasMatch();
}

QString itemPath(const QString &collection, const QString &cloudId)
{
    return DirectusClient::path({QStringLiteral("items"), collection, cloudId});
}

// A write that reached the cloud without an id cannot be paired; it must not pass as done.
[[noreturn]] void failNoCloudId(const QString &collection)
{
    throw AppException(QStringLiteral("create ") + collection
                       + QStringLiteral(": id cloud kosong"));
}

// A 4xx answer that a retry would meet again; 401, 408 and 429 may pass.
bool isRefusal(const HttpException &error)
{
    const int status = error.hasStatus() ? error.status() : 0;
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

} // namespace

DirectWriter::DirectWriter(DirectusClient &client, SyncStore &store, DatabaseContext &mainDb,
                           QString tenantId, ForeignKeyTable foreignKeys, CheckoutSender checkout)
    : m_client(client)
    , m_store(store)
    , m_mainDb(mainDb)
    , m_tenantId(std::move(tenantId))
    , m_foreignKeys(std::move(foreignKeys))
    , m_checkout(std::move(checkout))
{}

bool DirectWriter::isBranchScoped(const QString &collection)
{
    static const std::array<QLatin1StringView, 12> scoped = {
        C::Accounts,   C::AccountStatements, C::DiningTables,        C::Orders,
        C::OrderItems, C::Purchase,          C::PurchaseItems,       C::StockCards,
        C::Stocks,     C::Productions,       C::ProductionMaterials, C::BranchItemPrice,
    };
    for (const QLatin1StringView name : scoped) {
        if (collection == name)
            return true;
    }
    return false;
}

Json DirectWriter::withBranch(const QString &collection, const Json &payload,
                              const std::optional<QString> &branch)
{
    if (!isBranchScoped(collection) || !branch || branch->isEmpty() || !payload.is_object()
        || payload.contains("branch"))
        return payload;
    Json copy = payload;
    copy["branch"] = *branch;
    return copy;
}

bool DirectWriter::writeOne(const QString &collection, const QString &localPk, const QString &op,
                            const Json &payload)
{
    const Json copy = payload.is_object() ? payload : Json::object();
    if (op == QLatin1String("create"))
        return create(collection, localPk, copy);
    if (op == QLatin1String("update") || op == QLatin1String("delete")) {
        const bool deleting = op == QLatin1String("delete");
        // A pair found on the way is stored there; one the id map holds for another local id
        // (a row named by its cloud id, or merged into another row) stays that id's.
        const std::optional<QString> cloudId = resolveCloudId(collection, localPk, true);
        if (!cloudId)
            return deleting; // a row that never reached the cloud has nothing to delete
        std::optional<Json> prepared = preparePayload(collection, copy);
        if (!prepared)
            return false;
        if (deleting)
            (*prepared)["is_deleted"] = true;
        m_client.patch(itemPath(collection, *cloudId), *prepared);
        return true;
    }
    throw AppException(QStringLiteral("Operasi write tak dikenal: ") + op);
}

bool DirectWriter::create(const QString &collection, const QString &localPk, const Json &payload)
{
    if (collection == C::Orders && isId(localPk)) {
        const std::optional<QString> branch = jsonTextOf(payload, "branch");
        if (branch && isId(*branch)) {
            Json order = payload;
            order.erase("branch");
            const std::optional<QString> number = m_checkout(localPk, order, *branch);
            // Another order of this device that holds the number steps aside.
            if (number && !number->isEmpty())
                OrderDao(m_mainDb).applyAuthoritativeOrderNumber(*number, localPk);
            return true;
        }
    }
    const std::optional<Json> prepared = preparePayload(collection, payload);
    if (!prepared)
        return false;
    const std::optional<QString> key = SyncKeys::cloudKeyOf(collection, localPk, *prepared);
    // A stock row made or found by its key keeps that key beside it before its pair is stored,
    // so that no key waits for a later mirror.
    const auto found = [&](const QString &cloudId, bool byKey) {
        if (byKey && key)
            keepSentKeys(collection, {{localPk, *key}});
        m_store.putMapping(collection, localPk, cloudId);
    };
    std::optional<QString> cloudId = pairedCloudId(collection, localPk);
    if (!cloudId) {
        cloudId = findCloudId(collection, localPk, false, key);
        if (cloudId)
            found(*cloudId, true);
    }
    if (!cloudId) {
        try {
            const Json answer = m_client.post(
                DirectusClient::path({QStringLiteral("items"), collection}), *prepared);
            const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
            const std::optional<QString> newId = jsonTextOf(data, "id");
            if (!newId || newId->isEmpty())
                failNoCloudId(collection);
            found(*newId, true);
            return true;
        } catch (const HttpException &error) {
            // The cloud keeps one row per key: the row of this key made a moment ago (a setting
            // another till saved at the same time, this row's own send) is this write's row.
            // It keeps one row per name or pair too (a unit's name, an item's recipe...): the
            // row another till made of it offline is this row as well.
            if (httpErrorCode(error) != QStringLiteral("RECORD_NOT_UNIQUE"))
                throw;
            cloudId = key ? lookUpByKey(collection, *key) : std::nullopt;
            const bool byKey = cloudId.has_value();
            if (!cloudId)
                cloudId = lookUpByRule(collection, *prepared);
            if (!cloudId)
                throw;
            found(*cloudId, byKey);
        }
    }
    // Sent before, or made by another till: update that row, which keeps the key it was made
    // with (the other till finds it by that key).
    Json changes = *prepared;
    changes.erase("local_id");
    m_client.patch(itemPath(collection, *cloudId), changes);
    return true;
}

std::optional<QString> DirectWriter::resolveCloudId(const QString &collection,
                                                    const QString &localPk, bool acceptCloudId,
                                                    const std::optional<QString> &lookupLocalId)
{
    if (std::optional<QString> paired = pairedCloudId(collection, localPk))
        return paired;
    // A row named by the cloud id the id map pairs with this device's id: storing that id as a
    // pair of its own would unpair the device's row.
    if (acceptCloudId && m_store.localIdFor(collection, localPk))
        return localPk;
    std::optional<QString> found = findCloudId(collection, localPk, acceptCloudId, lookupLocalId);
    if (found)
        m_store.putMapping(collection, localPk, *found);
    return found;
}

std::optional<QString> DirectWriter::pairedCloudId(const QString &collection,
                                                   const QString &localPk) const
{
    if (std::optional<QString> mapped = m_store.cloudIdFor(collection, localPk))
        return mapped;
    // A row the mirror merged into another till's row of the same name or pair: a write queued
    // under its id goes to that row.
    return m_store.mergedCloudIdFor(collection, localPk);
}

std::optional<QString> DirectWriter::findCloudId(const QString &collection, const QString &localPk,
                                                 bool acceptCloudId,
                                                 const std::optional<QString> &lookupLocalId)
{
    // A stock row's local key is a till's count: only the id map or its own key names it.
    if (!lookupLocalId && !SyncKeys::localKeyIsCloudKey(collection))
        return std::nullopt;
    std::optional<QString> found = lookUpByKey(collection, lookupLocalId.value_or(localPk));
    if (!found && acceptCloudId)
        found = lookUpById(collection, localPk);
    return found;
}

std::optional<QString> DirectWriter::lookUpByKey(const QString &collection, const QString &key)
{
    // A stock row an earlier version paired is known by that pair's cloud id.
    if (const std::optional<QString> named = SyncKeys::cloudIdOfPairedKey(collection, key))
        return lookUpById(collection, *named);
    return lookUpByLocalId(collection, key);
}

void DirectWriter::keepSentKeys(const QString &collection,
                                const QList<std::pair<QString, QString>> &sent)
{
    if (collection != C::Stocks)
        return;
    QList<std::pair<qint64, QString>> keys;
    for (const auto &[localPk, key] : sent) {
        if (const std::optional<qint64> stockId = StockSyncKeys::stockIdOf(localPk))
            keys.append({*stockId, key});
    }
    StockSyncKeys(m_mainDb.connection()).keepSent(keys);
}

std::optional<QString> DirectWriter::lookUpByLocalId(const QString &collection,
                                                     const QString &localId)
{
    const Json filter = {
        {"_and", {{{"subscription", {{"_eq", m_tenantId}}}}, {{"local_id", {{"_eq", localId}}}}}}};
    const Json answer = m_client.get(DirectusClient::path({QStringLiteral("items"), collection}),
                                     {DirectusClient::filterParam(filter),
                                      {QStringLiteral("fields"), QStringLiteral("id")},
                                      {QStringLiteral("limit"), QStringLiteral("1")}});
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    if (!data.is_array() || data.empty())
        return std::nullopt;
    return jsonTextOf(data.front(), "id");
}

std::optional<QString> DirectWriter::lookUpByRule(const QString &collection, const Json &payload)
{
    const CloudUniqueRule *rule = CloudUniqueRules::find(collection);
    if (!rule)
        return std::nullopt;
    Json conditions = Json::array({{{"subscription", {{"_eq", m_tenantId}}}}});
    std::optional<QString> name;
    for (const char *field : rule->fields) {
        const std::optional<QString> value = jsonTextOf(payload, field);
        if (!value)
            return std::nullopt; // a rule of an empty field holds no row
        // A name is compared here, in ASCII letter case as the rule folds it: the server's
        // case-blind filters fold other letters too.
        if (rule->folded && qstrcmp(field, rule->folded) == 0)
            name = value;
        else
            conditions.push_back({{field, {{"_eq", *value}}}});
    }
    if (rule->liveOnly) {
        conditions.push_back({{"_or", Json::array({{{"is_deleted", {{"_null", true}}}},
                                                   {{"is_deleted", {{"_eq", false}}}}})}});
    }
    QString fields = QStringLiteral("id");
    if (name)
        fields += QLatin1Char(',') + QLatin1StringView(rule->folded);
    const Json answer = m_client.get(DirectusClient::path({QStringLiteral("items"), collection}),
                                     {DirectusClient::filterParam({{"_and", conditions}}),
                                      {QStringLiteral("fields"), fields},
                                      {QStringLiteral("limit"), QStringLiteral("-1")}});
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    if (!data.is_array())
        return std::nullopt;
    for (const Json &row : data) {
        if (name
            && !CloudUniqueRules::sameFolded(jsonTextOf(row, rule->folded).value_or(QString()),
                                             *name))
            continue;
        if (std::optional<QString> id = jsonTextOf(row, "id"); id && !id->isEmpty())
            return id;
    }
    return std::nullopt;
}

std::optional<QString> DirectWriter::lookUpById(const QString &collection, const QString &id)
{
    Json answer;
    try {
        answer = m_client.get(itemPath(collection, id),
                              {{QStringLiteral("fields"), QStringLiteral("id,subscription")}});
    } catch (const HttpException &error) {
        // The server hides rows outside the caller's tenant behind 403, as it does missing ones.
        if (error.status() == 404 || error.status() == 403)
            return std::nullopt;
        throw;
    }
    const Json data = answer.is_object() ? answer.value("data", Json()) : Json();
    if (!data.is_object())
        return std::nullopt;
    const std::optional<QString> tenant = jsonTextOf(data, "subscription");
    if (tenant && *tenant != m_tenantId)
        return std::nullopt; // another tenant's row is never ours to write
    return jsonTextOf(data, "id");
}

std::optional<Json> DirectWriter::preparePayload(const QString &collection, const Json &payload)
{
    Json prepared = payload.is_object() ? payload : Json::object();
    reconcileSaleReference(collection, prepared);
    if (!translateForeignKeys(collection, prepared))
        return std::nullopt;
    const auto image = prepared.find("_image_b64");
    if (image != prepared.end()) {
        const Json encoded = *image;
        prepared.erase(image);
        if (encoded.is_string() && !encoded.get<QString>().isEmpty()) {
            if (const std::optional<QString> fileId = uploadFileBase64(encoded.get<QString>()))
                prepared["image"] = *fileId;
        }
    }
    return prepared;
}

void DirectWriter::reconcileSaleReference(const QString &collection, Json &payload)
{
    const char *referenceKey = nullptr;
    const char *textKey = nullptr;
    if (collection == C::Stocks || collection == C::Productions) {
        referenceKey = "orders";
        textKey = "note";
    } else if (collection == C::AccountStatements
               && jsonTextOf(payload, "entity") == QStringLiteral("Orders")) {
        referenceKey = "entity_id";
        textKey = "description";
    } else {
        return;
    }
    const std::optional<QString> reference = jsonTextOf(payload, referenceKey);
    const std::optional<QString> text = jsonTextOf(payload, textKey);
    if (!reference || !text || !isSaleReference(*text))
        return;
    const OrderDao orders(m_mainDb);
    std::optional<OrderRow> order = orders.getOrder(*reference);
    if (!order)
        order = orders.getOrder(m_store.localIdFor(C::Orders, *reference).value_or(*reference));
    if (order && !order->number.isEmpty())
        payload[textKey] = QString(NotePrefix::Sale) + order->number;
}

bool DirectWriter::translateForeignKeys(const QString &collection, Json &payload)
{
    for (const ForeignKeyRef &key : m_foreignKeys.value(collection)) {
        const std::string field = key.field.toStdString();
        const auto found = payload.find(field);
        if (found == payload.end() || found->is_null())
            continue;
        // An empty text names no row the cloud could hold: the write waits as for a missing
        // parent rather than sending a reference the server would read as no reference.
        const std::optional<QString> value = jsonTextOf(payload, field.c_str());
        if (!value || value->isEmpty())
            return false;
        const std::optional<QString> cloudId = resolveCloudId(key.collection, *value, true);
        if (!cloudId)
            return false; // the parent is not in the cloud yet; the write waits for it
        payload[field] = *cloudId;
    }
    if (collection == C::AccountStatements && jsonTextOf(payload, "entity") == QString(C::Orders)) {
        // A sale's statement names its order; the cloud knows the order by its cloud id, as the
        // checkout endpoint writes it.
        const std::optional<QString> order = jsonTextOf(payload, "entity_id");
        if (order && !order->isEmpty()) {
            const std::optional<QString> cloudId = resolveCloudId(C::Orders, *order, true);
            if (!cloudId)
                return false; // the order is not in the cloud yet; the statement waits for it
            payload["entity_id"] = *cloudId;
        }
    }
    if (collection == C::Orders && payload.contains("status")) {
        // The cloud keeps claim keys unique, so two devices cannot hold one table.
        const Json table = payload.value("dining_table", Json());
        const bool claims = jsonTextOf(payload, "status") == QString(DocStatus::Saved)
                            && table.is_string() && !table.get<QString>().isEmpty();
        payload["dining_table_claim_key"] = claims ? table : Json();
    }
    return true;
}

std::optional<QString> DirectWriter::uploadFileBase64(const QString &base64)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || base64.isEmpty())
        return std::nullopt; // no picture to be had from this text, now or later
    try {
        return uploadFile(m_client, *decoded, QStringLiteral("product.jpg"), "image/jpeg");
    } catch (const HttpException &error) {
        // Only a refusal of this picture lets the row go without it. Anything passing (no
        // network, a server fault) fails the write, so the outbox keeps the picture and retries.
        if (isRefusal(error))
            return std::nullopt;
        throw;
    }
}
