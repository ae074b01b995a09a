#pragma once

#include <functional>

class QWidget;

// Shows content in a kit dialog at most dialogWidth wide on tablets, or in a bottom sheet on
// phones, and takes it over. `dismissed` runs once however it closes. Returns the closer, which
// does nothing once it has closed.
[[nodiscard]] std::function<void()> bdShowAdaptive(QWidget *context, QWidget *content,
                                                   int dialogWidth,
                                                   std::function<void()> dismissed);
