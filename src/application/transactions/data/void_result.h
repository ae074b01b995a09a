#pragma once

// How a void ended. voided is false when the order is missing or no longer "Completed" or
// "Saved" (nothing written). allQueued is false when the committed void could not be handed to
// the sync queue; the local void stands.
struct VoidResult
{
    bool voided = false;
    bool allQueued = true;

    bool operator==(const VoidResult &) const = default;
};
