/*
 * Checks that an edited amount is regrouped from its digits alone, with the caret behind the last
 * character.
 */
#include "foundation/utils/currency_input_formatter.h"

#include <gtest/gtest.h>

TEST(CurrencyInputFormatterTest, KeepsDigitsGroupsAndPutsCaretAtEnd)
{
    const struct
    {
        const char *name;
        const char *in;
        const char *out;
    } cases[] = {
        {"plain digits", "25000", "25.000"},
        {"typed into grouped", "25.0001", "250.001"},
        {"letters dropped", "1a2b3", "123"},
        {"no digit empties", "abc", ""},
        {"fifteen digits kept", "12345678901234567", "123.456.789.012.345"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Old separators are dropped before grouping: "25.0001" becomes the digits 250001 and then
        // "250.001". Beyond fifteen digits the tail is cut, not the head.
        const CurrencyEditResult result =
            CurrencyInputFormatter::formatEdit(QString::fromUtf8(c.in));
        EXPECT_EQ(result.text, QString::fromUtf8(c.out));
        EXPECT_EQ(result.caret, result.text.size());
    }
    EXPECT_EQ(CurrencyInputFormatter::valueOf(QStringLiteral("123.456")), 123456);
}
