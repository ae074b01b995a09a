#pragma once

#include <QString>

#include <functional>
#include <memory>

class DatabaseConnection;

namespace AppDatabaseFile {

inline constexpr char fileName[] = "brindo.db";
inline constexpr char templateResource[] = ":/assets/sqlite_db_files/brindo-100.db";

// Copies the template database to path when no file is there, never over an existing file.
// The bytes go to a temporary name in the same folder, are flushed to the device and then
// renamed, so an interrupted first start leaves no half-written database behind. The folder is
// created first (a failure there shows in the write). Returns true when it copied; throws
// AppException when the template cannot be read or the file cannot be written.
bool installTemplate(const QString &path);

} // namespace AppDatabaseFile

// The main database's connection. Nothing happens until its first statement, which asks
// folder() for the application-support folder, installs the template as "brindo.db" there when
// the file is missing and opens it. A failure of these steps is kept by the connection.
[[nodiscard]] std::unique_ptr<DatabaseConnection> openConnection(std::function<QString()> folder);
[[nodiscard]] std::unique_ptr<DatabaseConnection> openConnection();
