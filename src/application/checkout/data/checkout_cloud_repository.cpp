/*
 * Rebuilds a stored order for display from cloud rows. orderDetail is the entry for a whole order:
 * it loads the order first, then its lines, then the customer name and payment label that the
 * order points to, and last the receipt texts. Lookups of one row go through first, while the
 * lines are listed directly from the reader. The field helpers turn loose JSON into optionals on
 * the way, so that a null column can stay apart from a zero.
 */
#include "application/checkout/data/checkout_cloud_repository.h"

#include "foundation/utils/json.h"
#include "data/local/cloud_collections.h"
#include "data/sync/sync_mappers.h"
#include "application/checkout/data/cloud_list_reader.h"

#include <cmath>

namespace {

// Has to name the columns orderFromCloud reads: one left out here arrives as a missing key and
// turns into none, zero or false without an error.
const char *const orderFields =
    "id,number,customer,subtotal,discount_type,discount_description,discount_percentage,"
    "discount_amount,additional_cost_type,additional_cost_description,additional_cost_percentage,"
    "additional_cost_amount,total,payment_method,payment_amount,order_type,tax_percentage,"
    "tax_amount,service_charge_percentage,service_charge_amount,payment_note,note,status,"
    "created_at,is_deleted,loyalty_account,loyalty_program,loyalty_program_version,"
    "loyalty_earned,loyalty_redeemed,loyalty_discount_amount,loyalty_state,loyalty_reason";

// Folds three cases into nullptr: a row that is not an object, a missing key and a JSON null. The
// pointer looks into the row itself, so it is valid only while the row lives unchanged.
const Json *field(const Json &row, const char *key)
{
    if (!row.is_object())
        return nullptr;
    const auto it = row.find(key);
    return it == row.end() || it->is_null() ? nullptr : &*it;
}

// The value's text form: a number becomes its digits.
std::optional<QString> textOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    // Tested before is_number, which is true for integers as well: 42 then becomes "42" from a
    // 64-bit value and not by way of a double.
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number())
        return QString::number(value->get<double>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value->dump());
}

// Catches null before the money conversion, so a column without a value stays none while a stored
// 0 stays 0.
std::optional<qint64> moneyOrNone(const Json *value)
{
    if (!value)
        return std::nullopt;
    return SyncMappers::moneyToInt(*value);
}

// Loyalty counts are whole numbers truncated toward zero; a count sent as numeric text is read
// the same way, unreadable text as none.
std::optional<qint64> countOrNone(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number())
        return static_cast<qint64>(std::trunc(value->get<double>()));
    if (value->is_string()) {
        bool ok = false;
        // The text " 12.9 " gives 12 and "abc" gives none. isfinite keeps infinity and NaN away
        // from the cast to an integer, which is undefined for them.
        const double number =
            QString::fromStdString(value->get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return static_cast<qint64>(std::trunc(number));
    }
    return std::nullopt;
}

// "name" of a related object, as text; empty when the relation is not an object with a name.
QString relatedName(const Json &row, const char *key)
{
    const Json *related = field(row, key);
    if (!related || !related->is_object())
        return {};
    return textOf(field(*related, "name")).value_or(QString());
}

// Builds an equality filter: eq("id", "7") is {"id": {"_eq": "7"}}.
Json eq(const char *key, const QString &value)
{
    return Json{{key, {{"_eq", value}}}};
}

} // namespace

CheckoutCloudRepository::CheckoutCloudRepository(CloudListReader &cloud)
    : m_cloud(cloud)
{}

std::optional<Json> CheckoutCloudRepository::first(const QString &collection, const QString &fields,
                                                   const Json &filter) const
{
    // Asks for one row at most. An answer that is not an array counts as not found, just like an
    // empty one, so callers cannot tell the two apart.
    const Json rows = m_cloud.list(collection, fields, filter, 1);
    if (!rows.is_array() || rows.empty())
        return std::nullopt;
    return rows.front();
}

