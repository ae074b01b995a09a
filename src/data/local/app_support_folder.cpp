/*
 * Qt answers with an empty string when it has no location, which becomes an exception here before
 * paths are built from it.
 */
#include "data/local/app_support_folder.h"

#include "foundation/utils/app_exception.h"

#include <QStandardPaths>

QString resolveAppSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw AppException(QStringLiteral("Unable to get application support directory"));
    return folder;
}
