#pragma once

#include "data/local/tables/dining_job_tables.h"

#include <QList>
#include <QString>

#include <optional>

// What the table form holds, as typed.
struct DiningTableFormInput
{
    QString name;
    QString capacity;
    QString sort;
};

// The form's answer: the first message when a check fails, else the cleaned values.
struct DiningTableFormCheck
{
    std::optional<QString> error{};
    QString name{};
    std::optional<qint64> capacity{};
    qint64 sort = 0;
};

// The checks the form makes before the repository repeats them: a name, a capacity of at least 1
// or none, a sort of at least 0 (0 when empty), and a name no other shown table of the branch
// carries in any letter case. shown is none while the list has not been read.
[[nodiscard]] DiningTableFormCheck
checkDiningTableForm(const DiningTableFormInput &input, const std::optional<QString> &editedId,
                     const std::optional<QList<DiningTable>> &shown);
// The text naming a table whose name another table of the branch already has.
[[nodiscard]] QString diningTableNameTakenText(const QString &name);

// The label a table is grouped under on the board: its area trimmed, or "Tanpa Area".
[[nodiscard]] QString diningTableAreaLabel(const std::optional<QString> &area);
// How long an open order has been running, from its age in seconds: "Baru saja", "5 menit",
// "1 jam" or "1 jam 5 menit".
[[nodiscard]] QString diningOrderAge(qint64 seconds);
