/*
 * Hands the message on to AppException as the refusal's text.
 */
#include "application/finance/data/account_in_use_exception.h"

AccountInUseException::AccountInUseException(const QString &message)
    : AppException(message)
{}
