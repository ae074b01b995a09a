/*
 * Tests the checks behind the dining table form and the short texts of the board as plain
 * functions, without a database. The form check takes the typed text, the id under edit and the
 * tables shown, and gives back an error or the cleaned values.
 */
#include "application/dining_tables/dining_table_form.h"

#include <gtest/gtest.h>

namespace {

DiningTable table(const QString &id, const QString &name)
{
    DiningTable row;
    row.id = id;
    row.branch = QStringLiteral("b1");
    row.name = name;
    return row;
}

} // namespace

TEST(DiningTableFormTest, ChecksStopAtTheFirstMessage)
{
    // The trailing space in the second name proves that listed names are cleaned before they are
    // compared: a typed "meja  02" must still match "Meja 02 ".
    const QList<DiningTable> shown{table("t1", "Meja 01"), table("t2", "Meja 02 ")};
    const QString capacityText = QStringLiteral("Kapasitas harus berupa angka minimal 1");
    const QString sortText = QStringLiteral("Urutan harus berupa angka minimal 0");
    const struct
    {
        const char *name;
        // Typed text in the order name, capacity, sort.
        DiningTableFormInput input;
        // Id of the table under edit, empty for a new one. Its own row is skipped in the name
        // check, so t1 may keep "Meja 01" but not take the name of t2.
        std::optional<QString> edited;
        std::optional<QString> error;
    } cases[] = {
        {"blank name", {"   ", "", "0"}, {}, QStringLiteral("Nama meja wajib diisi")},
        {"zero capacity", {"Meja 9", "0", "0"}, {}, capacityText},
        {"letters in capacity", {"Meja 9", "empat", "0"}, {}, capacityText},
        {"negative sort", {"Meja 9", "", "-1"}, {}, sortText},
        {"letters in sort", {"Meja 9", "", "x"}, {}, sortText},
        {"name of another table in other case",
         {"meja  02", "", ""},
         QStringLiteral("t1"),
         QStringLiteral("Nama meja \"meja 02\" sudah digunakan")},
        {"own name kept", {"Meja 01", "4", "1"}, QStringLiteral("t1"), std::nullopt},
        {"new name", {"Meja 03", " 6 ", " "}, {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkDiningTableForm(c.input, c.edited, shown).error, c.error);
    }

    // A blank capacity stays unset, while a blank sort becomes 0.
    const DiningTableFormCheck clean =
        checkDiningTableForm({"  Meja   03 ", "", ""}, std::nullopt, shown);
    EXPECT_EQ(clean.name, QStringLiteral("Meja 03"));
    EXPECT_EQ(clean.capacity, std::nullopt);
    EXPECT_EQ(clean.sort, 0);
    EXPECT_EQ(checkDiningTableForm({"Meja 03", "6", "2"}, std::nullopt, shown).capacity, 6);
    // Before the list is read only the repository can tell a name is taken.
    EXPECT_FALSE(checkDiningTableForm({"Meja 01", "", ""}, std::nullopt, std::nullopt).error);
}

TEST(DiningTableFormTest, BoardLabelsAndAges)
{
    EXPECT_EQ(diningTableAreaLabel(std::nullopt), QStringLiteral("Tanpa Area"));
    EXPECT_EQ(diningTableAreaLabel(QStringLiteral("   ")), QStringLiteral("Tanpa Area"));
    EXPECT_EQ(diningTableAreaLabel(QStringLiteral(" Teras ")), QStringLiteral("Teras"));

    // Minutes and hours are rounded down: 3599 seconds give 59 minutes, and 3900 is 3600 plus 300,
    // so 1 hour 5 minutes. A minute part of zero is left out, as at 7200. A negative age, from an
    // order stamped ahead of the clock, reads like a fresh one.
    const struct
    {
        qint64 seconds;
        const char *text;
    } ages[] = {{0, "Baru saja"}, {59, "Baru saja"},       {60, "1 menit"}, {3599, "59 menit"},
                {3600, "1 jam"},  {3900, "1 jam 5 menit"}, {7200, "2 jam"}, {-30, "Baru saja"}};
    for (const auto &age : ages) {
        SCOPED_TRACE(age.seconds);
        EXPECT_EQ(diningOrderAge(age.seconds), QString::fromUtf8(age.text));
    }
}
