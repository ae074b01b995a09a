/*
 * Judges the typed table form and words the small texts of the table screens, without reading or
 * writing the store. The form check goes through name, capacity, sort and name clash in that order
 * and returns at the first failure. Values after a failed check may therefore still be defaults,
 * and a caller has to look at error before using them.
 */
#include "application/dining_tables/dining_table_form.h"

#include "application/dining_tables/data/dining_table_repository.h"

namespace {

// A whole number as typed, blanks around allowed; none for anything else.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // "4 orang", "2.5" and numbers beyond 64 bits all clear ok and so give none.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

DiningTableFormCheck checkDiningTableForm(const DiningTableFormInput &input,
                                          const std::optional<QString> &editedId,
                                          const std::optional<QList<DiningTable>> &shown)
{
    DiningTableFormCheck check;
    check.name = cleanDiningTableText(input.name);
    if (check.name.isEmpty()) {
        check.error = QStringLiteral("Nama meja wajib diisi");
        return check;
    }
    const QString capacity = input.capacity.trimmed();
    // An empty field leaves capacity at none, meaning not stated; a typed 0 is an error.
    if (!capacity.isEmpty()) {
        const std::optional<qint64> value = wholeNumber(capacity);
        if (!value || *value < 1) {
            check.error = QStringLiteral("Kapasitas harus berupa angka minimal 1");
            return check;
        }
        check.capacity = value;
    }
    const QString sort = input.sort.trimmed();
    // An empty field keeps the default of 0, so here a typed 0 and no input mean the same.
    if (!sort.isEmpty()) {
        const std::optional<qint64> value = wholeNumber(sort);
        if (!value || *value < 0) {
            check.error = QStringLiteral("Urutan harus berupa angka minimal 0");
            return check;
        }
        check.sort = *value;
    }
    // Without a list the clash check is skipped and left to the repository, which looks the name
    // up itself before writing.
    if (shown) {
        const QString wanted = check.name.toLower();
        for (const DiningTable &table : *shown) {
            // The edited table is passed over, or keeping its name would count as a clash.
            if (editedId && table.id == *editedId)
                continue;
            // Both sides are in lower case, so "MEJA 1" clashes with "Meja 1".
            if (table.name.trimmed().toLower() == wanted) {
                check.error = diningTableNameTakenText(check.name);
                return check;
            }
        }
    }
    return check;
}

QString diningTableNameTakenText(const QString &name)
{
    return QStringLiteral("Nama meja \"") + name + QStringLiteral("\" sudah digunakan");
}

QString diningTableAreaLabel(const std::optional<QString> &area)
{
    // A missing area and one of blanks alone fall under the same label.
    const QString label = area.value_or(QString()).trimmed();
    return label.isEmpty() ? QStringLiteral("Tanpa Area") : label;
}

QString diningOrderAge(qint64 seconds)
{
    // A negative age, possible when two clocks differ, also ends here.
    if (seconds < 60)
        return QStringLiteral("Baru saja");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" menit");
    const qint64 hours = seconds / 3600;
    // Minutes left after the full hours: 3900 seconds are 65 minutes and 1 hour, which leaves 5
    // and gives "1 jam 5 menit". With 7200 seconds nothing is left and the text is just "2 jam".
    const qint64 rest = minutes - 60 * hours;
    QString text = QString::number(hours) + QStringLiteral(" jam");
    if (rest != 0)
        text += QLatin1Char(' ') + QString::number(rest) + QStringLiteral(" menit");
    return text;
}
