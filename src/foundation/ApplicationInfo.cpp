#include "foundation/ApplicationInfo.h"

#include "foundation/ApplicationInfoValues.h"

namespace ApplicationInfo {

QString executableName()
{
    return QStringLiteral(ZV_APP_EXECUTABLE_NAME);
}

QString displayName()
{
    return QStringLiteral(ZV_APP_DISPLAY_NAME);
}

QString version()
{
    return QStringLiteral(ZV_APP_VERSION);
}

}  // namespace ApplicationInfo
