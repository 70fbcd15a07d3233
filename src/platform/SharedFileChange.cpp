/*
 * Runs the read, merge and write of one shared file under a single guard. change() takes the
 * guard, has mergeSaved() pass the saved bytes to the caller's take, and calls write last. A
 * failure before that step returns early, so write is never called over content that was neither
 * merged nor moved aside.
 */
#include "platform/SharedFileChange.h"

#include "platform/FileReading.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>

namespace SharedFileChange {

bool mergeSaved(const QString& path, qint64 maxBytes, const Texts& texts, const Take& take,
                const SetAside& setAside, const Report& report, QString* error)
{
    QByteArray data;
    QString reason;
    switch (FileReading::readAtMost(path, maxBytes, &data, &reason)) {
    case FileReading::Outcome::Missing:
        return true;
    case FileReading::Outcome::Read:
        if (take(data, &reason))
            return true;
        break;
    case FileReading::Outcome::Unreadable:
    case FileReading::Outcome::TooLarge:
        break;
    }
    report(QStringLiteral("The %1 saved by another process cannot be read: %2").arg(texts.storeName, reason),
           texts.context);
    // Once moved aside, the file no longer blocks the path, so this is success and change() goes
    // on to write.
    if (!setAside(path).isNull())
        return true;
    if (error)
        *error = QStringLiteral("The %1 is not saved: the unreadable file %2 could not be moved aside")
                     .arg(texts.storeName, path);
    return false;
}

bool change(const QString& path, qint64 maxBytes, const Texts& texts, const Take& take, const Write& write,
            const Report& report, QString* error, std::chrono::milliseconds timeout)
{
    QString reason;
    const auto fail = [&](const QString& text) {
        report(text, texts.context);
        if (error)
            *error = text;
        return false;
    };
    FileSystem::makePath(QFileInfo(path).absolutePath());
    // This local lives until change() returns, so it spans both the merge and the write.
    const SharedFileGuard guard(path, timeout);
    if (!guard.held())
        return fail(QStringLiteral("The %1 is not saved: %2").arg(texts.storeName, guard.errorString()));
    // A file that can be neither read nor moved gives two reports: the read failure from
    // mergeSaved(), then this one.
    if (!mergeSaved(path, maxBytes, texts, take, &FileSystem::moveUnreadableAside, report, &reason))
        return fail(reason);
    if (!write(&reason))
        return fail(QStringLiteral("The %1 is not saved: %2").arg(texts.storeName, reason));
    return true;
}

} // namespace SharedFileChange
