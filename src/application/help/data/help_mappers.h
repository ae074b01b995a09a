#pragma once

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json_fwd.h"
#include "data/local/tables/help_tables.h"

#include <QList>

// The help content of one source: the seed file or the cloud's published collections.
struct HelpContent
{
    QList<HelpCategory> categories;
    QList<HelpArticle> articles;
};

// Help content that does not have the agreed shape (a "sort" that is no number, an answer that
// is no object).
class HelpFormatException final : public AppException
{
public:
    explicit HelpFormatException(const std::string &diagnostic);
};

// The row of a category or article object, every column given. Throws HelpFormatException for a
// "sort" that is not a number.
[[nodiscard]] HelpCategory helpCategoryCompanion(const Json &object);
[[nodiscard]] HelpArticle helpArticleCompanion(const Json &object);

// The rows of the arrays under "categories"/"articles" of a seed, or of two cloud "data" arrays.
// Throws HelpFormatException when a list is not an array or an element not an object.
[[nodiscard]] HelpContent helpContentOf(const Json &categories, const Json &articles);
