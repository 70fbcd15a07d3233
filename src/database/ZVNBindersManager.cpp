#include "database/ZVNBindersManager.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QFile>
#include <QFileInfo>

namespace {

std::function<QString()>& bindersManagerMainWindowProvider()
{
    static std::function<QString()> provider;
    return provider;
}

void bindersManagerLog(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

QString bindersManagerWithoutExtension(const QString& name)
{
    if (name.isNull())
        return QString();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// A recorded name is used only as one plain file name inside the package: a record edited by hand or
// written by a damaged copy must not lead the program to a file elsewhere.
bool bindersManagerIsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name == pathSavyString(name) && name != QLatin1String("..");
}

// The record file's content; no value when it is missing (`missing` set) or cannot be read (`error`). A FIFO
// or folder under its name is refused without waiting on it.
std::optional<PlistValue> bindersManagerReadRecord(const QString& path, QString* error, bool* missing)
{
    *missing = false;
    QByteArray data;
    switch (FileReading::readAtMost(path, 16 * 1024 * 1024, &data, error)) {
    case FileReading::Outcome::Missing:
        *missing = true;
        return std::nullopt;
    case FileReading::Outcome::Unreadable:
    case FileReading::Outcome::TooLarge:
        return std::nullopt;
    case FileReading::Outcome::Read:
        break;
    }
    return PropertyList::read(data, error);
}

} // namespace

ZVNBindersManager& ZVNBindersManager::sharedBindersManager()
{
    static ZVNBindersManager manager;
    if (MainThread::isMainThread())
        manager.cacheCurrentDocumentNameDefinedInMainWindow();
    return manager;
}

QString ZVNBindersManager::recordFilePath()
{
    return currentDatabasePath() + QLatin1Char('/') + recordFileName();
}

QString ZVNBindersManager::infoPath() const
{
    return currentDatabasePath() + QStringLiteral("/Zolvan4_DB_Info.plist");
}

std::optional<PlistValue> ZVNBindersManager::currentBinderForUserDictionary() const
{
    QString error;
    bool missing = false;
    auto value = bindersManagerReadRecord(recordFilePath(), &error, &missing);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

std::optional<PlistValue> ZVNBindersManager::readableRecordDictionary()
{
    const QString path = recordFilePath();
    QString error;
    bool missing = false;
    auto value = bindersManagerReadRecord(path, &error, &missing);
    if (missing)
        return PlistValue::dictionary();
    if (value && value->isDictionary())
        return *value;
    // A record this user may not read is another user's, not a damaged one: it stays as it is.
    if (!value && QFileInfo::exists(path) && !QFileInfo(path).isReadable()) {
        bindersManagerLog(QStringLiteral("%1 may not be read by this user (%2); it is left as it is")
                              .arg(recordFileName(), error),
                          "-[ZVNBindersManager readableRecordDictionary]");
        return std::nullopt;
    }
    // Keep what could not be read: it may hold other people's records. When it cannot be set aside, nothing
    // is written over it.
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        bindersManagerLog(QStringLiteral("%1 could not be read (%2) nor set aside; it is left as it is")
                              .arg(recordFileName(), error.isEmpty() ? QStringLiteral("not a dictionary") : error),
                          "-[ZVNBindersManager readableRecordDictionary]");
        return std::nullopt;
    }
    bindersManagerLog(QStringLiteral("%1 could not be read (%2); it was set aside")
                          .arg(recordFileName(), error.isEmpty() ? QStringLiteral("not a dictionary") : error),
                      "-[ZVNBindersManager readableRecordDictionary]");
    return PlistValue::dictionary();
}

bool ZVNBindersManager::writeRecordDictionary(const PlistValue& dictionary, const char* context)
{
    QString error;
    if (PropertyList::writeFile(recordFilePath(), dictionary, PropertyList::Format::Xml, &error))
        return true;
    bindersManagerLog(error, context);
    return false;
}

QString ZVNBindersManager::currentDocumentNameForCurrentUserDefinedInDatabasePlist()
{
    if (const auto dictionary = currentBinderForUserDictionary())
        return dictionary->value(hostAndUserName()).toString();
    // Missing, or unreadable and now set aside: start an empty record (unless another copy of the program
    // wrote one meanwhile, which is then kept as it is).
    static const char* context =
        "-[ZVNBindersManager currentDocumentNameForCurrentUserDefinedInDatabasePlist]";
    const SharedFileGuard guard(recordFilePath());
    if (!guard.held()) {
        bindersManagerLog(guard.errorString(), context);
        return QString();
    }
    if (const auto fresh = readableRecordDictionary()) {
        if (fresh->size() == 0)
            writeRecordDictionary(*fresh, context);
        return fresh->value(hostAndUserName()).toString();
    }
    return QString();
}

QString ZVNBindersManager::currentDocumentNameDefinedInDatabasePlist()
{
    QString name = currentDocumentNameForCurrentUserDefinedInDatabasePlist();
    if (name.isNull()) {
        const auto legacy = PropertyList::readFile(infoPath());
        if (legacy && legacy->isDictionary()) {
            name = legacy->value(u"currentDocumentName").toString();
            if (!name.isNull() && bindersManagerIsPlainFileName(name))
                setCurrentDocumentNameDefinedInDatabasePlist(name);
        }
    }
    if (name.isNull())
        return QString();
    if (!bindersManagerIsPlainFileName(name)) {
        bindersManagerLog(QStringLiteral("The recorded current binder is not a file name of the database"),
                          "-[ZVNBindersManager currentDocumentNameDefinedInDatabasePlist]");
        return QString();
    }
    return name;
}

QString ZVNBindersManager::currentDocumentNameDefinedInDatabasePlistWithoutExtension()
{
    return bindersManagerWithoutExtension(currentDocumentNameDefinedInDatabasePlist());
}

bool ZVNBindersManager::setCurrentDocumentNameDefinedInDatabasePlist(const QString& name)
{
    static const char* context = "-[ZVNBindersManager setCurrentDocumentNameDefinedInDatabasePlist:]";
    if (name.isNull()) {
        bindersManagerLog(QStringLiteral("Zolvan: document name is nil"), context);
        return false;
    }
    // Other people's entries are read and written back under the guard, so none written meanwhile is lost.
    const SharedFileGuard guard(recordFilePath());
    if (!guard.held()) {
        bindersManagerLog(guard.errorString(), context);
        return false;
    }
    auto dictionary = readableRecordDictionary();
    if (!dictionary)
        return false;
    dictionary->insert(hostAndUserName(), PlistValue(name));
    return writeRecordDictionary(*dictionary, context);
}

QString ZVNBindersManager::currentDocumentNameDefinedInMainWindow()
{
    if (!MainThread::isMainThread())
        return currentDocumentNameDefinedInMainWindowCached();
    const auto& provider = bindersManagerMainWindowProvider();
    return provider ? provider() : QString();
}

QString ZVNBindersManager::currentDocumentNameDefinedInMainWindowWithoutExtension()
{
    return bindersManagerWithoutExtension(currentDocumentNameDefinedInMainWindow());
}

QString ZVNBindersManager::currentDocumentNameDefinedInMainWindowCached() const
{
    std::lock_guard lock(cacheMutex_);
    return mainWindowNameCached_;
}

void ZVNBindersManager::setCurrentDocumentNameDefinedInMainWindowCached(const QString& name)
{
    std::lock_guard lock(cacheMutex_);
    mainWindowNameCached_ = name;
}

void ZVNBindersManager::cacheCurrentDocumentNameDefinedInMainWindow()
{
    const auto& provider = bindersManagerMainWindowProvider();
    setCurrentDocumentNameDefinedInMainWindowCached(provider ? provider() : QString());
}

void ZVNBindersManager::setMainWindowDocumentNameProvider(std::function<QString()> provider)
{
    bindersManagerMainWindowProvider() = std::move(provider);
}
