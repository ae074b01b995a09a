/*
 * Answers with texts fixed at compile time; a target that is neither Windows nor macOS reports
 * itself as "linux".
 */
#include "foundation/utils/app_info.h"

#include <QtGlobal>

QString AppInfo::name()
{
    return QStringLiteral("Brindo");
}

QString AppInfo::versionName()
{
    return QStringLiteral(BRINDO_VERSION);
}

QString AppInfo::buildNumber()
{
    return QStringLiteral(BRINDO_BUILD_NUMBER);
}

QString AppInfo::platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}
