#pragma once

#include "foundation/utils/app_exception.h"

// A production rule was broken; the text says which, for the user.
class ProductionRuleException final : public AppException
{
public:
    using AppException::AppException;
};
