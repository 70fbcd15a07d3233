#include "foundation/ZVNDebugLogManager.h"

#include <QtGlobal>

ZVNDebugLogManager& ZVNDebugLogManager::sharedDebugLogManager()
{
    static ZVNDebugLogManager manager;
    return manager;
}

void ZVNDebugLogManager::addToFileLog(const QString& text, const void* caller)
{
    Q_UNUSED(text);
    Q_UNUSED(caller);
}

void ZVNDebugLogManager::clearZolvanDebugLog()
{
    fileLog_ = QStringLiteral("");
    setZolvanDebugLogPath(QString());
}

void ZVNDebugLogManager::setZolvanDebugLogPath(const QString& path)
{
    zolVanDebugLogPath_ = path;
}

void logEmptyImplementation(const char* operation, const char* className)
{
    qWarning("\n\nZolvan\nMethod <%s> in class <%s> has not been implemented but called\n\n", operation,
             className);
}
