#pragma once

#include "core/providers/provider_container.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// Asks for one image file; calls back with its path, never when the user picks nothing.
using ImageFilePicker = std::function<void(QWidget *context, std::function<void(QString)> picked)>;
extern const Provider<ImageFilePicker> imageFilePickerProvider;

// The image file read and, when wider than maxWidth, scaled down to it and encoded again in its
// own format at the given quality; throws when the file is no readable image. Any thread.
[[nodiscard]] QByteArray readPickedImage(const QString &path, int maxWidth, int quality);
