// The one object through which the rest of the program reaches the binder that is current: the documents
// manager tells it which document that is, and every operation asked of it is carried out by that
// document. Code on a worker thread gets its answer from the main thread, where the documents live; it must
// hand the work it wants done on the document back to the main thread too (MainThread::post).
#pragma once

#include <QMutex>
#include <QPointer>

class ZVNData;
class ZVNDocument;

class ZVNCommonInDocument6And7
{
public:
    static ZVNCommonInDocument6And7& sharedCommonInDocument6And7();

    // The current document, or null ("document was nil" goes to the error log). On a worker the answer is
    // taken on the main thread: never call it from a worker the main thread is waiting for.
    ZVNDocument* document();
    // The current document's data root, or null.
    ZVNData* zvnData();

    // Set on the main thread by the documents manager when a binder has been opened (and to null when it
    // has none); the document opened last is also kept as the cached one.
    void setCurrentDocument(ZVNDocument* document);
    ZVNDocument* cachedDocument() const;
    void setCachedDocument(ZVNDocument* document);
    // A closing document stops being current or cached.
    void documentWillClose(ZVNDocument* document);

private:
    ZVNCommonInDocument6And7() = default;
    ZVNDocument* documentOnMainThread();

    mutable QMutex mutex_;
    QPointer<ZVNDocument> currentDocument_;
    QPointer<ZVNDocument> cachedDocument_;
};
