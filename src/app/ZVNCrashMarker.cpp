#include "app/ZVNCrashMarker.h"

#include "database/ZVNLock.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

namespace {

std::optional<PlistValue> crashMarkerRead(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    auto value = PropertyList::readFile(path);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return value;
}

} // namespace

ZVNCrashMarker::ZVNCrashMarker(const QString& packagePath, const QString& userKey)
    : packagePath_(packagePath), userKey_(userKey.isEmpty() ? currentUserKey() : userKey)
{}

QString ZVNCrashMarker::currentUserKey()
{
    const ZVNLock::Identity me = ZVNLock::processIdentity();
    return me.host + QLatin1Char('-') + me.userName;
}

QString ZVNCrashMarker::path() const
{
    return QDir(packagePath_).filePath(fileName());
}

bool ZVNCrashMarker::hasEntryForUser() const
{
    const auto dictionary = crashMarkerRead(path());
    return dictionary && dictionary->contains(userKey_);
}

bool ZVNCrashMarker::mark(const QDateTime& moment)
{
    PlistValue dictionary = crashMarkerRead(path()).value_or(PlistValue::dictionary());
    dictionary.insert(userKey_, PlistValue::fromDateTime(moment));
    return PropertyList::writeFile(path(), dictionary, PropertyList::Format::Xml);
}

void ZVNCrashMarker::removeEntry()
{
    auto dictionary = crashMarkerRead(path());
    if (!dictionary) {
        // An unreadable marker holds nothing anybody could use; a missing one needs nothing.
        QFile::remove(path());
        return;
    }
    dictionary->remove(userKey_);
    if (dictionary->size() > 0)
        PropertyList::writeFile(path(), *dictionary, PropertyList::Format::Xml);
    else
        QFile::remove(path());
}