// Needs no reader, only a row holding the columns of orderFields. Subtotal and total fall back to
// 0, while the other amounts, the percentages and the loyalty counts stay none when the cloud has
// null. The loyalty discount is read by the count rule, truncated, and not by the money
// conversion.
OrderRow CheckoutCloudRepository::orderFromCloud(const Json &row)
{
    OrderRow order;
    order.id = textOf(field(row, "id")).value_or(QString());
    order.number = textOf(field(row, "number")).value_or(QString());
    order.customer = textOf(field(row, "customer"));
    order.subtotal = moneyOrNone(field(row, "subtotal")).value_or(0);
    order.discountType = textOf(field(row, "discount_type"));
    order.discountDescription = textOf(field(row, "discount_description"));
    order.discountPercentage = moneyOrNone(field(row, "discount_percentage"));
    order.discountAmount = moneyOrNone(field(row, "discount_amount"));
    order.additionalCostType = textOf(field(row, "additional_cost_type"));
    order.additionalCostDescription = textOf(field(row, "additional_cost_description"));
    order.additionalCostPercentage = moneyOrNone(field(row, "additional_cost_percentage"));
    order.additionalCostAmount = moneyOrNone(field(row, "additional_cost_amount"));
    order.total = moneyOrNone(field(row, "total")).value_or(0);
    order.paymentMethod = textOf(field(row, "payment_method"));
    order.paymentAmount = moneyOrNone(field(row, "payment_amount"));
    order.paymentNote = textOf(field(row, "payment_note"));
    order.note = textOf(field(row, "note"));
    order.status = textOf(field(row, "status"));
    // Converted only when there is a value; without one createdAt keeps the default OrderRow gives
    // it.
    if (const Json *created = field(row, "created_at"))
        order.createdAt = SyncMappers::isoToUnix(textOf(created));
    // A missing or null flag means not deleted. The first test guards the second, which
    // dereferences the pointer.
    order.isDeleted = field(row, "is_deleted") && SyncMappers::boolOf(*field(row, "is_deleted"));
    order.loyaltyState = textOf(field(row, "loyalty_state"));
    order.loyaltyReason = textOf(field(row, "loyalty_reason"));
    order.loyaltyAccount = textOf(field(row, "loyalty_account"));
    order.loyaltyProgram = textOf(field(row, "loyalty_program"));
    order.loyaltyProgramVersion = countOrNone(field(row, "loyalty_program_version"));
    order.loyaltyEarned = countOrNone(field(row, "loyalty_earned"));
    order.loyaltyRedeemed = countOrNone(field(row, "loyalty_redeemed"));
    order.loyaltyDiscountAmount = countOrNone(field(row, "loyalty_discount_amount"));
    order.orderType = textOf(field(row, "order_type"));
    order.taxPercentage = moneyOrNone(field(row, "tax_percentage"));
    order.taxAmount = moneyOrNone(field(row, "tax_amount"));
    order.serviceChargePercentage = moneyOrNone(field(row, "service_charge_percentage"));
    order.serviceChargeAmount = moneyOrNone(field(row, "service_charge_amount"));
    return order;
}

std::optional<OrderRow> CheckoutCloudRepository::getOrder(const QString &orderId) const
{
    const std::optional<Json> row =
        first(QString(Collection::Orders), QString::fromLatin1(orderFields), eq("id", orderId));
    if (!row)
        return std::nullopt;
    return orderFromCloud(*row);
}

QList<ReceiptLine> CheckoutCloudRepository::receiptLines(const QString &orderId) const
{
    // Both conditions must hold, each as an object of its own inside one _and array: the line is
    // not deleted and belongs to this order.
    const Json filter{
        {"_and", Json::array({Json{{"is_deleted", {{"_neq", true}}}}, eq("orders", orderId)})}};
    // The dotted names come back as nested objects, {"product": {"name": ...}}, which is the shape
    // relatedName opens.
    const Json rows = m_cloud.list(QString(Collection::OrderItems),
                                   QStringLiteral("qty,price,subtotal,note,product.name,item.name"),
                                   filter, std::nullopt);
    QList<ReceiptLine> lines;
    if (!rows.is_array())
        return lines;
    for (const Json &row : rows) {
        const QString name = relatedName(row, "product");
        const QString item = relatedName(row, "item");
        // A missing quantity or amount reaches the conversion as a null Json, because a receipt
        // line has no none for them; only the note stays optional.
        lines.append(
            {name, receiptVariant(name, item), SyncMappers::moneyToInt(row.value("qty", Json())),
             SyncMappers::moneyToInt(row.value("price", Json())),
             SyncMappers::moneyToInt(row.value("subtotal", Json())), textOf(field(row, "note"))});
    }
    return lines;
}

std::optional<QString>
CheckoutCloudRepository::customerName(const std::optional<QString> &customerId) const
{
    // No id means no query: a sale without a customer costs no trip to the cloud.
    if (!customerId || customerId->isEmpty())
        return std::nullopt;
    const std::optional<Json> row =
        first(QString(Collection::Customers), QStringLiteral("name"), eq("id", *customerId));
    return row ? textOf(field(*row, "name")) : std::nullopt;
}

std::optional<QString>
CheckoutCloudRepository::paymentMethodLabel(const std::optional<QString> &methodName) const
{
    if (!methodName || methodName->isEmpty())
        return std::nullopt;
    const std::optional<Json> row = first(QString(Collection::SettingPaymentMethods),
                                          QStringLiteral("name,label"), eq("name", *methodName));
    const std::optional<QString> label = row ? textOf(field(*row, "label")) : std::nullopt;
    // A missing row, a null label and an empty label all fall back to the method's stored name, so
    // a method "cash" without a label is shown as "cash".
    return label && !label->isEmpty() ? *label : *methodName;
}

std::optional<QString> CheckoutCloudRepository::setting(const QString &key) const
{
    const std::optional<Json> row =
        first(QString(Collection::SettingGeneral), QStringLiteral("name,value"), eq("name", key));
    // A key that has no row and a row whose value is null both give none.
    return row ? textOf(field(*row, "value")) : std::nullopt;
}

OrderDetail CheckoutCloudRepository::orderDetail(const QString &orderId) const
{
    // The order is loaded first because its customer and payment method key two of the later
    // lookups. When it is not found, those two get none and return without a query, but the lines
    // and receipt texts are still read. Only detail.order therefore tells whether the order
    // exists.
    OrderDetail detail;
    detail.order = getOrder(orderId);
    detail.lines = receiptLines(orderId);
    detail.customerName =
        customerName(detail.order ? detail.order->customer : std::optional<QString>());
    detail.paymentMethodLabel =
        paymentMethodLabel(detail.order ? detail.order->paymentMethod : std::optional<QString>());
    detail.receiptHeader = setting(QStringLiteral("receipt_header"));
    detail.receiptFooter = setting(QStringLiteral("receipt_footer"));
    return detail;
}
