#pragma once

#include "core/widgets/bd_dialog.h"

#include <QDate>

#include <functional>

class QCalendarWidget;
class QLabel;

// Picks a range of days between two bounds: the first click on the calendar starts the range,
// the second ends it (put in order), and the confirm button applies it. Cancelling applies
// nothing.
class BdDateRangeDialog final : public BdDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BdDateRangeDialog)

public:
    struct Options
    {
        QDate firstDate;
        QDate lastDate;
        QDate initialStart;
        QDate initialEnd;
        QString helpText = QStringLiteral("Pilih rentang tanggal");
        QString confirmText = QStringLiteral("Terapkan");
    };
    using Handler = std::function<void(const QDate &start, const QDate &end)>;

    BdDateRangeDialog(QWidget *context, const Options &options);

    // Opens the dialog; onApply runs only when a range is confirmed.
    static BdDateRangeDialog *open(QWidget *context, const Options &options, Handler onApply);

    [[nodiscard]] QDate start() const { return m_start; }
    [[nodiscard]] QDate end() const { return m_end; }
    [[nodiscard]] QCalendarWidget *calendar() const { return m_calendar; }
    // Picks a day as a click on the calendar does.
    void pick(const QDate &day);

private:
    void refresh();

    QCalendarWidget *m_calendar = nullptr;
    QLabel *m_range = nullptr;
    QDate m_start;
    QDate m_end;
    bool m_picking = false; // the start is picked, the end not yet
};
