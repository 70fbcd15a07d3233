// The live update: fetches the update feed, decides what to offer (ZVNLiveUpdateDecision), shows the
// release notes of the offer and downloads its package for the user to install with the desktop's
// package tools. One shared instance for the life of the process, on the main thread; tests make their
// own with an endpoint of theirs.
//
// What the server publishes, under the base path B (the update server's address, then
// "//updates/liveupdate", or "//betabeta/liveupdate" for a build whose resource copy sets "betabetaURL"):
// - B/ZolvanLiveUpdateP.plist, the feed, and B/ZolvanLiveUpdateP.plist.sig, its Ed25519 signature. Besides
//   the stamps of the decision the feed carries "published" (an integer that grows with each feed: a feed
//   older than the last one accepted here is refused, so an old feed cannot be replayed) and "packages":
//   channel ("application" or "beta") -> Debian release number ("12") -> architecture ("amd64") ->
//   {"file": the package's plain file name, "size": its bytes, "sha256": its digest in hex}.
// - B/<language>/ReadMeFree.html, ReadMeBeta.html, AllReadMes.html: release notes (HTML).
// - B/<file> and B/<file>.sig: the package and its signature.
// Nothing is used unless its signature checks against a release key (ZVNLiveUpdateSignature); the package
// must also have the feed's size and digest. It is only offered to the user: nothing downloaded is
// installed, unpacked or run by the application.
#pragma once

#include "platform/PropertyList.h"
#include "services/ZVNLiveUpdateDecision.h"
#include "services/ZVNLiveUpdateView.h"

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class HttpSession;
class QTimer;
class ZVNPluginsManager;

class ZVNLiveUpdateManager : public QObject, public ZVNLiveUpdateViewDelegate
{
    Q_OBJECT

public:
    // Where the updates come from and whom they must be signed by. The application's is configured();
    // tests make their own (their peer's address, authority and proxy, their key).
    struct Endpoint
    {
        QUrl server; // scheme, host and port; invalid when no update server is configured
        QList<QByteArray> keys;
        QList<QSslCertificate> extraAuthorities;
        std::optional<QNetworkProxy> proxy;

        // The configuration's "liveUpdateServer" address and the release keys built into the program.
        static Endpoint configured();
        static QString serverKey() { return QStringLiteral("liveUpdateServer"); }
    };

