#pragma once

// The running work of the active branch, as the rail, the operations sidebar and the hub count
// it.
struct OperationsCounters
{
    int incomingSelfOrders = 0;
    int occupiedTables = 0;
    int activeJobs = 0;
    int pendingOrders = 0;

    // The badge of the operations destination.
    [[nodiscard]] int total() const
    {
        return incomingSelfOrders + occupiedTables + activeJobs + pendingOrders;
    }

    bool operator==(const OperationsCounters &) const = default;
};
