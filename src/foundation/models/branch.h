#pragma once

#include <QString>

#include <optional>

// One branch of the tenant as the server keeps it.
struct Branch
{
    QString id;
    QString name; // empty when the server has none
    std::optional<QString> address;

    bool operator==(const Branch &) const = default;
};
