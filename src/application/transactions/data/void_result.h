#pragma once

// How a void ended. voided is false when the order is missing or no longer "Completed" or
// "Saved" (nothing written). allQueued is false when the committed void could not be handed to
// the sync queue; the local void stands. awaitingServer is true when nothing was voided because
// a loyalty void of the order still waits for the server's answer.
struct VoidResult
{
    bool voided = false;
    bool allQueued = true;
    bool awaitingServer = false;

    bool operator==(const VoidResult &) const = default;
};
