#pragma once

#include "application/services/image_picker/image_picker.h"

// Picking on the desktop: a file dialog with image filters, for the gallery and for the camera
// alike (there is no camera here), then the picked file fitted on a worker.
class FileDialogImagePicker final : public ImagePicker
{
public:
    QFuture<std::optional<QString>> pickImage(ImageSource source,
                                              const ImagePickOptions &options) override;
};
