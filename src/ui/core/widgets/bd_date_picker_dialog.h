#pragma once

#include "ui/core/widgets/bd_dialog.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QCalendarWidget;

struct BdDatePickerOptions
{
    QDate firstDate;
    QDate lastDate;
    QDate initialDate; // kept within the bounds
    QString helpText = QStringLiteral("Pilih tanggal");
    QString confirmText = QStringLiteral("Pilih");
    QString cancelText = QStringLiteral("Batal");
};

// Picks one day between two bounds on a calendar.
class BdDatePickerDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDatePickerDialog)

public:
    BdDatePickerDialog(QWidget *context, const BdDatePickerOptions &options);

    [[nodiscard]] QDate date() const;
    [[nodiscard]] QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar = nullptr;
};

// Opens the picker over the context's window and returns at once; `done` runs once when it
// closes, with the chosen day or with none when it was cancelled or dismissed.
void bdPickDate(QWidget *context, const BdDatePickerOptions &options,
                std::function<void(std::optional<QDate>)> done);
