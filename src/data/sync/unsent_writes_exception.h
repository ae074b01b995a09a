#pragma once

#include "foundation/utils/app_exception.h"

// The full re-sync refused to start: writes of this device have not reached the cloud yet, some
// perhaps refused by the server, and replacing the local data would lose them. Its text tells
// the user to send them (or discard the refused ones) first.
class UnsentWritesException final : public AppException
{
public:
    // pending: every unsent entry, refused ones included; refused: the entries the server
    // refused (dead).
    explicit UnsentWritesException(int pending, int refused = 0);

    [[nodiscard]] int pending() const { return m_pending; }
    [[nodiscard]] int refused() const { return m_refused; }

private:
    int m_pending;
    int m_refused;
};
