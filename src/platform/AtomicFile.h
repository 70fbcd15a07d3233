// Writing a file so that it is either wholly replaced or left as it was: every save of the application
// goes through this device (write, then commit()).
//
// The content is written into an unnamed file in the target's folder, synced, given a temporary name
// and renamed over the target; the folder is synced after the rename, so a power cut keeps the old or the
// new file, never a torn one. A process killed between naming and renaming leaves a complete temporary
// beside the target: its name is ".<target>.zvsave-XXXXXXXX", and the next save into that folder removes
// such leftovers once their writer is gone (it holds a lock on its temporary for as long as it runs) and
// they have not changed for a while (a writer on a file system without working locks is not cut off).
// Nothing else in the folder is ever removed.
//
// A new file takes the mode its folder gives (FileSystem::applyNewFileMode: 0600 in a folder private to its
// owner); a replaced file keeps its own, less the group and others bits in a folder private to its owner.
//
// Failures keep the system's reason ("No space left on device"), in errorString(), for the caller's
// message. The device is not thread-safe; several processes may save the same file at once (the last
// commit wins, each sees its own outcome).
#pragma once

#include <QIODevice>
#include <QList>
#include <QString>

class AtomicFile : public QIODevice
{
    Q_OBJECT

public:
    explicit AtomicFile(const QString& path, QObject* parent = nullptr);
    // Discards what was written unless commit() succeeded.
    ~AtomicFile() override;

    // The path given; an existing link is written through (the file it points to is replaced).
    QString fileName() const { return path_; }

    // Only QIODevice::WriteOnly (Text and Unbuffered are accepted and change nothing).
    bool open(OpenMode mode) override;
    // Puts the written content in place; false with errorString() when anything failed, the previous
    // file then untouched. The device is closed either way.
    bool commit();
    // Waits until what was written so far is on the disk, when that is several MB: commit() then waits for
    // the rest only. For a writer with nothing else to write meanwhile (the file has no name before the
    // commit, so this changes nothing that anyone sees). A failure fails the commit.
    void syncWrittenIfMany();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    bool isSequential() const override { return false; }
    bool seek(qint64 position) override;
    qint64 size() const override;

    // Removes the temporaries of saves whose writer is gone and that did not change for `minimumAgeSecs`
    // from the folder; returns how many went. Saves call it on their folder with the default age.
    static int removeStaleTemporaries(const QString& folder, int minimumAgeSecs = 60);
    // True for a name this device gives its temporaries.
    static bool isTemporaryName(const QByteArray& fileName);

    // While one lives on a thread, the commits made there leave making their renames durable to it: it
    // syncs each folder they wrote into once, when it ends (many files into a few folders cost a sync per
    // folder instead of one per file). The files' contents are synced at each commit as always. Whoever
    // reports the files as stored does so after it ended.
    class FolderSyncBatch
    {
    public:
        FolderSyncBatch();
        ~FolderSyncBatch();
        FolderSyncBatch(const FolderSyncBatch&) = delete;
        FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;
        // Folders written into and not synced yet.
        qsizetype pendingFolderCount() const { return folders_.size(); }

    private:
        friend class AtomicFile;
        FolderSyncBatch* outer_ = nullptr;
        QList<QByteArray> folders_;
    };

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool failWith(int errorNumber);
    void discard();

    QString path_;
    QByteArray target_;    // native path of the file replaced (links resolved)
    QByteArray temporary_; // native path of the named temporary; empty while it has no name
    int fd_ = -1;
    bool unnamed_ = false;     // made with O_TMPFILE: it gets its name only at commit
    int writeErrno_ = 0;       // the first failed write; commit() then fails with it
    qint64 notHandedOver_ = 0; // bytes written since the disk was last asked to start writing
    qint64 notSynced_ = 0;     // bytes written since the last sync
    static constexpr qint64 kHandOverBytes = qint64(8) << 20;
};
