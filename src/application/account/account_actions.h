#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

class ProviderContainer;

// The account screens' writes, off the GUI thread.
namespace AccountActions {

[[nodiscard]] QFuture<void> updatePassword(ProviderContainer &container, QString password);
// Stores the signed-in user's email and name; once stored, the session reads the user again for
// every view.
[[nodiscard]] QFuture<void> updateProfile(ProviderContainer &container, QString email,
                                          QString name);
// The stored business name and logo, for the form; the name is fetched from the tenant's record
// when none is stored yet (see ensureBusinessName).
struct BusinessProfile
{
    std::optional<QString> name;
    std::optional<QString> logo;
};
[[nodiscard]] QFuture<BusinessProfile> businessProfile(ProviderContainer &container);
// The name first: written before a failing logo, it stays written.
[[nodiscard]] QFuture<void> saveBusinessProfile(ProviderContainer &container, QString name,
                                                QString logo);
// The picked file as a logo: base64 of the image, scaled down to maxWidth when wider.
[[nodiscard]] QFuture<QString> logoFromFile(QString path, int maxWidth, int quality);

} // namespace AccountActions

// The image file read and, when wider than maxWidth, scaled down to it and encoded again in its
// own format at the given quality; throws when the file is no readable image. Any thread.
[[nodiscard]] QByteArray readPickedImage(const QString &path, int maxWidth, int quality);
