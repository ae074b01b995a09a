#pragma once

#include <QString>

// One user-to-branch row of "branch_access".
struct BranchAssignment
{
    QString id;
    QString branch;

    bool operator==(const BranchAssignment &) const = default;
};
