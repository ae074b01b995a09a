#pragma once

#include <QString>

#include <optional>

// One line of the job list: an order whose job_status is set.
struct JobRow
{
    QString id{};
    QString number{};
    QString jobStatus{};
    qint64 total = 0;
    std::optional<QString> customerName{};
    std::optional<qint64> promisedAt{};

    bool operator==(const JobRow &other) const = default;
};

// An order that carries a job status, whatever its order status or deletion.
struct JobOrderState
{
    QString orderId{};
    QString jobStatus{};
    std::optional<qint64> promisedAt{};

    bool operator==(const JobOrderState &other) const = default;
};

struct CustomerContact
{
    std::optional<QString> name{};
    std::optional<QString> phone{};

    bool operator==(const CustomerContact &other) const = default;
};
