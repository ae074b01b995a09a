/*
 * Lets the user choose a first and a last day on two calendars, with a summary line above them.
 * Both calendars share the outer bounds, and the second also takes the first one's selected day as
 * its minimum. The calendars hold the only copy of the choice: the summary and the result are both
 * read from them. Opening returns at once, and the callback gets the range on acceptance or an
 * empty optional otherwise.
 */
#include "ui/core/widgets/bd_date_range_dialog.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_button.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Moves a day to the nearest bound; an invalid bound leaves its side open. With bounds of 5 and 20
// March, 25 March becomes 20 March and 1 March becomes 5 March.
QDate clamped(QDate date, const BdDateRangeOptions &options)
{
    if (options.firstDate.isValid() && date < options.firstDate)
        return options.firstDate;
    if (options.lastDate.isValid() && date > options.lastDate)
        return options.lastDate;
    return date;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    AppTheme::setTextRole(label, AppTextRole::LabelMedium);
    AppTheme::setTextTone(label, AppTextTone::Muted);
    return label;
}

// Day and month carry no leading zero: 5 March 2024 reads 5/3/2024.
QString shortDate(QDate date)
{
    return date.toString(QStringLiteral("d/M/yyyy"));
}

} // namespace

BdDateRangeDialog::BdDateRangeDialog(QWidget *context, const BdDateRangeOptions &options)
    : BdDialog(context, options.helpText)
{
    setPreferredWidth(maxWidth);
    setMaximumSize(maxWidth, maxHeight);
    // Today may lie outside the bounds, so it is clamped before it serves as both ends of the
    // default range.
    const QDate today = clamped(QDate::currentDate(), options);
    const BdDateRange initial = options.initial.value_or(BdDateRange{today, today});

    // Takes the options by reference, which holds because it is called only inside this
    // constructor.
    auto makeCalendar = [this, &options](QDate selected) {
        auto *calendar = new QCalendarWidget(this);
        calendar->setGridVisible(false);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        if (options.firstDate.isValid())
            calendar->setMinimumDate(options.firstDate);
        if (options.lastDate.isValid())
            calendar->setMaximumDate(options.lastDate);
        calendar->setSelectedDate(clamped(selected, options));
        return calendar;
    };
    m_start = makeCalendar(initial.start);
    m_end = makeCalendar(initial.end);
    // Uses the day the first calendar really holds, after clamping, rather than the requested
    // start. An initial end before that day is moved up to it.
    m_end->setMinimumDate(m_start->selectedDate());

    m_summary = new QLabel(this);
    AppTheme::setTextRole(m_summary, AppTextRole::TitleSmall);

    body()->addWidget(m_summary);
    body()->addWidget(caption(QStringLiteral("Dari"), this));
    body()->addWidget(m_start);
    body()->addWidget(caption(QStringLiteral("Sampai"), this));
    body()->addWidget(m_end);

    BdButton *cancel = addAction(options.cancelText, BdButtonVariant::Text);
    BdButton *confirm = addAction(options.confirmText, BdButtonVariant::Primary);
    cancel->setOnPressed([this] { reject(); });
    confirm->setOnPressed([this] { accept(); });

    // Connected only after the initial days are set and the summary label exists, since both slots
    // write to that label; the call below fills it the first time.
    connect(m_start, &QCalendarWidget::selectionChanged, this, &BdDateRangeDialog::startChanged);
    connect(m_end, &QCalendarWidget::selectionChanged, this, &BdDateRangeDialog::showSummary);
    showSummary();
}

BdDateRange BdDateRangeDialog::range() const
{
    return {m_start->selectedDate(), m_end->selectedDate()};
}

// With 10 to 12 chosen, moving the first day to 15 gives 15 to 15. Moving it back to 5 lowers the
// minimum again but leaves the last day at 15.
void BdDateRangeDialog::startChanged()
{
    // The last day follows a first day moved past it.
    m_end->setMinimumDate(m_start->selectedDate());
    if (m_end->selectedDate() < m_start->selectedDate())
        m_end->setSelectedDate(m_start->selectedDate());
    showSummary();
}

void BdDateRangeDialog::showSummary()
{
    const BdDateRange chosen = range();
    m_summary->setText(shortDate(chosen.start) + QStringLiteral(" – ") + shortDate(chosen.end));
}

void bdPickDateRange(QWidget *context, const BdDateRangeOptions &options,
                     std::function<void(std::optional<BdDateRange>)> done)
{
    Q_ASSERT(context);
    auto *dialog = new BdDateRangeDialog(context, options);
    // The range is read from the calendars when the dialog finishes, so the dialog must still
    // exist then; as the connection's context it does.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         if (!done)
                             return;
                         if (result == QDialog::Accepted)
                             done(dialog->range());
                         else
                             done(std::nullopt);
                     });
    dialog->open();
}
