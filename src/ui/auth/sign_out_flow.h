#pragma once

#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <functional>

class ProviderContainer;
class QWidget;
enum class DemoPackage;

// Sign-out and demo start wipe the device's business data and the whole outbox, so that the
// next user never pushes the previous tenant's writes. These flows make sure nothing is lost
// without the user saying so.

// Signs out. While changes wait in the outbox (pending or given up), it first offers to send
// them; a sign-out that would still lose some asks for a confirmation naming how many. For the
// account page's sign-out button.
void signOutSafely(QWidget *context, ProviderContainer &container);
// The same checks, then `proceed` in place of the sign-out itself (the caller signs out).
void checkUnsentBeforeSignOut(QWidget *context, ProviderContainer &container,
                              std::function<void()> proceed);

// The two halves of a sign-out the account page runs around its busy state.
struct SignOutSteps
{
    // Runs proceed once nothing unsent would be lost, or the user accepted the loss.
    std::function<void(QWidget *context, std::function<void()> proceed)> checkUnsent;
    // AuthController.logout; fails with the loyalty refusal before anything changed.
    std::function<QFuture<void>()> logout;
};
extern const Provider<SignOutSteps> signOutStepsProvider;
// What a refused or failed sign-out says: the refusal's own text, else that it failed.
[[nodiscard]] QString signOutFailureText(const std::exception_ptr &error);

// Starts the demo package. When that would replace unsent changes or, outside a demo, the
// shop's own records, it asks for a confirmation naming how many first.
void startDemoSafely(QWidget *context, ProviderContainer &container, DemoPackage package);

namespace SignOutFlow {
inline constexpr char sendNowName[] = "unsentSendNow";
inline constexpr char signOutAnywayName[] = "unsentSignOutAnyway";
inline constexpr char cancelName[] = "unsentCancel";
inline constexpr char messageName[] = "unsentMessage";
} // namespace SignOutFlow
