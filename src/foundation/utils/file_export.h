#pragma once

#include <QByteArray>
#include <QString>

// Where saved exports go: the downloads folder, or the documents folder when there is none.
namespace FileExport {

// Who may read a saved file: the umask's default, or its owner alone (for backups of the
// business data).
enum class Access { Default, OwnerOnly };

[[nodiscard]] QString targetDir();
// Writes the bytes to targetDir()/fileName (the folder made when missing) and returns the path;
// throws AppException on failure. The file appears whole or not at all: it is written under a
// temporary name in the same folder and renamed, so an interrupted save leaves the previous file.
QString save(const QByteArray &bytes, const QString &fileName, Access access = Access::Default);

} // namespace FileExport
