#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>

#include <span>

// What names one row of a tenant besides its key, in the cloud as on a till: a unit's name (in
// any ASCII letter case), a dining table's name in its branch (the cloud keeps it as
// "unique_key"), one conversion per product and unit, one price per branch and item, one recipe
// per item, one component per recipe and material. The server refuses a second row
// (RECORD_NOT_UNIQUE); a till then pairs its own row with the one the cloud holds, and a mirrored
// row that meets a local row of another id holding the same never fails its collection.
struct CloudUniqueRule
{
    QLatin1StringView collection;
    // Cloud fields; where the till keeps them, its columns of the same names.
    std::span<const char *const> fields;
    // The field compared without ASCII letter case, or nullptr.
    const char *folded = nullptr;
    // Deleted rows are left out (a dining table's key is changed when it is removed instead).
    bool liveOnly = true;
};

namespace CloudUniqueRules {

// Every rule, one per collection.
[[nodiscard]] std::span<const CloudUniqueRule> all();
// The collection's rule; nullptr where only its key names a row.
[[nodiscard]] const CloudUniqueRule *find(QAnyStringView collection);
// Equal in ASCII letter case, as the rules compare a folded field.
[[nodiscard]] bool sameFolded(const QString &a, const QString &b);

} // namespace CloudUniqueRules
