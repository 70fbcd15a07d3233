// The debug log that bank connections hand their requests and answers to, for developers diagnosing a
// bank's protocol. It writes only under the developer switch: the environment variable ZV_BANK_DEBUG_LOG
// naming the file. Without it every entry is dropped, whatever path was set. The file is made readable by its
// owner only (0600), never followed through a link, and appended to; clearZolvanDebugLog() empties it at each
// login. The connectors mask every secret before an entry gets here.
#pragma once

#include <QString>

class ZVNDebugLogManager
{
public:
    static ZVNDebugLogManager& sharedDebugLogManager();

    // The environment variable of the developer switch.
    static const char* switchVariable() { return "ZV_BANK_DEBUG_LOG"; }

    void addToFileLog(const QString& text, const void* caller);
    void clearZolvanDebugLog();
    void setZolvanDebugLogPath(const QString& path);
    QString zolVanDebugLogPath() const { return zolVanDebugLogPath_; }

    // What was written since the last clear (empty while the switch is off).
    QString fileLog() const { return fileLog_; }
    // The file the developer switch names, or a null text when it is off.
    static QString switchedFilePath();

private:
    QString fileLog_ = QStringLiteral("");
    QString zolVanDebugLogPath_;
};

// Console warning for an operation a subclass was expected to override but does not.
void logEmptyImplementation(const char* operation, const char* className);
