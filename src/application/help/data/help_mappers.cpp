/*
 * Turns help JSON, from the seed or the cloud, into category and article rows. helpContentOf
 * checks the shape of each list and element, then passes the objects to the two companion
 * functions, which read columns through the small field helpers. Text fields are lenient and
 * accept other JSON types, while "sort" and the list structure raise HelpFormatException.
 */
#include "application/help/data/help_mappers.h"

#include "foundation/utils/json.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

const Json *field(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A null reads as a missing value: the cloud sends null for an empty field.
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the object itself, so the result is valid only while that object lives
    // unchanged.
    return &*it;
}

// The usual text form: a text as it is, 5 as "5", true as "true".
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString text(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    return value ? textOf(*value) : QString();
}

// Missing, null and "" all become nullopt, so an optional column never holds an empty text from
// here.
std::optional<QString> _stringOrNull(const Json &object, const char *key)
{
    const QString value = text(object, key);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Accepts the category as a nested object or as a bare value: {"slug": "sales"} and "sales" both
// give "sales". A missing category gives an empty slug.
QString _categorySlug(const Json &object)
{
    const Json *value = field(object, "category");
    if (!value)
        return {};
    if (value->is_object())
        return text(*value, "slug");
    return textOf(*value);
}

std::optional<QString> _keywords(const Json &object)
{
    const Json *value = field(object, "keywords");
    if (!value)
        return std::nullopt;
    if (value->is_array()) {
        QStringList words;
        for (const Json &word : *value)
            words << (word.is_null() ? QString() : textOf(word));
        // A null word keeps its place as an empty text: ["a", null, "b"] gives "a,,b". An empty
        // array gives an empty text, not nullopt.
        return words.join(QLatin1Char(','));
    }
    return _stringOrNull(object, "keywords");
}

// A missing or null sort counts as 0. Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives
// -2, while the text "3" throws.
qint64 sortOf(const Json &object)
{
    const Json *value = field(object, "sort");
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double whole = std::trunc(value->get<double>());
        if (!std::isfinite(whole) || std::fabs(whole) > double(std::numeric_limits<qint64>::max()))
            throw HelpFormatException("help sort out of range");
        return qint64(whole);
    }
    throw HelpFormatException("help sort is not a number");
}

} // namespace

HelpFormatException::HelpFormatException(const std::string &diagnostic)
    : AppException(QStringLiteral("Konten bantuan tidak dapat dibaca."), diagnostic)
{}

HelpCategory helpCategoryCompanion(const Json &object)
{
    HelpCategory row;
    row.slug = text(object, "slug");
    row.title = text(object, "title");
    row.icon = _stringOrNull(object, "icon");
    row.description = _stringOrNull(object, "description");
    row.sort = sortOf(object);
    return row;
}

HelpArticle helpArticleCompanion(const Json &object)
{
    HelpArticle row;
    row.slug = text(object, "slug");
    row.category = _categorySlug(object);
    row.title = text(object, "title");
    row.summary = _stringOrNull(object, "summary");
    row.body = _stringOrNull(object, "body");
    row.keywords = _keywords(object);
    row.sort = sortOf(object);
    return row;
}

HelpContent helpContentOf(const Json &categories, const Json &articles)
{
    HelpContent content;
    // A null list adds no rows, which lets a seed omit one of its keys. An exception on one
    // element discards the whole result, since content is still local to this call.
    const auto each = [](const Json &list, auto map, auto &out) {
        if (list.is_null())
            return;
        if (!list.is_array())
            throw HelpFormatException("help list is not an array");
        for (const Json &element : list) {
            if (!element.is_object())
                throw HelpFormatException("help item is not an object");
            out << map(element);
        }
    };
    each(categories, helpCategoryCompanion, content.categories);
    each(articles, helpArticleCompanion, content.articles);
    return content;
}