    // What the manager asks of the application (installed at start-up; tests install their own).
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual bool isInternetReachable() const = 0;
        // A feed was fetched and accepted: the application's gate decides whether to go on
        // (ZVNAppController::lookForUpdates).
        virtual void versionsFetched() = 0;
        // The preference "wantsBetaUpdates".
        virtual bool wantsBeta() const = 0;
        // The window the results are shown in is installed (installView).
        virtual void viewInstalled() {}
    };

    // The running build and system as the decision and the offer see them.
    struct RunningBuild
    {
        PlistValue bundle;    // the resource copy, with the build's stamps
        qint64 systemNumber;  // the Debian release
        QString architecture; // Debian's name: "amd64", "arm64", ...
        QString version;      // "0.1.0"
        QString language;     // "english", "german", "french" or "italian"
        static RunningBuild current();
    };

    ZVNLiveUpdateManager(const Endpoint& endpoint, const RunningBuild& build, const QString& supportFolder,
                         QObject* parent = nullptr);
    ~ZVNLiveUpdateManager() override;
    static ZVNLiveUpdateManager& sharedLiveUpdateManager();

    void installHost(Host* host) { host_ = host; }
    Host* host() const { return host_; }
    void installView(std::unique_ptr<ZVNLiveUpdateView> view);
    ZVNLiveUpdateView* liveUpdateWindowController() const { return view_.get(); }

    // Scheduling. At launch (when reachable) the first fetch runs 0.1 s later; each fetch arms the one
    // pending six-hour timer, replacing any earlier one.
    static constexpr int timerDelaySeconds = 6 * 60 * 60;
    void scheduleFirstCheckAtLaunch();
    // The user's "Check for Updates…": the fetch at once (the caller checked the network).
    void checkAskedByUser();
    void loadVersionsOnServerInThread();
    // Milliseconds to the pending timed check, -1 when none is pending.
    int nextCheckInMs() const;

    // The feed last accepted; empty before the first.
    PlistValue versionsOnServer() const { return currentVersions_; }
    void replaceCurrentVersions(const PlistValue& versions);
    // Decides on the versions and acts (window states, the offer).
    void dealResourceLoaded(const PlistValue& versions);
    ZVNLiveUpdateDecision decision() const;
    PlistValue versionsInBundle() const { return build_.bundle; }
    bool isBeta() const { return build_.bundle.value(QLatin1String("isBeta")).toBool(false); }
    // The Debian release the application runs on (set at start-up; 0 offers nothing).
    void setRunningSystemNumber(qint64 number) { build_.systemNumber = number; }
    // The stored copy of this installation.
    ZVNPluginsManager pluginsManager() const;

    QUrl baseURLPath() const;
    QUrl versionsURL() const;
    QUrl readMeFreeURL() const { return urlForFile(QStringLiteral("ReadMeFree.html"), true); }
    QUrl readMeBetaURL() const { return urlForFile(QStringLiteral("ReadMeBeta.html"), true); }
    QUrl allReadMesURL() const { return urlForFile(QStringLiteral("AllReadMes.html"), true); }
    QUrl urlForFile(const QString& fileName, bool localized) const;
    // The news page of the running version on the web site: "<site>//infos/zv5p-<letter>.html" in lower
    // case, the letter from the interface language ("f", "e", "i", "d"; "g" for any other). Invalid without
    // a site.
    static QUrl infosURL(const QUrl& webSite, const QString& language);

    // News before the update check: a fetched feed whose "infos" stamp is above the one of the news page
    // last shown (stored copy, else resource copy) has news the user has not seen.
    bool areInfosNeededWithInfosDictionary(const PlistValue& versions) const;
    // Shows the news page at `address` in its sheet and stamps it as shown, so that it comes once.
    void displayInfosBeforeVersionsCheck(const QUrl& address);

    // The offer: notes of the decided channel, then its package on "Download".
    void updateApplication();
    void updateBeta();
    void downloadFreeUpdateOrBeta() override;
    void cancelDownload() override;
    bool isDownloading() const { return downloading_; }
    // The verified package of the last download (empty when none).
    QString downloadedPackagePath() const { return packagePath_; }
    // The private folder the packages are downloaded into (made 0700 on use).
    QString updatesFolder() const;
    // Removes partial downloads, and packages not newer than the running build.
    void cleanupUpdate();

    // Release notes for the Help menu: the running channel's, or all of them.
    void showLastReadMe();
    void showAllReadMes();

    bool shouldHideResultWindow() const override { return shouldHideResultWindow_; }
    void setShouldHideResultWindow(bool hide) { shouldHideResultWindow_ = hide; }
    bool isCheckAskedByUser() const override { return updateRequestedByUser_; }
    bool updateRequestedByUser() const { return updateRequestedByUser_; }
    void setUpdateRequestedByUser(bool asked) { updateRequestedByUser_ = asked; }

    // Whether a package file name is one plain name of a Debian package (never a path).
    static bool isPlainPackageName(const QString& name);
    // The package's entry of the feed for this build's channel, release and architecture.
    PlistValue packageEntry(bool beta) const;

private:
    void armTimer();
    void fetchFeed();
    void feedArrived(const QByteArray& feed, const QByteArray& signature);
    void reportFeedFailure(const ZVNError& error);
    void offer(bool beta);
    void fetchNotes(const QUrl& address, std::function<void(const QByteArray&, const ZVNError&)> done);
    void startPackageDownload(const PlistValue& entry, const QByteArray& signature);
    void packageArrived(const PlistValue& entry, const QByteArray& signature, const QString& partialPath);
    void downloadFailed(const ZVNError& error);
    void showFloater();
    void hideFloater();
    ZVNError liveUpdateError(const QString& key, const QString& detail = QString()) const;

    Endpoint endpoint_;
    RunningBuild build_;
    QString supportFolder_;
    Host* host_ = nullptr;
    std::unique_ptr<ZVNLiveUpdateView> view_;
    HttpSession* session_;        // the feed, signatures and notes (small answers)
    HttpSession* packageSession_; // packages, streamed into files
    QTimer* liveUpdateTimer_;
    PlistValue currentVersions_;
    bool shouldHideResultWindow_ = false;
    bool updateRequestedByUser_ = false;
    bool feedFetchRunning_ = false;
    // The channel decided with the offer: its notes and its package go together.
    bool offeredBeta_ = false;
    PlistValue offeredEntry_;
    bool downloading_ = false;
    quint64 downloadGeneration_ = 0; // a cancelled download's late answers are dropped
    quint64 downloadId_ = 0;
    QString packagePath_;
};
