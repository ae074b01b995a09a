/*
 * Keeps a constant table of the fields that identify a row in six collections, found by a linear
 * scan on the collection's name. Folded comparison goes character by character and touches ASCII
 * letters only.
 */
#include "data/local/cloud_unique_rules.h"

#include "data/local/cloud_collections.h"

#include <array>

namespace {

namespace C = Collection;

constexpr std::array<const char *, 1> kName = {"name"};
constexpr std::array<const char *, 1> kTableKey = {"unique_key"};
constexpr std::array<const char *, 2> kProductUnit = {"product", "unit"};
constexpr std::array<const char *, 2> kBranchItem = {"branch", "item"};
constexpr std::array<const char *, 1> kItem = {"item"};
constexpr std::array<const char *, 2> kRecipeMaterial = {"recipe", "material_item"};

// The field spans point into the arrays above, so those must have static storage; the pointers
// find() returns stay valid for the same reason.
const std::array<CloudUniqueRule, 6> kRules = {{
    {C::Units, kName, "name"},
    {C::DiningTables, kTableKey, nullptr, false},
    {C::ProductUnitConversions, kProductUnit},
    {C::BranchItemPrice, kBranchItem},
    {C::ProductionRecipes, kItem},
    {C::ProductionRecipeItems, kRecipeMaterial},
}};

// 'Q' (0x51) gains 32 and becomes 'q' (0x71); a letter such as 'É' comes back unchanged.
QChar foldedAscii(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

} // namespace

std::span<const CloudUniqueRule> CloudUniqueRules::all()
{
    return kRules;
}

const CloudUniqueRule *CloudUniqueRules::find(QAnyStringView collection)
{
    for (const CloudUniqueRule &rule : kRules) {
        // Case-sensitive, so "units" finds no rule.
        if (QAnyStringView::compare(rule.collection, collection) == 0)
            return &rule;
    }
    return nullptr;
}

bool CloudUniqueRules::sameFolded(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldedAscii(a[i]) != foldedAscii(b[i]))
            return false;
    }
    return true;
}
