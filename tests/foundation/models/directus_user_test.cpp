/*
 * Covers a user record: the name shown for it, its conversion to and from JSON, and the input it
 * refuses. The display name is built from the names when there are any, then falls back to the
 * email and at last to a fixed word. The conversion is strict about most types but accepts a
 * numeric role, which is kept as text so that roles compare alike.
 */
#include "foundation/models/directus_user.h"

#include "foundation/utils/app_exception.h"
#include "foundation/utils/json.h"

#include <gtest/gtest.h>

namespace {

// Maps nullptr to an absent value, which keeps a missing name apart from one made of blanks.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

TEST(DirectusUserTest, DisplayNameFallsBackToEmailThenPengguna)
{
    const struct
    {
        const char *name;
        const char *first;
        const char *last;
        const char *email;
        const char *shown;
    } cases[] = {
        {"both names", "Sari", "Dewi", "s@toko.id", "Sari Dewi"},
        {"first name alone", "Sari", nullptr, "s@toko.id", "Sari"},
        {"blank first name", "   ", nullptr, "s@toko.id", "s@toko.id"},
        {"no names", nullptr, nullptr, "s@toko.id", "s@toko.id"},
        {"nothing", nullptr, nullptr, nullptr, "Pengguna"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled by position as id, email, first name, last name, subscription and role, so the
        // email moves ahead of the names compared with the table above.
        const DirectusUser user{QStringLiteral("u"), text(c.email), text(c.first),
                                text(c.last),        std::nullopt,  std::nullopt};
        EXPECT_EQ(user.displayName(), QString::fromUtf8(c.shown));
    }
}

TEST(DirectusUserTest, JsonRoundTripKeepsTheUserAndRoleComparesAsText)
{
    const DirectusUser user{QStringLiteral("u-1"),  QStringLiteral("s@toko.id"),
                            QStringLiteral("Sari"), std::nullopt,
                            QStringLiteral("t-1"),  QStringLiteral("r-1")};
    EXPECT_EQ(DirectusUser::fromJson(user.toJson()), user);
    // Fixes the exact output, including the key order and that a missing last name is written as
    // null instead of being left out.
    EXPECT_EQ(QString::fromStdString(user.toJson().dump()),
              QStringLiteral(R"({"id":"u-1","email":"s@toko.id","first_name":"Sari",)"
                             R"("last_name":null,"subscription":"t-1","role":"r-1"})"));

    const DirectusUser numeric = DirectusUser::fromJson(Json::parse(R"({"id":"u-1","role":3})"));
    // A role given as the number 3 is stored as text. The row also lacks an email, which must not
    // fail the conversion.
    EXPECT_EQ(numeric.role, QStringLiteral("3"));
    DirectusUser otherRole = user;
    otherRole.role = QStringLiteral("r-2");
    // The role takes part in equality, so two otherwise identical users differ.
    EXPECT_NE(otherRole, user);
}

TEST(DirectusUserTest, ValuesOfTheWrongTypeFailTheConversion)
{
    // The id is required and must be text: leaving it out fails, and so does the number 5, unlike
    // a numeric role. A number for the email, a boolean for the last name and an array in place of
    // the object are refused as well.
    for (const char *json : {R"({"email":"a@b.c"})", R"({"id":5})", R"({"id":"u","email":1})",
                             R"({"id":"u","last_name":true})", R"([])"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)DirectusUser::fromJson(Json::parse(json)), AppException);
    }
}

} // namespace
