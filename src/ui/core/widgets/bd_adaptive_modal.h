#pragma once

#include <functional>

class QWidget;

// Shows content as a dialog at most `dialogWidth` wide on tablets (BreakpointX::isTablet of the
// context's window) and as a bottom sheet under the drag handle on phones, at most
// `sheetHeightShare` of the window high. `dismissed` runs once, however it closes. Returns the
// function that closes it; calling that after it has gone does nothing.
std::function<void()> bdPresentAdaptive(QWidget *context, QWidget *content, int dialogWidth,
                                        double sheetHeightShare,
                                        const std::function<void()> &dismissed);
