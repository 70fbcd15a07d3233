// Export services for tests: the answers of an application without a binder, each overridable by a test
// that looks at it.
#pragma once

#include "model/ExportServicesWithoutApplication.h"

class ExportServicesFake : public ExportServicesWithoutApplication
{
};
