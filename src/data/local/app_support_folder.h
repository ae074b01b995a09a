#pragma once

#include <QString>

// The application-support folder that holds the main and the sync database files. Asks the
// platform every time; throws AppException "Unable to get application support directory" when
// it has none. Creates nothing.
[[nodiscard]] QString resolveAppSupportFolder();
