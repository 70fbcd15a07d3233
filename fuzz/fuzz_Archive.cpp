// links: zv_platform
// Extracts arbitrary bytes as an archive into a private folder with small limits: whatever happens,
// nothing may appear beside the private folder, and a refusal always says why.
#include "platform/Archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 0;
    const QString input = work.filePath(QStringLiteral("input"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString parent = work.filePath(QStringLiteral("parent"));
    QDir().mkpath(parent);
    Archive::Limits limits;
    limits.maxMemberSize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    limits.maxMembers = 200;
    QString error;
    const auto folder = Archive::extractToNewFolder(input, parent, &error, limits);
    const QStringList inParent =
        QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList inWork =
        QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (inWork.size() != 2)
        abort(); // something landed beside the input and the parent folder
    if (!folder && (error.isEmpty() || !inParent.isEmpty()))
        abort();
    if (folder && inParent.size() != 1)
        abort();
    return 0;
}
