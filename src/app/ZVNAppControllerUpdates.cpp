// The application controller's part of the live update: the gate between a fetched feed and the decision,
// the checks at launch and on request, the news shown before a check, the release notes of the Help menu.
#include "app/ZVNAppController.h"

#include "app/ZVNHelpPages.h"
#include "app/ZVNOsSupport.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "platform/Reachability.h"
#include "preferences/ZVNAppsPreferences.h"
#include "services/ZVNLiveUpdateManager.h"
#include "services/ZVNPluginsManager.h"

#include <QTimer>
#include <utility>

// What the live-update manager asks of the application.
class ZVNAppLiveUpdateHost : public ZVNLiveUpdateManager::Host
{
public:
    explicit ZVNAppLiveUpdateHost(ZVNAppController& controller) : controller_(controller) {}

    bool isInternetReachable() const override { return Reachability::isInternetReachable(); }
    void versionsFetched() override
    {
        // Before the main window exists (the welcome window of a first start) there is nowhere to show news
        // or an offer: the feed waits for the window, or the offer would be lost and the day counted.
        if (!controller_.liveUpdateManager().liveUpdateWindowController()) {
            feedWaitsForTheWindow_ = true;
            return;
        }
        lookForInfos();
        controller_.lookForUpdates();
    }
    void viewInstalled() override
    {
        // On the next turn of the event loop: the main window is still being set up.
        if (std::exchange(feedWaitsForTheWindow_, false))
            QTimer::singleShot(0, &controller_, [this] { versionsFetched(); });
    }
    bool wantsBeta() const override { return ZVNAppsPreferences::sharedAppsPreferences().wantsBetaUpdates(); }

private:
    // A feed that announces news the user has not seen shows the news page first, once, unless he asked
    // not to see it any more; the update check follows at once.
    void lookForInfos()
    {
        if (ZVNAppsPreferences::sharedAppsPreferences().doesNotWantInfosDisplayedAnyLonger())
            return;
        ZVNLiveUpdateManager& manager = controller_.liveUpdateManager();
        if (!manager.areInfosNeededWithInfosDictionary(manager.versionsOnServer()))
            return;
        const QUrl address =
            ZVNLiveUpdateManager::infosURL(ServiceHosts::load().address(ZVNHelpPages::helpSiteKey()),
                                           localizedAccessString(QStringLiteral("language")));
        manager.displayInfosBeforeVersionsCheck(address);
    }

    ZVNAppController& controller_;
    bool feedWaitsForTheWindow_ = false;
};

ZVNLiveUpdateManager& ZVNAppController::liveUpdateManager()
{
    if (!liveUpdateManager_)
        setLiveUpdateManager(&ZVNLiveUpdateManager::sharedLiveUpdateManager());
    return *liveUpdateManager_;
}

void ZVNAppController::dropLiveUpdateHost()
{
    if (liveUpdateManager_ && liveUpdateHost_ && liveUpdateManager_->host() == liveUpdateHost_.get())
        liveUpdateManager_->installHost(nullptr);
}

void ZVNAppController::setLiveUpdateManager(ZVNLiveUpdateManager* manager)
{
    dropLiveUpdateHost();
    liveUpdateManager_ = manager;
    if (!manager)
        return;
    if (!liveUpdateHost_)
        liveUpdateHost_ = std::make_shared<ZVNAppLiveUpdateHost>(*this);
    manager->installHost(liveUpdateHost_.get());
    // The decision compares the feed's entries with the Debian release the program runs on.
    manager->setRunningSystemNumber(ZVNOsSupport::sharedOsSupport().currentSystemVersion());
}

void ZVNAppController::scheduleLiveUpdateAtLaunch()
{
    liveUpdateManager().scheduleFirstCheckAtLaunch();
}

void ZVNAppController::lookForUpdatesAskedByUser()
{
    ZVNLiveUpdateManager& manager = liveUpdateManager();
    if (!Reachability::isInternetReachable()) {
        if (manager.liveUpdateWindowController())
            manager.liveUpdateWindowController()->displayNoInternetConnection();
        return;
    }
    manager.checkAskedByUser();
}

bool ZVNAppController::isSilentUpdateRequired(const QDate& today) const
{
    if (liveUpdateManager_ && liveUpdateManager_->isBeta())
        return true;
    const ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    return preferences.hasAutomaticUpdate() && preferences.isLiveUpdateDue(today);
}

void ZVNAppController::lookForUpdates(const QDate& today)
{
    ZVNLiveUpdateManager& manager = liveUpdateManager();
    if (!Reachability::isInternetReachable())
        return;
    if (!manager.updateRequestedByUser() && (shouldNotPerformLiveUpdate_ || !isSilentUpdateRequired(today)))
        return;
    manager.cleanupUpdate();
    manager.setShouldHideResultWindow(true);
    ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    preferences.setLastPerformedLiveUpdate(ZVNAppsPreferences::dateStamp(today));
    preferences.savePreferencesToDisk();
    manager.dealResourceLoaded(manager.versionsOnServer());
}

void ZVNAppController::showLastReadMe(bool allNotes)
{
    if (allNotes)
        liveUpdateManager().showAllReadMes();
    else
        liveUpdateManager().showLastReadMe();
}

void ZVNAppController::synchronizeLiveUpdateCopy()
{
    liveUpdateManager().pluginsManager().synchronizeLiveUpdate();
}
