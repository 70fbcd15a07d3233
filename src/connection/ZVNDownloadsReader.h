// Reads the statement files a connection downloaded without holding up the window: the files are read on a
// worker, each by the reader its kind and bank call for (ZVNBankFilesToBankEntriesConverter), and their
// entries are handed to the shared statement store on the main thread, in portions small enough that the
// window keeps drawing between them. A file that gives nothing (unreadable, no reader, contents refused, not
// one entry) is not recorded as read: it stays in Downloads for a later re-read and is named among the
// unread. The store is not written here: it is saved with the binder.
//
// readFiles may be called on the main thread only; `done` runs there, unless `context` went away first.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class ZVNDownloadsReader
{
public:
    struct Result
    {
        QSet<QString> read;   // files a reader took
        QSet<QString> unread; // files that gave nothing
        qsizetype entries = 0; // entries read from the files
        int added = 0;         // of those, entries the store did not hold yet
    };

    // Entries handed to the store per turn of the main thread's event loop.
    static constexpr qsizetype handInPortion = 2000;

    static void readFiles(const QStringList& paths, const QString& bank, QObject* context,
                          std::function<void(const Result&)> done);
};
