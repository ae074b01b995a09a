#pragma once

#include <QFuture>
#include <QString>

class ProviderContainer;

// What a sign-out or a demo start would throw away on this device: writes not in the cloud yet
// (pending or given-up outbox entries) and the shop's own records (a lite shop's only copy).
struct UnsentWork
{
    int changes = 0;
    int records = 0;

    [[nodiscard]] bool isEmpty() const { return changes == 0 && records == 0; }
    bool operator==(const UnsentWork &) const = default;
};

// "3 perubahan yang belum terkirim ke cloud", "12 catatan toko", or both joined by "dan".
[[nodiscard]] QString unsentWorkText(const UnsentWork &work);

// Counts and sends what a sign-out or a demo start would throw away. Each call reads the
// container's services on the calling (GUI) thread; the work runs on a worker.
class UnsentWorkGuard final
{
public:
    explicit UnsentWorkGuard(ProviderContainer &container);

    // The outbox entries a sign-out would wipe.
    [[nodiscard]] QFuture<UnsentWork> beforeSignOut() const;
    // Those and, unless the device holds demo data, the shop records a demo replaces.
    [[nodiscard]] QFuture<UnsentWork> beforeDemoStart() const;
    // Whether the outbox can be pushed now: a pro session with its sync service, whose shop's
    // data has been moved to the cloud.
    [[nodiscard]] bool canSendNow() const;
    // Why the outbox cannot be pushed now, for the user; empty when it can.
    [[nodiscard]] QString whySendingWaits() const;
    // Pushes the outbox now; answers what is still not in the cloud afterwards.
    [[nodiscard]] QFuture<UnsentWork> sendNow() const;

private:
    ProviderContainer &m_container;
};
