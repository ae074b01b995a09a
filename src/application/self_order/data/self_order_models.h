#pragma once

#include "foundation/utils/app_exception.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One line a customer ordered.
struct SelfOrderLine
{
    QString itemId{};
    QString name{};
    double qty = 0;
    qint64 price = 0;
    qint64 subtotal = 0;
    std::optional<QString> note{};

    bool operator==(const SelfOrderLine &) const = default;
};

// One self-order of the inbox: waiting ("Incoming"), approved ("Saved") or rejected ("Void").
struct SelfOrderInboxItem
{
    QString id{};
    QString number = QStringLiteral("-");
    QString status = QStringLiteral("Incoming");
    qint64 total = 0;
    QString tableName = QStringLiteral("Tanpa meja");
    QString customerName = QStringLiteral("Pelanggan");
    std::optional<QString> customerPhone{};
    std::optional<QString> customerEmail{};
    std::optional<QString> note{};
    std::optional<QString> rejectionReason{};
    std::optional<QDateTime> incomingAt{};
    QList<SelfOrderLine> lines{};

    [[nodiscard]] bool isIncoming() const { return status == QLatin1String("Incoming"); }
    bool operator==(const SelfOrderInboxItem &) const = default;
};

// One difference between an order and the catalogue of now, worded for the cashier.
struct SelfOrderConflict
{
    QString message{};

    bool operator==(const SelfOrderConflict &) const = default;
};

// The inbox could not be read: no connection, an error status or too slow an answer.
class SelfOrderInboxUnavailableException final : public AppException
{
public:
    SelfOrderInboxUnavailableException();
};
