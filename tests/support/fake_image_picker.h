#pragma once

#include "application/services/image_picker/image_picker.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// Answers each pick with the next scripted file (nothing = the user cancelled), at once, or
// holds it until release() when hold is set. Records what was asked.
class FakeImagePicker final : public ImagePicker
{
public:
    QFuture<std::optional<QString>> pickImage(ImageSource source,
                                              const ImagePickOptions &options) override
    {
        sources << source;
        asked << options;
        m_pending = std::make_shared<QPromise<std::optional<QString>>>();
        m_pending->start();
        QFuture<std::optional<QString>> answer = m_pending->future();
        if (!hold)
            release();
        return answer;
    }

    // Answers the pick that is waiting.
    void release()
    {
        if (!m_pending)
            return;
        m_pending->addResult(files.isEmpty() ? std::nullopt : files.takeFirst());
        m_pending->finish();
        m_pending.reset();
    }

    [[nodiscard]] bool isWaiting() const { return m_pending != nullptr; }

    QList<std::optional<QString>> files;
    bool hold = false;
    QList<ImageSource> sources;
    QList<ImagePickOptions> asked;

private:
    std::shared_ptr<QPromise<std::optional<QString>>> m_pending;
};
