#pragma once

#include <QByteArray>
#include <QString>

class DirectusClient;

// POSTs one file to the cloud file store ("/files") as a multipart form with a single part named
// "file" (after a "title" part when a title is given) and returns the new file's id. HTTP failures
// throw HttpException; a reply without a file id throws AppException.
[[nodiscard]] QString uploadFile(DirectusClient &client, const QByteArray &bytes,
                                 const QString &fileName, const QByteArray &contentType,
                                 const QString &title = {});
