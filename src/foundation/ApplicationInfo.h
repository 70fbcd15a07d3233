// The application's names and version as the build gives them.
#pragma once

#include <QString>

namespace ApplicationInfo {

// The executable's name ("zolvan").
QString executableName();
// The name people see in titles and folders ("Zolvan+").
QString displayName();
// The version ("0.1.0").
QString version();

}  // namespace ApplicationInfo
