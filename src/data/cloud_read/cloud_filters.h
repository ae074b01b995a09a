#pragma once

#include "foundation/utils/json.h"

#include <QString>
#include <QStringList>

// Filter pieces that the cloud readers share.
namespace CloudFilters {

// Rows not marked deleted.
[[nodiscard]] inline Json live()
{
    return {{"is_deleted", {{"_neq", true}}}};
}

// Any of the fields contains the text, without regard to case.
[[nodiscard]] inline Json anyContains(const QStringList &fields, const QString &text)
{
    Json any = Json::array();
    for (const QString &field : fields)
        any.push_back({{field.toStdString(), {{"_icontains", text}}}});
    return {{"_or", any}};
}

// Live rows; with a non-empty text, live rows whose name or phone contains it.
[[nodiscard]] inline Json liveByNameOrPhone(const QString &text)
{
    if (text.isEmpty())
        return live();
    return {{"_and",
             Json::array(
                 {live(), anyContains({QStringLiteral("name"), QStringLiteral("phone")}, text)})}};
}

} // namespace CloudFilters
