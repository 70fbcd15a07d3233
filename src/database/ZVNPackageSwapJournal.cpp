#include "database/ZVNPackageSwapJournal.h"

#include "foundation/PathUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 swapJournalMaxBytes = 64 * 1024;

struct SwapJournalStepName
{
    ZVNPackageSwapJournal::Step step;
    const char* name;
};

constexpr SwapJournalStepName swapJournalStepNames[] = {
    {ZVNPackageSwapJournal::Step::Copying, "copying"},   {ZVNPackageSwapJournal::Step::Swapping, "swapping"},
    {ZVNPackageSwapJournal::Step::Cleaning, "cleaning"}, {ZVNPackageSwapJournal::Step::Storing, "storing"},
    {ZVNPackageSwapJournal::Step::Leaving, "leaving"},
};

bool swapJournalExists(const QString& path)
{
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

bool swapJournalRemove(const QString& path, QString* error)
{
    if (path.isEmpty())
        return true;
    QString reason;
    if (FileSystem::removeItem(path, &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

bool swapJournalRename(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("Could not rename %1 to %2: %3")
                     .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

QString ZVNPackageSwapJournal::defaultPath()
{
    return QDir(applicationSupportFolderPath()).filePath(QStringLiteral("DatabaseSwapJournal.json"));
}

QString ZVNPackageSwapJournal::stepName(Step step)
{
    for (const auto& entry : swapJournalStepNames)
        if (entry.step == step)
            return QString::fromLatin1(entry.name);
    return QString();
}

ZVNPackageSwapJournal::Step ZVNPackageSwapJournal::stepForName(const QString& name)
{
    for (const auto& entry : swapJournalStepNames)
        if (name == QLatin1String(entry.name))
            return entry.step;
    return Step::None;
}

bool ZVNPackageSwapJournal::write(const Entry& entry, QString* error) const
{
    const QJsonObject object{
        {QStringLiteral("step"), stepName(entry.step)}, {QStringLiteral("operation"), entry.operation},
        {QStringLiteral("source"), entry.source},       {QStringLiteral("temporary"), entry.temporary},
        {QStringLiteral("target"), entry.target},       {QStringLiteral("aside"), entry.aside}};
    FileSystem::makePath(QFileInfo(path_).absolutePath());
    AtomicFile file(path_);
    const QByteArray data = QJsonDocument(object).toJson();
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Could not write %1: %2").arg(path_, file.errorString());
    return false;
}

ZVNPackageSwapJournal::Entry ZVNPackageSwapJournal::read(QString* error) const
{
    Entry entry;
    QFile file(path_);
    if (!file.exists())
        return entry;
    if (file.size() > swapJournalMaxBytes || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Could not read %1").arg(path_);
        return entry;
    }
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    entry.step = stepForName(object.value(QStringLiteral("step")).toString());
    entry.operation = object.value(QStringLiteral("operation")).toString();
    entry.source = object.value(QStringLiteral("source")).toString();
    entry.temporary = object.value(QStringLiteral("temporary")).toString();
    entry.target = object.value(QStringLiteral("target")).toString();
    entry.aside = object.value(QStringLiteral("aside")).toString();
    // Every path must be absolute: a journal that names relative or no paths is not acted on.
    const bool absolute = QDir::isAbsolutePath(entry.target) &&
                          (entry.temporary.isEmpty() || QDir::isAbsolutePath(entry.temporary)) &&
                          (entry.aside.isEmpty() || QDir::isAbsolutePath(entry.aside)) &&
                          (entry.source.isEmpty() || QDir::isAbsolutePath(entry.source));
    if (entry.step == Step::None || !absolute) {
        if (error)
            *error = QStringLiteral("The journal %1 cannot be read").arg(path_);
        entry = Entry();
    }
    return entry;
}

bool ZVNPackageSwapJournal::remove() const
{
    return swapJournalRemove(path_, nullptr);
}

bool ZVNPackageSwapJournal::recover(const QString& currentPackage, QString* error) const
{
    if (!QFileInfo::exists(path_))
        return true;
    QString reason;
    const Entry entry = read(&reason);
    if (entry.step == Step::None) {
        // A journal nobody can act on: kept aside for a look, never acted on.
        QFile::rename(path_, path_ + QStringLiteral(".unreadable"));
        if (error)
            *error = reason;
        return false;
    }
    bool done = true;
    switch (entry.step) {
    case Step::None:
        break;
    case Step::Copying:
        // The target was never touched: only the half copy goes.
        done = swapJournalRemove(entry.temporary, &reason);
        break;
    case Step::Swapping:
        // The copy was complete and checked before this step was written: the swap is finished.
        if (swapJournalExists(entry.temporary)) {
            if (swapJournalExists(entry.target) && !swapJournalExists(entry.aside))
                done = swapJournalRename(entry.target, entry.aside, &reason);
            else if (swapJournalExists(entry.target))
                done = swapJournalRemove(entry.temporary, &reason); // the target was never set aside
            if (done && swapJournalExists(entry.temporary))
                done = swapJournalRename(entry.temporary, entry.target, &reason);
        } else if (!swapJournalExists(entry.target) && swapJournalExists(entry.aside)) {
            // Neither the copy nor the target: the package set aside is the only one left.
            done = swapJournalRename(entry.aside, entry.target, &reason);
        }
        if (done && swapJournalExists(entry.target))
            done = swapJournalRemove(entry.aside, &reason);
        break;
    case Step::Cleaning:
        if (swapJournalExists(entry.target))
            done = swapJournalRemove(entry.aside, &reason);
        break;
    case Step::Storing:
    case Step::Leaving: {
        const QString current = QDir::cleanPath(currentPackage);
        if (swapJournalExists(entry.target))
            done = swapJournalRemove(entry.aside, &reason);
        if (!done)
            break;
        if (current == QDir::cleanPath(entry.target))
            done = swapJournalRemove(entry.source, &reason);
        else if (current == QDir::cleanPath(entry.source))
            done =
                swapJournalRemove(entry.target, &reason); // the location was not stored: the old place stays
        break;
    }
    }
    if (!done) {
        if (error)
            *error = reason;
        return false;
    }
    return swapJournalRemove(path_, error);
}
