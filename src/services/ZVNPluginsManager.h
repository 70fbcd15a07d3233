// The stored copy of the update feed: "ZolvanLiveUpdateP.plist" in the program's support folder, the
// stamps this installation last handled ("application": the last update downloaded, "infos": the news page)
// and the serial of the last feed accepted ("published", so that an older feed is refused later; kept in a
// record of its own as well, see lastAcceptedFeed). It is
// made from the resource copy when a binder opens and is written atomically: a write that dies half way
// leaves the previous copy. A value over a folder and the resource copy; the shared one uses the program's.
#pragma once

#include "platform/PropertyList.h"

#include <QString>
#include <optional>

class ZVNPluginsManager
{
public:
    ZVNPluginsManager(const QString& supportFolder, const PlistValue& bundle);
    static ZVNPluginsManager sharedPluginsManager();

    QString liveUpdateFileURL() const;
    // The stored copy (None when absent or unreadable) and the resource copy.
    PlistValue liveUpdateDictionaryOnDisk() const;
    PlistValue liveUpdateDictionaryInBundle() const { return bundle_; }
    bool isVersionsOnDiskMoreRecentThanVersionsInBundle() const;
    // Replaces the stored copy with the resource copy unless the stored one is more recent; the serial of
    // the last accepted feed is kept either way.
    void synchronizeLiveUpdate();
    // Stores a new "application" stamp (nothing for none).
    void updateDateStampApplication(std::optional<qint64> stamp);
    // Stores the "infos" stamp of the news page last shown by itself.
    void updateDateStampInfos(qint64 stamp);
    // The "infos" stamp of the news page last shown: the stored copy's, else the resource copy's.
    qint64 infosStamp() const;
    bool writeLiveUpdateDictionaryToDisk(const PlistValue& dictionary);

    // The serial of the last accepted feed: the greater of the stored copy's and of a small record of its
    // own beside it, so that a damaged or lost stored copy does not let an older feed in again. Setting it
    // writes both (each atomically); true when both were written.
    qint64 lastAcceptedFeed() const;
    bool setLastAcceptedFeed(qint64 published);
    QString acceptedFeedRecordPath() const;

private:
    static qint64 number(const PlistValue& dictionary, const char* key);
    qint64 recordedAcceptedFeed() const;
    void updateDateStamp(const QString& key, qint64 stamp);

    QString folder_;
    PlistValue bundle_;
};
