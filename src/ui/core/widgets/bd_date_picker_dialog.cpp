/*
 * Shows a single-day calendar in a dialog and reports the outcome through a callback. The
 * constructor sets the bounds before the initial day, then adds the cancel and confirm buttons,
 * which close the dialog as rejected or accepted. The free function opens it without blocking and
 * turns that result into a day or an empty optional.
 */
#include "ui/core/widgets/bd_date_picker_dialog.h"

#include "ui/core/widgets/bd_button.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

BdDatePickerDialog::BdDatePickerDialog(QWidget *context, const BdDatePickerOptions &options)
    : BdDialog(context, options.helpText)
{
    setPreferredWidth(360);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // An invalid bound leaves that side at the calendar's own limit.
    if (options.firstDate.isValid())
        m_calendar->setMinimumDate(options.firstDate);
    if (options.lastDate.isValid())
        m_calendar->setMaximumDate(options.lastDate);
    // The calendar keeps the initial day within its bounds.
    m_calendar->setSelectedDate(options.initialDate.isValid() ? options.initialDate
                                                              : QDate::currentDate());
    body()->addWidget(m_calendar);
    BdButton *cancel = addAction(options.cancelText, BdButtonVariant::Text);
    BdButton *confirm = addAction(options.confirmText, BdButtonVariant::Primary);
    cancel->setOnPressed([this] { reject(); });
    confirm->setOnPressed([this] { accept(); });
}

QDate BdDatePickerDialog::date() const
{
    return m_calendar->selectedDate();
}

void bdPickDate(QWidget *context, const BdDatePickerOptions &options,
                std::function<void(std::optional<QDate>)> done)
{
    Q_ASSERT(context);
    auto *dialog = new BdDatePickerDialog(context, options);
    // The dialog is sender and context at once, so the connection ends with it and the captured
    // pointer is used only while it lives.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         if (!done)
                             return;
                         if (result == QDialog::Accepted)
                             done(dialog->date());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
}
