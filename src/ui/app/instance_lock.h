#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running Brindo per data folder: two would write the same database files.
namespace InstanceLock {

inline constexpr char fileName[] = "brindo.lock";
inline constexpr char alreadyRunningText[] =
    "Brindo sudah terbuka di perangkat ini. Gunakan jendela Brindo yang sedang berjalan, atau "
    "tutup dulu sebelum membukanya lagi.";

// The folder's lock, held until the returned object is destroyed; nullptr while another running
// instance holds it. A lock left by an instance that is no longer running is taken over. Throws
// AppException when the folder or its lock file cannot be made.
[[nodiscard]] std::unique_ptr<QLockFile> acquire(const QString &folder);

} // namespace InstanceLock
