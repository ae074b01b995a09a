/*
 * Classifies window sizes by inclusive limits: 600x960 is a tablet, 599x960 isn't.
 */
#include "ui/core/responsive/breakpoint_x.h"

#include <algorithm>

bool BreakpointX::isTablet(QSize size)
{
    return std::min(size.width(), size.height()) >= 600;
}

bool BreakpointX::isExpanded(QSize size)
{
    return size.width() >= 1024;
}
