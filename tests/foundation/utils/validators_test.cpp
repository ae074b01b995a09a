/*
 * Checks the form validators, which return an error message for bad input and an empty optional
 * for input that passes. Missing input (nullopt) is treated as an error by all three.
 */
#include "foundation/utils/validators.h"

#include <gtest/gtest.h>

TEST(ValidatorsTest, Required)
{
    EXPECT_EQ(Validators::required(QStringLiteral("  "), QStringLiteral("Nama")),
              QStringLiteral("Nama wajib diisi"));
    EXPECT_EQ(Validators::required(std::nullopt, QStringLiteral("Nama")),
              QStringLiteral("Nama wajib diisi"));
    EXPECT_FALSE(Validators::required(QStringLiteral("x"), QStringLiteral("Nama")));
}

TEST(ValidatorsTest, Email)
{
    // A null out marks an address that must be accepted. Blanks around the address are tolerated,
    // blanks inside are not, and the domain needs a dot with something before it.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"", "Email wajib diisi"},
        {"  ", "Email wajib diisi"},
        {"a@b.co", nullptr},
        {"  kasir@toko.id  ", nullptr},
        {"a@bco", "Format email tidak valid"},
        {"a@.co", "Format email tidak valid"},
        {"a b@c.co", "Format email tidak valid"},
        {"a@b@c.co", "Format email tidak valid"},
        // A no-break or em space inside is a blank too.
        {"a\u00a0b@c.co", "Format email tidak valid"},
        {"a@c\u2003d.co", "Format email tidak valid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const auto result = Validators::email(QString::fromUtf8(c.in));
        if (c.out)
            EXPECT_EQ(result, QString::fromUtf8(c.out));
        else
            EXPECT_FALSE(result);
    }
    EXPECT_EQ(Validators::email(std::nullopt), QStringLiteral("Email wajib diisi"));
}

TEST(ValidatorsTest, PasswordCountsBlanks)
{
    // Six blanks pass because the password is not trimmed before counting; five letters fall one
    // short.
    EXPECT_FALSE(Validators::password(QStringLiteral("      ")));
    EXPECT_EQ(Validators::password(QStringLiteral("abcde")),
              QStringLiteral("Kata sandi minimal 6 karakter"));
    EXPECT_EQ(Validators::password(std::nullopt), QStringLiteral("Kata sandi minimal 6 karakter"));
}
