#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json_fwd.h"

#include <QString>

// A programme or account record from the server (or its cached copy) without the expected
// shape: a number missing, not a number or beyond 64 bits, or an id that is not text.
class LoyaltyTypeError final : public AppException
{
public:
    explicit LoyaltyTypeError(const QString &detail);
};

namespace LoyaltyRecord {

// record[key] as an integer, a real truncated toward zero. Throws LoyaltyTypeError when the
// record is not an object, the key is missing or not a number, or the value is outside 64 bits.
[[nodiscard]] qint64 integer(const Json &record, const char *key);
// record[key] as text; throws LoyaltyTypeError when it is missing or not text.
[[nodiscard]] QString text(const Json &record, const char *key);
// record[key] as shown on screen: text as it is, a whole number as its digits (a real cut toward
// zero), missing or null as "", anything else as its JSON. Never throws.
[[nodiscard]] QString shownText(const Json &record, const char *key);
// The stored "enabled" flag: on for the boolean true or the number 1 only.
[[nodiscard]] bool enabledFlag(const Json &program);
// Whether the programme may be offered: it is enabled and its earn_every and redeem_value are
// readable and at least 1 (the rules divide by both). Never throws.
[[nodiscard]] bool isOn(const Json &program);

} // namespace LoyaltyRecord
