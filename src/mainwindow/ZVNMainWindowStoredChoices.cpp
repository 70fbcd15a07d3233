#include "mainwindow/ZVNMainWindowStoredChoices.h"

#include "mainwindow/ZVNTabViewController5.h"

namespace ZVNMainWindowStoredChoices {

QString selectedTab(const QString& stored)
{
    return ZVNTabViewController5::validatedTabIdentifier(stored);
}

int dueDateRange(qint64 stored)
{
    return stored >= 0 && stored <= 3 ? int(stored) : 0;
}

int archiveType(qint64 stored)
{
    return stored >= 0 && stored <= 4 ? int(stored) : 0;
}

} // namespace ZVNMainWindowStoredChoices
