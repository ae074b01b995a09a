/*
 * Stacks the skeleton at index 0 and the loader at index 1, an order resizeEvent() relies on when
 * it picks by window size.
 */
#include "ui/core/widgets/bd_responsive_loading.h"

#include "ui/core/responsive/breakpoint_x.h"
#include "ui/core/widgets/bd_loading.h"

BdResponsiveLoading::BdResponsiveLoading(QWidget *phoneSkeleton, QWidget *parent)
    : QStackedWidget(parent)
{
    addWidget(phoneSkeleton);
    addWidget(new BdLoading);
}

void BdResponsiveLoading::resizeEvent(QResizeEvent *event)
{
    QStackedWidget::resizeEvent(event);
    setCurrentIndex(BreakpointX::isTablet(window()->size()) ? 1 : 0);
}
