/*
 * Builds a modal calendar dialog that collects a start and an end day. Clicks go through pick(),
 * which updates the two dates and the m_picking flag, and refresh() then redraws the shading and
 * the text line from them. Confirming with two valid dates accepts the dialog, and open() turns
 * that into a call of the caller's handler.
 */
#include "core/widgets/bd_date_range_dialog.h"

#include "core/theme/app_theme.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

BdDateRangeDialog::BdDateRangeDialog(QWidget *context, const Options &options)
    : BdDialog(context, options.helpText)
    , m_start(options.initialStart)
    , m_end(options.initialEnd)
{
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("bdDateRangeCalendar"));
    m_calendar->setDateRange(options.firstDate, options.lastDate);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // Selecting the end shows the month in which the initial range finishes.
    if (m_end.isValid())
        m_calendar->setSelectedDate(m_end);
    connect(m_calendar, &QCalendarWidget::clicked, this, &BdDateRangeDialog::pick);
    m_range = new QLabel(this);
    AppTheme::setTextRole(m_range, AppTextRole::BodyMedium);
    body()->addWidget(m_calendar);
    body()->addWidget(m_range);
    BdButton *cancel = addAction(QStringLiteral("Batal"), BdButtonVariant::Text);
    BdButton *apply = addAction(options.confirmText, BdButtonVariant::Primary);
    cancel->setOnPressed([this] { reject(); });
    // Without two valid dates a press does nothing and the dialog stays open. One click on the
    // calendar is already enough, since it sets both dates to that day.
    apply->setOnPressed([this] {
        if (m_start.isValid() && m_end.isValid())
            accept();
    });
    setPreferredWidth(360);
    refresh();
}

BdDateRangeDialog *BdDateRangeDialog::open(QWidget *context, const Options &options,
                                           Handler onApply)
{
    auto *dialog = new BdDateRangeDialog(context, options);
    // The dialog is also the context object, so the connection ends with it, and it still exists
    // when accepted() is emitted.
    connect(dialog, &QDialog::accepted, dialog, [dialog, onApply = std::move(onApply)] {
        if (onApply)
            onApply(dialog->start(), dialog->end());
    });
    // Qualified because the static open() of this class hides the one in QDialog.
    dialog->QDialog::open();
    return dialog;
}

void BdDateRangeDialog::pick(const QDate &day)
{
    if (!m_picking) {
        m_start = day;
        m_end = day;
        m_picking = true;
    } else {
        // The end is worked out first because it needs the old start: picking the 10th and then
        // the 5th gives an end of 10 and then a start of 5.
        m_end = std::max(m_start, day);
        m_start = std::min(m_start, day);
        m_picking = false;
    }
    refresh();
}

void BdDateRangeDialog::refresh()
{
    // A null date clears the formats of all days, so the previous range loses its shade.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    if (m_start.isValid() && m_end.isValid()) {
        QTextCharFormat inRange;
        inRange.setBackground(withOpacity(AppTheme::current().colors.primary, 0.18));
        for (QDate day = m_start; day <= m_end; day = day.addDays(1))
            m_calendar->setDateTextFormat(day, inRange);
    }
    const QString format = QStringLiteral("dd/MM/yyyy");
    m_range->setText(m_start.isValid() ? m_start.toString(format) + QStringLiteral(" – ")
                                             + m_end.toString(format)
                                       : QString());
}
