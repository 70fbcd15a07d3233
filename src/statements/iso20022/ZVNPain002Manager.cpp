/*
 * Keeps a set of report keys in memory and mirrors it in a property list file. Lookups consult the
 * memory only, so load has to run before they can know what earlier runs stored. Adding a key puts
 * it into the set first and then saves, and saving merges the file's current keys into the set
 * before writing the whole set back. Resetting deliberately leaves out that merge.
 */
#include "statements/iso20022/ZVNPain002Manager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileChange.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace {

// An index holds one short key per report ever received; a file far past that is no index of ours.
PlistLimits pain002IndexLimits()
{
    // The same limits apply to loading and to the merge in save, so a file one accepts is not
    // refused by the other for its size.
    PlistLimits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxObjects = 1000 * 1000;
    limits.maxDepth = 4;
    return limits;
}

const char* const kPain002IndexContext = "-[ZVNPain002Manager save]";

void pain002IndexReport(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

} // namespace

QString ZVNPain002Manager::defaultIndexFilePath()
{
    return pain002IndexFolderPath();
}

QString ZVNPain002Manager::indexFilePath() const
{
    // The default is worked out on each call and not stored, so the index follows the current
    // database package.
    return filePath_.isEmpty() ? defaultIndexFilePath() : filePath_;
}

QString ZVNPain002Manager::keyForMsgIdDatestamp(const QString& msgId, const QString& datestamp)
{
    // Only a null part becomes "NULL"; an empty one stays empty. "M1" with a null datestamp gives
    // "M1 | NULL", with an empty one "M1 | ". Both texts go into one arg call, so a "%2" inside a
    // message id is not taken for a placeholder.
    const QString null = QStringLiteral("NULL");
    return QStringLiteral("%1 | %2").arg(msgId.isNull() ? null : msgId,
                                         datestamp.isNull() ? null : datestamp);
}

void ZVNPain002Manager::load()
{
    const QString path = indexFilePath();
    if (!QFileInfo(path).isFile())
        return;
    const std::optional<PlistValue> read = PropertyList::readFile(path, nullptr, pain002IndexLimits());
    if (!read || !read->isArray())
        return;
    for (const PlistValue& item : read->items())
        if (item.isString())
            msgIdsDateStamped_.insert(item.toString());
}

bool ZVNPain002Manager::save()
{
    // The first callback takes in what the file holds, the second writes the result. Merged keys
    // stay in the set, so later lookups also know reports recorded by other copies of the program.
    return SharedFileChange::change(
        indexFilePath(), pain002IndexLimits().maxBytes, {QStringLiteral("index of status reports"), kPain002IndexContext},
        [this](const QByteArray& data, QString* reason) {
            const std::optional<PlistValue> read = PropertyList::read(data, reason, pain002IndexLimits());
            if (!read || !read->isArray()) {
                // When reading failed, PropertyList::read was already given the reason to fill in;
                // only the wrong type needs a text of its own.
                if (read && reason)
                    *reason = QStringLiteral("not an array");
                return false;
            }
            for (const PlistValue& item : read->items())
                if (item.isString())
                    msgIdsDateStamped_.insert(item.toString());
            return true;
        },
        [this](QString* error) { return writeFile(error); }, &pain002IndexReport);
}

bool ZVNPain002Manager::writeFile(QString* error) const
{
    // Sorted, so that equal indexes give equal files.
    QStringList keys(msgIdsDateStamped_.cbegin(), msgIdsDateStamped_.cend());
    // QSet has no defined iteration order, so without sorting the same keys could be written
    // differently each time.
    std::sort(keys.begin(), keys.end());
    PlistValue::Array items;
    items.reserve(size_t(keys.size()));
    for (const QString& key : keys)
        items.emplace_back(key);
    return PropertyList::writeFile(indexFilePath(), PlistValue::array(std::move(items)),
                                   PropertyList::Format::Xml, error);
}

void ZVNPain002Manager::reset()
{
    msgIdsDateStamped_.clear();
    const QString path = indexFilePath();
    // Takes the guard directly instead of going through save, whose merge would bring the
    // forgotten keys back from the file. The guard lives until the function returns and so covers
    // the write. If the guard or the write fails, the set in memory is empty all the same, while
    // the failure is reported.
    const SharedFileGuard guard(path);
    QString error;
    if (!guard.held())
        error = guard.errorString();
    else if (writeFile(&error))
        return;
    pain002IndexReport(QStringLiteral("The index of status reports is not saved: %1").arg(error),
                       kPain002IndexContext);
}

void ZVNPain002Manager::addMsgIdDatestamp(const QString& msgId, const QString& datestamp)
{
    // Saving takes in what another copy saved meanwhile: its keys are never written over.
    msgIdsDateStamped_.insert(keyForMsgIdDatestamp(msgId, datestamp));
    save();
}

bool ZVNPain002Manager::hasFileBeenDownloadedWithMsgIdDatestamp(const QString& msgId,
                                                                const QString& datestamp) const
{
    return msgIdsDateStamped_.contains(keyForMsgIdDatestamp(msgId, datestamp));
}
