#pragma once

#include "application/core/providers/provider_container.h"

#include <QString>

#include <functional>

class QWidget;

// Asks for one image file; calls back with its path, never when the user picks nothing.
using ImageFilePicker = std::function<void(QWidget *context, std::function<void(QString)> picked)>;
extern const Provider<ImageFilePicker> imageFilePickerProvider;
