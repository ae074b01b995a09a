#pragma once

#include "core/utils/app_exception.h"

// The full re-sync refused to start: writes of this device have not reached the cloud yet, and
// replacing the local data would lose them. Its text tells the user to send them first.
class UnsentWritesException final : public AppException
{
public:
    explicit UnsentWritesException(int pending);

    [[nodiscard]] int pending() const { return m_pending; }

private:
    int m_pending;
};
