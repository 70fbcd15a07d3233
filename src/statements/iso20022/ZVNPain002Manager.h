// The index of the pain.002 status reports already applied, shared by all binders: a report is known by its
// message identification and creation time, so that a report a bank delivers again on a later connection
// changes nothing the second time. Kept as an XML property list (an array of keys) in the file
// "PAIN002_Index" at the top of the database package, which every copy of the program on the database
// shares: each change is made under the file's guard to the keys the file holds then, and written atomically
// at once (SharedFileChange). The ISO intake holds one instance for the process; main thread only.
#pragma once

#include <QSet>
#include <QString>

class ZVNPain002Manager
{
public:
    // An empty index that reads and writes the file of the current database package.
    ZVNPain002Manager() = default;
    // An empty index kept in that file instead (tests).
    explicit ZVNPain002Manager(const QString& indexFilePath) : filePath_(indexFilePath) {}

    // The file of the current database package.
    static QString defaultIndexFilePath();
    QString indexFilePath() const;
    // "<msgId> | <datestamp>", "NULL" standing for a missing part.
    static QString keyForMsgIdDatestamp(const QString& msgId, const QString& datestamp);

    // Adds the keys of the file to those held; an absent or unreadable file adds nothing.
    void load();
    // Writes every key held with those the file holds now, atomically and under the file's guard; a failed
    // write (reported) leaves the keys known to this process only.
    bool save();
    // Forgets every key and saves.
    void reset();
    // Remembers the report and saves, with the keys the file holds merged in first.
    void addMsgIdDatestamp(const QString& msgId, const QString& datestamp);
    bool hasFileBeenDownloadedWithMsgIdDatestamp(const QString& msgId, const QString& datestamp) const;

    const QSet<QString>& msgIdsDateStamped() const { return msgIdsDateStamped_; }

private:
    bool writeFile(QString* error) const;

    QString filePath_;
    QSet<QString> msgIdsDateStamped_;
};
