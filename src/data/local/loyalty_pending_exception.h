#pragma once

#include "foundation/utils/app_exception.h"

#include <QString>

class DatabaseContext;

// A loyalty checkout whose outcome is not known yet; the user must recover it before data that
// depends on it may change.
class LoyaltyPendingException final : public AppException
{
public:
    explicit LoyaltyPendingException(const QString &requestId);

    [[nodiscard]] QString requestId() const { return m_requestId; }

private:
    QString m_requestId;
};

// Throws LoyaltyPendingException for the oldest loyalty checkout that is not settled: settled
// means "done", or "failed" without a local commit. Reads only.
void assertLoyaltySettled(DatabaseContext &db);

// Throws LoyaltyPendingException for the tenant's oldest loyalty checkout that was committed
// locally and has no server answer yet: a mirror must not overwrite what that answer settles.
void assertLoyaltyMirrorSafe(DatabaseContext &db, const QString &tenantId);
