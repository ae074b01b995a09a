#pragma once

#include "application/core/providers/provider_container.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

enum class ImageSource { Camera, Gallery };

// What the caller asks of a picked image: the JPEG quality of a re-encoded copy (0..100) and the
// largest width and height it may have.
struct ImagePickOptions
{
    int imageQuality = 100;
    std::optional<int> maxWidth;
    std::optional<int> maxHeight;

    bool operator==(const ImagePickOptions &) const = default;
};

// Lets the user pick one image. The answer is the path of a file ready to be stored, or nothing
// when the user cancels; it is delivered on the GUI thread.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    [[nodiscard]] virtual QFuture<std::optional<QString>>
    pickImage(ImageSource source, const ImagePickOptions &options) = 0;
};

// The picked file as it should be handed on: an image larger than the largest width or height is
// turned upright, scaled down smoothly to fit and written as JPEG of the asked quality into a new
// temporary file, whose path is returned; any other file (also one that is no readable image)
// comes back unchanged. Blocking; for worker threads. Throws when the copy cannot be written.
[[nodiscard]] QString fitPickedImage(const QString &path, const ImagePickOptions &options);

// The application puts its picker in place at start; without it every pick fails with a message.
extern const Provider<std::shared_ptr<ImagePicker>> imagePickerProvider;
