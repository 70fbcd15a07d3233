// The debug log that bank connections and a few views hand their lines to. It keeps nothing in this
// edition: the entry operation does nothing, so no request, answer or secret ever reaches a file.
#pragma once

#include <QString>

class ZVNDebugLogManager
{
public:
    static ZVNDebugLogManager& sharedDebugLogManager();

    void addToFileLog(const QString& text, const void* caller);
    void clearZolvanDebugLog();
    void setZolvanDebugLogPath(const QString& path);

    QString fileLog() const { return fileLog_; }
    QString zolVanDebugLogPath() const { return zolVanDebugLogPath_; }

private:
    QString fileLog_ = QStringLiteral("");
    QString zolVanDebugLogPath_;
};

// Console warning for an operation a subclass was expected to override but does not.
void logEmptyImplementation(const char* operation, const char* className);
