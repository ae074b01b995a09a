/*
 * Builds a column of option rows and watches them through an event filter to report taps.
 * setOptions() rebuilds all the rows, while setValue() only refreshes their marks. A tap calls the
 * handler but leaves m_value alone, so the selection moves only when the owner calls setValue().
 * m_options, m_rows and m_marks share one index, which both the filter and refresh() rely on.
 */
#include "ui/core/widgets/bd_radio_group.h"

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/bd_mark.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

BdRadioGroup::BdRadioGroup(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BdRadioGroup::setOptions(QList<BdRadioOption> options)
{
    m_options = std::move(options);
    rebuild();
}

void BdRadioGroup::setValue(const QVariant &value)
{
    m_value = value;
    refresh();
}

void BdRadioGroup::setOnChanged(Handler onChanged)
{
    m_onChanged = std::move(onChanged);
}

bool BdRadioGroup::isRowSelected(int index) const
{
    return index >= 0 && index < m_marks.size() && m_marks.at(index)->isChecked();
}

bool BdRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<QWidget *>(watched);
    const int index = int(m_rows.indexOf(row));
    // Not one of the rows, so there is no option to report.
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (m_rowTaps.tapped(row, event) && m_onChanged && isEnabled())
        m_onChanged(m_options.at(index).value);
    // The event is passed on even after a tap, so the row still receives it.
    return QWidget::eventFilter(watched, event);
}

void BdRadioGroup::rebuild()
{
    // Rows and dividers are the direct children; marks and labels go with their row. The layout is
    // not a widget, so it survives and drops the deleted entries.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_rows.clear();
    m_marks.clear();
    m_rowTaps.reset();
    for (int i = 0; i < m_options.size(); ++i) {
        const BdRadioOption &option = m_options.at(i);
        // Dividers go between rows only: three options get two.
        if (i > 0) {
            auto *divider = new QFrame(this);
            divider->setProperty("bdDivider", true);
            m_column->addWidget(divider);
        }
        auto *row = new QWidget(this);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(AppTheme::controlHeight);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *mark = new BdMark(BdMark::Kind::Radio, row);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *label = new QLabel(option.label, row);
        AppTheme::setTextRole(label, AppTextRole::BodyLarge);
        label->setWordWrap(true);
        texts->addWidget(label);
        if (!option.description.isEmpty()) {
            auto *description = new QLabel(option.description, row);
            AppTheme::setTextRole(description, AppTextRole::BodySmall);
            description->setWordWrap(true);
            texts->addWidget(description);
        }
        line->addWidget(mark, 0, Qt::AlignVCenter);
        line->addLayout(texts, 1);
        row->installEventFilter(this);
        m_column->addWidget(row);
        m_rows.append(row);
        m_marks.append(mark);
    }
    // The new marks take up the current value, so setValue() may come before setOptions().
    refresh();
}

void BdRadioGroup::refresh()
{
    // An invalid value selects nothing, even if an option's own value is invalid too. Options with
    // equal values are all marked.
    for (int i = 0; i < m_marks.size(); ++i)
        m_marks.at(i)->setChecked(m_value.isValid() && m_options.at(i).value == m_value);
}
