#pragma once

#include "foundation/utils/app_exception.h"

// An account that may not be deleted; the text says why.
class AccountInUseException final : public AppException
{
public:
    explicit AccountInUseException(const QString &message);
};
