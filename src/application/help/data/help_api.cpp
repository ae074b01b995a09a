/*
 * Fetches the published help categories and articles from Directus with two requests, unwraps each
 * answer's "data" and has the mappers turn both lists into rows.
 */
#include "application/help/data/help_api.h"

#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"

namespace {

// A missing or null "data" reads as an empty list, so {"data": null} gives [].
Json dataOf(const Json &answer)
{
    if (!answer.is_object())
        throw HelpFormatException("help answer is not an object");
    const auto data = answer.find("data");
    return data == answer.end() || data->is_null() ? Json::array() : *data;
}

QueryParams publishedQuery(const char *fields)
{
    // In Directus a limit of -1 lifts the row limit, so one request brings the whole collection.
    return {
        DirectusClient::filterParam(Json{{"status", {{"_eq", "published"}}}}),
        {QStringLiteral("fields"), QString::fromLatin1(fields)},
        {QStringLiteral("sort"), QStringLiteral("sort")},
        {QStringLiteral("limit"), QStringLiteral("-1")},
    };
}

} // namespace

HelpApi::HelpApi(std::shared_ptr<DirectusClient> client)
    : m_client(std::move(client))
{}

HelpContent HelpApi::fetchAll()
{
    const Json categories =
        dataOf(m_client->get(QStringLiteral("/items/help_categories"),
                             publishedQuery("slug,title,icon,description,sort")));
    // Asking for category.slug nests the category as an object, a form _categorySlug unpacks.
    const Json articles = dataOf(
        m_client->get(QStringLiteral("/items/help_articles"),
                      publishedQuery("slug,title,summary,body,keywords,sort,category.slug")));
    return helpContentOf(categories, articles);
}
