#pragma once

#include "ui/core/widgets/bd_dialog.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;

// A range of whole days, both ends included.
struct BdDateRange
{
    QDate start;
    QDate end;

    bool operator==(const BdDateRange &) const = default;
};

struct BdDateRangeOptions
{
    QDate firstDate;
    QDate lastDate;
    std::optional<BdDateRange> initial;
    QString helpText = QStringLiteral("Pilih rentang tanggal");
    QString confirmText = QStringLiteral("Simpan");
    QString cancelText = QStringLiteral("Batal");
};

// Picks a range of days between two bounds: a calendar for the first day and one for the last;
// the last can never be chosen before the first. At most maxWidth x maxHeight.
class BdDateRangeDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDateRangeDialog)

public:
    static constexpr int maxWidth = 440;
    static constexpr int maxHeight = 640;

    BdDateRangeDialog(QWidget *context, const BdDateRangeOptions &options);

    [[nodiscard]] BdDateRange range() const;
    [[nodiscard]] QCalendarWidget *startCalendar() const { return m_start; }
    [[nodiscard]] QCalendarWidget *endCalendar() const { return m_end; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }

private:
    void startChanged();
    void showSummary();

    QCalendarWidget *m_start = nullptr;
    QCalendarWidget *m_end = nullptr;
    QLabel *m_summary = nullptr;
};

// Opens the picker over the context's window and returns at once; `done` runs once when it
// closes, with the chosen range or with none when it was cancelled or dismissed.
void bdPickDateRange(QWidget *context, const BdDateRangeOptions &options,
                     std::function<void(std::optional<BdDateRange>)> done);
