/*
 * Runs the account screens' requests and hands back futures. Providers are read before a job
 * starts, and the job keeps what it needs by value or shared pointer. Where a step must follow the
 * worker's, a shared promise stands for the whole chain and is finished by the last continuation.
 */
#include "application/account/account_actions.h"

#include "application/core/app/app_providers.h"
#include "application/core/session/session_providers.h"
#include "foundation/utils/app_exception.h"
#include "foundation/utils/run_async.h"
#include "data/remote/directus_account_api.h"
#include "application/settings/settings_actions.h"
#include "application/settings/settings_providers.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <utility>

namespace AccountActions {

QFuture<void> updatePassword(ProviderContainer &container, QString password)
{
    const std::shared_ptr<DirectusAccountApi> api = container.read(directusAccountApiProvider);
    // The job shares ownership of the api, so it outlives a rebuild of its provider.
    return runAsync([api, password = std::move(password)] { api->updatePassword(password); });
}

QFuture<void> updateProfile(ProviderContainer &container, QString email, QString name)
{
    const std::shared_ptr<DirectusAccountApi> api = container.read(directusAccountApiProvider);
    QFuture<void> stored = runAsync([api, email = std::move(email), name = std::move(name)] {
        api->updateProfile(email, name);
    });
    // QPromise can be moved but not copied, so it is shared between this function and the
    // continuation.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    const QPointer<ProviderContainer> owner = &container;
    whenFinished(stored, &container, [promise, owner](QFuture<void> finished) {
        try {
            // Rethrows what the worker threw, so the session is invalidated only after a
            // successful store; the catch passes the error on to the caller.
            finished.waitForFinished();
            // The user lives in the cloud: the session reads it again for every view.
            if (owner)
                owner->invalidate(authControllerProvider);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return done;
}

// Reads in sequence: the logo is asked for only once the name has arrived, and both are delivered
// as one result.
QFuture<BusinessProfile> businessProfile(ProviderContainer &container)
{
    auto promise = std::make_shared<QPromise<BusinessProfile>>();
    QFuture<BusinessProfile> done = promise->future();
    promise->start();
    const QPointer<ProviderContainer> owner = &container;
    whenFinished(ensureBusinessName(container), &container,
                 [promise, owner](QFuture<std::optional<QString>> name) {
                     const std::optional<QString> stored = resultOf(name);
                     if (!owner) {
                         // Without a container there is no logo to read; the future then ends
                         // without a result.
                         promise->finish();
                         return;
                     }
                     whenFinished(
                         businessLogo(*owner), owner.data(),
                         [promise, stored](QFuture<std::optional<QString>> logo) {
                             try {
                                 // A failed logo read fails the whole profile, even though the
                                 // name was read.
                                 promise->addResult(BusinessProfile{stored, resultOf(logo)});
                             } catch (...) {
                                 promise->setException(std::current_exception());
                             }
                             promise->finish();
                         });
                 });
    return done;
}

QFuture<void> saveBusinessProfile(ProviderContainer &container, QString name, QString logo)
{
    // Keep the name ahead of the logo, the order in which they are handed over.
    return SettingsActions::store(container, {{QStringLiteral("business_name"), std::move(name)},
                                              {QStringLiteral("business_logo"), std::move(logo)}});
}

QFuture<QString> logoFromFile(QString path, int maxWidth, int quality)
{
    return runAsync([path = std::move(path), maxWidth, quality] {
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. An exception from the
        // read surfaces through the future.
        return QString::fromLatin1(readPickedImage(path, maxWidth, quality).toBase64());
    });
}

} // namespace AccountActions

QByteArray readPickedImage(const QString &path, int maxWidth, int quality)
{
    QImageReader reader(path);
    // Applies the stored orientation, so the width measured below is the width as seen: a
    // 4000x3000 photo with a quarter turn counts as 3000 wide.
    reader.setAutoTransform(true);
    QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        throw AppException(QStringLiteral("Gagal memproses gambar"));
    // Only the width is bounded, and nothing is enlarged: with maxWidth 1000, an 800x4000 image
    // keeps its size.
    const QImage scaled =
        image.width() > maxWidth ? image.scaledToWidth(maxWidth, Qt::SmoothTransformation) : image;
    // Qt reads some formats it cannot write, GIF for one. PNG then keeps transparency, and JPEG
    // serves opaque images.
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = scaled.hasAlphaChannel() ? QByteArrayLiteral("png") : QByteArrayLiteral("jpg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, format.constData(), quality))
        throw AppException(QStringLiteral("Gagal memproses gambar"));
    return bytes;
}
