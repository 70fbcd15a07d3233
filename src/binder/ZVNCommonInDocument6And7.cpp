/*
 * Answers from any thread which binder document is current, with one mutex guarding the current
 * and cached pointers. Both routes through document() end in documentOnMainThread, which prefers
 * the current document and falls back on the cached one. Setting a document also wakes the bills
 * that are waiting.
 */
#include "binder/ZVNCommonInDocument6And7.h"

#include "binder/ZVNDocument.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/MainThread.h"

ZVNCommonInDocument6And7& ZVNCommonInDocument6And7::sharedCommonInDocument6And7()
{
    static ZVNCommonInDocument6And7 shared;
    return shared;
}

ZVNDocument* ZVNCommonInDocument6And7::document()
{
    ZVNDocument* answer = nullptr;
    if (MainThread::isMainThread())
        answer = documentOnMainThread();
    else
        MainThread::runAndWait([this, &answer] { answer = documentOnMainThread(); });
    return answer;
}

ZVNDocument* ZVNCommonInDocument6And7::documentOnMainThread()
{
    QMutexLocker lock(&mutex_);
    ZVNDocument* answer = currentDocument_ ? currentDocument_.data() : cachedDocument_.data();
    // A QPointer turns null only when its object is deleted, so a document closed but still alive
    // is ruled out here.
    if (answer && answer->isClosed())
        answer = nullptr;
    // Unlocked before reporting: the mutex is not recursive, so error code that came back to this
    // class would wait for itself.
    lock.unlock();
    if (!answer)
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("document was nil"), "-[ZVNCommonInDocument6And7 document]");
    return answer;
}

ZVNData* ZVNCommonInDocument6And7::zvnData()
{
    ZVNDocument* current = document();
    return current ? &current->zvnData() : nullptr;
}

void ZVNCommonInDocument6And7::setCurrentDocument(ZVNDocument* document)
{
    {
        QMutexLocker lock(&mutex_);
        currentDocument_ = document;
        // A null document leaves the cached one in place, so document() can still answer with it.
        if (document)
            cachedDocument_ = document;
    }
    // Bills that waited for this binder go on now.
    if (document && !queue_.isEmpty())
        scheduleRetry();
}

ZVNDocument* ZVNCommonInDocument6And7::cachedDocument() const
{
    QMutexLocker lock(&mutex_);
    return cachedDocument_.data();
}

void ZVNCommonInDocument6And7::setCachedDocument(ZVNDocument* document)
{
    QMutexLocker lock(&mutex_);
    cachedDocument_ = document;
}

void ZVNCommonInDocument6And7::documentWillClose(ZVNDocument* document)
{
    {
        QMutexLocker lock(&mutex_);
        // After setCurrentDocument both pointers hold the same document, hence two separate tests.
        if (currentDocument_ == document)
            currentDocument_ = nullptr;
        if (cachedDocument_ == document)
            cachedDocument_ = nullptr;
    }
    billBinderWillClose(document);
}
