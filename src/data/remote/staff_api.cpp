/*
 * Lists and invites staff by triggering two server flows whose ids are given at construction.
 * Listing unwraps the reply with staffListOf and turns each row into a member with memberOf.
 * Inviting maps the role to a server role id, posts the details and digs the new user's id out of
 * the reply. Replies are read leniently as to wrapping but strictly as to the final shape.
 */
#include "data/remote/staff_api.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"
#include "data/remote/directus_client.h"
#include "data/remote/json_text.h"

#include <QStringList>

namespace {

QString flowPath(const QString &flowId)
{
    return DirectusClient::path({QStringLiteral("flows"), QStringLiteral("trigger"), flowId});
}

[[noreturn]] void invalidList()
{
    throw AppException(QStringLiteral("Respons daftar staf tidak valid."));
}

// The flow may wrap its answer in "data" and may send the list as JSON text.
Json staffListOf(const Json &body)
{
    // An empty reply means no staff and is not an error.
    if (body.is_null())
        return Json();
    if (body.is_string() && body.get<QString>().trimmed().isEmpty())
        return Json();
    Json value = body;
    // Peels the wrappers one at a time: {"data":{"staff":"[]"}} becomes {"staff":"[]"}, then the
    // text "[]", then an empty array.
    if (value.is_object() && value.contains("data") && value.at("data").is_object())
        value = Json(value.at("data"));
    if (value.is_object())
        value = value.contains("staff") ? Json(value.at("staff")) : Json();
    // An empty "staff" text is not parsed; it stays a string and is refused by the check below.
    // The text "null" parses to null and counts as no staff.
    if (value.is_string() && !value.get<std::string>().empty()) {
        try {
            value = Json::parse(value.get<std::string>());
        } catch (const Json::parse_error &) {
            invalidList();
        }
    }
    // From here the result is either null or an array, which is what list() relies on.
    if (!value.is_null() && !value.is_array())
        invalidList();
    return value;
}

StaffMember memberOf(const Json &row)
{
    if (!row.is_object())
        throw AppException(QStringLiteral("Data staf tidak valid."));
    QStringList parts;
    // The order of the keys sets the order in the name. A missing or non-text part is skipped, so
    // one part alone still gives a name.
    for (const char *key : {"first_name", "last_name"}) {
        const auto found = row.find(key);
        if (found != row.end() && found->is_string())
            parts.append(found->get<QString>());
    }
    const std::optional<QString> email = jsonTextOf(row, "email");
    const QString shownEmail = email && !email->isEmpty() ? *email : QStringLiteral("-");

    StaffMember member;
    // A numeric id such as 7 becomes "7"; a missing one leaves an empty id and does not fail the
    // row.
    member.id = jsonTextOf(row, "id").value_or(QString());
    member.name = parts.join(QLatin1Char(' ')).trimmed();
    // Falls back to the email, or to "-" when there is none, so the name is never blank.
    if (member.name.isEmpty())
        member.name = shownEmail;
    member.email = shownEmail;
    member.role = jsonTextOf(row, "role");
    return member;
}

} // namespace

StaffApi::StaffApi(DirectusClient &client, QString listFlowId, QString inviteFlowId,
                   RoleIds roleIds)
    : m_client(client)
    , m_listFlowId(std::move(listFlowId))
    , m_inviteFlowId(std::move(inviteFlowId))
    , m_roleIds(std::move(roleIds))
{}

QList<StaffMember> StaffApi::list()
{
    const Json rows = staffListOf(m_client.get(flowPath(m_listFlowId)));
    QList<StaffMember> staff;
    if (rows.is_null())
        return staff;
    for (const Json &row : rows)
        staff.append(memberOf(row));
    return staff;
}

QString StaffApi::invite(const QString &email, const QString &name, const QString &password,
                         StaffRole role)
{
    QString roleId;
    switch (role) {
    case StaffRole::Owner:
        throw AppException(QStringLiteral("Owner tidak boleh diundang sebagai staf"));
    case StaffRole::Admin:
        roleId = m_roleIds.admin;
        break;
    case StaffRole::Kasir:
        roleId = m_roleIds.kasir;
        break;
    }
    const Json answer = m_client.post(
        flowPath(m_inviteFlowId),
        Json{{"name", name}, {"email", email}, {"password", password}, {"role", roleId}});
    // A reply that is not an object becomes an empty one, so it ends in the missing-id error
    // below.
    Json result = answer.is_object() ? answer : Json::object();
    if (result.contains("data") && result.at("data").is_object())
        result = Json(result.at("data"));
    const std::optional<QString> userId = jsonTextOf(result, "user_id");
    // Thrown after the request was answered, so this error does not prove that no user was
    // created.
    if (!userId || userId->isEmpty())
        throw AppException(QStringLiteral("Server tidak mengembalikan user_id"));
    return *userId;
}
