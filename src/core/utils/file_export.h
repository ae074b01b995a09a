#pragma once

#include <QByteArray>
#include <QString>

// Where saved exports go: the downloads folder, or the documents folder when there is none.
namespace FileExport {

[[nodiscard]] QString targetDir();
// Writes the bytes to targetDir()/fileName and returns the path; throws AppException on failure.
QString save(const QByteArray &bytes, const QString &fileName);

} // namespace FileExport
