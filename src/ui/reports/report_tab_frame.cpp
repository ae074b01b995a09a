/*
 * Holds one scroll area inside an async view and swaps the scrolled list whole for each new
 * report, while the async view decides whether that list or another state is on display.
 */
#include "ui/reports/report_tab_frame.h"

#include "ui/core/theme/app_theme.h"
#include "ui/reports/widgets/report_widgets.h"

#include <QScrollArea>
#include <QVBoxLayout>

ReportTabFrame::ReportTabFrame(ReportLoadingSkeleton *skeleton, QWidget *parent)
    : QWidget(parent)
    , m_skeleton(skeleton)
{
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_async = new BdAsyncView(m_scroll, this);
    m_async->setLoadingView(skeleton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_async);
}

void ReportTabFrame::setItems(const QList<QWidget *> &items)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);
    for (QWidget *item : items)
        column->addWidget(item);
    // The scroll area stretches the list to its viewport, so this stretch keeps the items of a
    // short list at the top.
    column->addStretch(1);
    // The old list goes with the scroll area's widget.
    m_scroll->setWidget(list);
    m_list = list;
}

QList<QWidget *> ReportTabFrame::items() const
{
    QList<QWidget *> out;
    // A list from an earlier report stays in place during a reload, so the mode is checked too.
    if (!m_list || m_async->mode() != BdAsyncView::Mode::Data)
        return out;
    for (int i = 0; i < m_list->layout()->count(); ++i) {
        // The trailing stretch has no widget and is skipped.
        if (QWidget *w = m_list->layout()->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}
