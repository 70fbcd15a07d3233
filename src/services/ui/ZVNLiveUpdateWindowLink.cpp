/*
 * Each call passes straight through a QPointer, which Qt sets to null when the window is
 * destroyed, so a call that comes later does nothing. Arguments go on unchanged in the caller's
 * own stack, and nothing is queued or replayed for a window that is gone. setDelegate alone keeps
 * state: it remembers the delegate it handed over, so that clearing it cannot remove one that came
 * from elsewhere.
 */
#include "services/ui/ZVNLiveUpdateWindowLink.h"

#include "services/ui/ZVNLiveUpdateWindowController.h"

// The window is borrowed: a QPointer does not delete its target. A null window is accepted and
// gives a link that drops its calls.
ZVNLiveUpdateWindowLink::ZVNLiveUpdateWindowLink(ZVNLiveUpdateWindowController* window) : window_(window) {}

// A real delegate replaces whatever the window has; null is passed on only if the window still has
// this link's own. If link A gave M1 and link B then gave M2, clearing A finds M2 instead of M1
// and leaves it in place.
void ZVNLiveUpdateWindowLink::setDelegate(ZVNLiveUpdateViewDelegate* delegate)
{
    // Another link may have given the window to another manager since.
    if (!window_ || (!delegate && window_->delegate() != delegate_))
        return;
    window_->setDelegate(delegate);
    // Kept in step with the window, since the next clearing compares this value with the window's
    // delegate.
    delegate_ = delegate;
}

void ZVNLiveUpdateWindowLink::showFloater()
{
    if (window_)
        window_->showFloater();
}

void ZVNLiveUpdateWindowLink::hideFloater()
{
    if (window_)
        window_->hideFloater();
}

void ZVNLiveUpdateWindowLink::animate(bool running)
{
    if (window_)
        window_->animate(running);
}

void ZVNLiveUpdateWindowLink::displayWaitMessage()
{
    if (window_)
        window_->displayWaitMessage();
}

void ZVNLiveUpdateWindowLink::displayEverythingIsUpToDate()
{
    if (window_)
        window_->displayEverythingIsUpToDate();
}

void ZVNLiveUpdateWindowLink::displayUpdateAvailable()
{
    if (window_)
        window_->displayUpdateAvailable();
}

void ZVNLiveUpdateWindowLink::displayReadMeFree(const QByteArray& html, const ZVNError& error)
{
    if (window_)
        window_->displayReadMeFree(html, error);
}

void ZVNLiveUpdateWindowLink::showLastReadMe(const QByteArray& html, const ZVNError& error)
{
    if (window_)
        window_->showLastReadMe(html, error);
}

void ZVNLiveUpdateWindowLink::showLastInfo(const QUrl& address)
{
    if (window_)
        window_->showLastInfo(address);
}

void ZVNLiveUpdateWindowLink::displayNoInternetConnection()
{
    if (window_)
        window_->displayNoInternetConnection();
}

void ZVNLiveUpdateWindowLink::displayConnectionFailure()
{
    if (window_)
        window_->displayConnectionFailure();
}

void ZVNLiveUpdateWindowLink::displayConnectionFailureWithError(const ZVNError& error)
{
    if (window_)
        window_->displayConnectionFailureWithError(error);
}

void ZVNLiveUpdateWindowLink::displayDownloadSheet()
{
    if (window_)
        window_->displayDownloadSheet();
}

void ZVNLiveUpdateWindowLink::removeDownloadSheetFailure()
{
    if (window_)
        window_->removeDownloadSheetFailure();
}

void ZVNLiveUpdateWindowLink::updateDownloadProgress(double percent)
{
    if (window_)
        window_->updateDownloadProgress(percent);
}

void ZVNLiveUpdateWindowLink::setDownloadMessage(const QString& message)
{
    if (window_)
        window_->setDownloadMessage(message);
}

void ZVNLiveUpdateWindowLink::displayPackageReady(const QString& packagePath)
{
    if (window_)
        window_->displayPackageReady(packagePath);
}

void ZVNLiveUpdateWindowLink::closeAll()
{
    if (window_)
        window_->closeAll();
}

void ZVNLiveUpdateWindowLink::beep()
{
    if (window_)
        window_->beep();
}

bool ZVNLiveUpdateWindowLink::isAnySheetVisible() const
{
    // The pointer test must come first: it stops the evaluation before a destroyed window is
    // asked.
    return window_ && window_->isAnySheetVisible();
}
