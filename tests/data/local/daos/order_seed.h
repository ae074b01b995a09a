/*
 * Inserts order and customer rows for tests from short descriptions. An order goes through the
 * table class and its companion type, a customer through a plain SQL insert, and both share one
 * helper that turns null pointers into absent values.
 */
#pragma once

#include "data/local/database_connection.h"
#include "data/local/tables/order_tables.h"

#include <QString>

#include <optional>

// A compact order row for the tests of the order readers; every field not given stays NULL.
struct OrderSeed
{
    // Callers use designated initialisers, which must follow the declaration order, so moving a
    // field here breaks their code. An order seeded without a status counts as completed.
    const char *id = "o";
    const char *status = "Completed";
    qint64 createdAt = 0;
    qint64 total = 0;
    qint64 subtotal = 0;
    const char *customer = nullptr;
    const char *paymentMethod = nullptr;
    const char *orderType = nullptr;
    const char *branch = nullptr;
    const char *diningTable = nullptr;
    const char *jobStatus = nullptr;
    std::optional<qint64> promisedAt{};
    std::optional<qint64> discountAmount{};
    bool isDeleted = false;
};

// A null pointer becomes std::nullopt, while an empty string stays a present, empty text.
inline std::optional<QString> seedText(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

inline void seedOrder(DatabaseConnection &db, const OrderSeed &seed)
{
    const QString id = QString::fromUtf8(seed.id);
    // The number is derived from the id: "b" gives "SO-b", which number searches in tests rely on.
    OrdersCompanion row = OrdersCompanion::insert({.id = id,
                                                   .number = QStringLiteral("SO-") + id,
                                                   .subtotal = seed.subtotal,
                                                   .total = seed.total});
    row.status = seedText(seed.status);
    row.createdAt = std::optional<qint64>(seed.createdAt);
    row.customer = seedText(seed.customer);
    row.paymentMethod = seedText(seed.paymentMethod);
    row.orderType = seedText(seed.orderType);
    row.branch = seedText(seed.branch);
    row.diningTable = seedText(seed.diningTable);
    row.jobStatus = seedText(seed.jobStatus);
    row.promisedAt = seed.promisedAt;
    row.discountAmount = seed.discountAmount;
    row.isDeleted = seed.isDeleted;
    OrdersTable().insert(db, row);
}

inline void seedCustomer(DatabaseConnection &db, const char *id, const char *name,
                         const char *phone = nullptr)
{
    db.execute(QStringLiteral("INSERT INTO customers (id, name, phone) VALUES (?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(name), seedText(phone)});
}
