// The live-update window and its sheets as the update logic drives them (a recording delegate stands in
// for the manager, recording hooks for the desktop and the network): which state each result leaves the
// window in, which sheet ends how and what it tells the manager, and what a page from the network may do
// (load nothing, open only https links in the browser). Off-screen.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "platform/PdfDocument.h"
#include "preferences/ZVNAppsPreferences.h"
#include "services/ZVNLiveUpdateManager.h"
#include "services/ui/ZVNLiveUpdateNotesView.h"
#include "services/ui/ZVNLiveUpdateWindowController.h"
#include "services/ui/ZVNLiveUpdateWindowLink.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

struct WinRecordingDelegate : ZVNLiveUpdateViewDelegate
{
    int downloads = 0;
    int cancels = 0;
    bool hideResult = false;
    bool askedByUser = false;
    void downloadFreeUpdateOrBeta() override { ++downloads; }
    void cancelDownload() override { ++cancels; }
    bool shouldHideResultWindow() const override { return hideResult; }
    bool isCheckAskedByUser() const override { return askedByUser; }
};

// The window with recording hooks, on a main window of its own.
struct WinFixture
{
    QMainWindow mainWindow;
    QTemporaryDir preferencesFolder;
    ZVNAppsPreferences preferences{preferencesFolder.path()};
    WinRecordingDelegate delegate;
    QList<QUrl> opened;
    QStringList shownInFolder;
    QList<QUrl> fetched;
    QList<ZVNLiveUpdateWindowController::PageCompletion> pending;
    QString chosenPdfPath;
    std::unique_ptr<ZVNLiveUpdateWindowController> window;

    WinFixture()
    {
        mainWindow.resize(900, 600);
        mainWindow.show();
        ZVNLiveUpdateWindowController::Hooks hooks;
        hooks.mainWindow = [this] { return &mainWindow; };
        hooks.fetchPage = [this](const QUrl& address, ZVNLiveUpdateWindowController::PageCompletion done) {
            fetched << address;
            pending << std::move(done);
        };
        hooks.openUrl = [this](const QUrl& address) {
            opened << address;
            return true;
        };
        hooks.showInFolder = [this](const QString& path) {
            shownInFolder << path;
            return true;
        };
        hooks.choosePdfPath = [this](QWidget*, const QString&) { return chosenPdfPath; };
        window = std::make_unique<ZVNLiveUpdateWindowController>(preferences, std::move(hooks));
        window->setDelegate(&delegate);
    }
    QMessageBox* alert() const { return qobject_cast<QMessageBox*>(window->lastAlert()); }
};

QPushButton* winButtonOf(QWidget* sheet, const char* name)
{
    return sheet ? sheet->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

QString winShownText(QWidget* sheet)
{
    auto* view = sheet ? sheet->findChild<ZVNLiveUpdateNotesView*>() : nullptr;
    return view ? view->toPlainText() : QString();
}

} // namespace

class LiveUpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void resultStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("hideResult");
        QTest::addColumn<bool>("askedByUser");
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<bool>("visibleAfter");
        // The window is up (showFloater) when each state arrives.
        QTest::newRow("up to date, timed check")
            << "upToDate" << true << false << "versionIsUpToDateMessage" << false;
        QTest::newRow("up to date, asked")
            << "upToDate" << true << true << "versionIsUpToDateMessage" << true;
        QTest::newRow("up to date, shown result")
            << "upToDate" << false << false << "versionIsUpToDateMessage" << true;
        QTest::newRow("update available")
            << "available" << true << false << "newVersionOnServerMessage" << true;
        QTest::newRow("wait, timed check")
            << "wait" << true << true << "waitForUpdateCompletionMessage" << false;
        QTest::newRow("wait, shown") << "wait" << false << false << "waitForUpdateCompletionMessage" << true;
    }
    // A check the user did not ask for that finds nothing leaves the window invisible; asked, it says so
    // with OK; every state stops the spinner.
    void resultStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, hideResult);
        QFETCH(bool, askedByUser);
        QFETCH(QString, messageKey);
        QFETCH(bool, visibleAfter);
        WinFixture fixture;
        fixture.delegate.hideResult = hideResult;
        fixture.delegate.askedByUser = askedByUser;
        ZVNLiveUpdateWindowController& window = *fixture.window;
        window.showFloater();
        window.animate(true);
        QVERIFY(window.spinner()->isVisible());
        if (state == QLatin1String("upToDate"))
            window.displayEverythingIsUpToDate();
        else if (state == QLatin1String("available"))
            window.displayUpdateAvailable();
        else
            window.displayWaitMessage();
        QCOMPARE(window.isVisible(), visibleAfter);
        QCOMPARE(window.messageLabel()->text(), localizedMiscString(messageKey));
        QVERIFY(!window.spinner()->isVisibleTo(&window));
        QCOMPARE(window.okButton()->text(), localizedMiscString(QStringLiteral("buttonTitleOK")));
    }

    void releaseNotesOfAnOffer_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sheetShown");
        QTest::newRow("notes") << QByteArray("<h1>Version 5.3</h1><p>Faster statements.</p>") << QString()
                               << true;
        QTest::newRow("fetch failed") << QByteArray() << QStringLiteral("Host not found") << false;
        QTest::newRow("nothing came") << QByteArray() << QString() << false;
    }
    // Notes that arrive while the window is hidden bring it up first; a failed fetch gives the
    // connection-failure alert on the window, with the reason when there is one, and offers no download.
    void releaseNotesOfAnOffer()
    {
        QFETCH(QByteArray, html);
        QFETCH(QString, error);
        QFETCH(bool, sheetShown);
        WinFixture fixture;
        ZVNLiveUpdateWindowController& window = *fixture.window;
        QVERIFY(!window.isVisible());
        const ZVNError failure = error.isEmpty() ? ZVNError()
                                                 : ZVNError(QStringLiteral("test"), 1,
                                                            {{ZVNError::localizedDescriptionKey(), error}});
        window.displayReadMeFree(html, failure);
        QVERIFY(window.isVisible());
        QCOMPARE(window.readMeFreeSheet()->isVisible(), sheetShown);
        QCOMPARE(window.isAnySheetVisible(), sheetShown);
        if (sheetShown) {
            QVERIFY(winShownText(window.readMeFreeSheet()).contains(QStringLiteral("Faster statements.")));
            QCOMPARE(window.readMeFreeSheet()->parentWidget(), &window);
            QVERIFY(!fixture.alert());
            return;
        }
        QVERIFY(fixture.alert());
        QCOMPARE(fixture.alert()->parentWidget(), &window);
        QCOMPARE(fixture.alert()->text(), localizedAlertString(QStringLiteral("39a")));
        QVERIFY(fixture.alert()->informativeText().startsWith(localizedAlertString(QStringLiteral("39b"))));
        QCOMPARE(fixture.alert()->informativeText().contains(QStringLiteral("Host not found")),
                 !error.isEmpty());
        QCOMPARE(window.messageLabel()->text(),
                 localizedMiscString(QStringLiteral("connectionFailedMessage")));
    }

    void sheetEndings_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<bool>("windowVisible");
        QTest::newRow("notes: Download") << "notes"
                                         << "downloadApplication" << 1 << 0 << true;
        QTest::newRow("notes: Cancel") << "notes"
                                       << "cancelReadMeSheetFree" << 0 << 0 << false;
        QTest::newRow("notes: Escape") << "notes"
                                       << "Escape" << 0 << 0 << false;
        QTest::newRow("notes: everything closed") << "notes"
                                                  << "closeAll" << 0 << 0 << false;
        QTest::newRow("download: Cancel") << "download"
                                          << "cancelDownload" << 0 << 1 << true;
        QTest::newRow("download: Escape") << "download"
                                          << "Escape" << 0 << 1 << true;
        QTest::newRow("download: failed") << "download"
                                          << "failure" << 0 << 0 << true;
        QTest::newRow("download: package ready") << "download"
                                                 << "ready" << 0 << 0 << true;
        QTest::newRow("download: everything closed") << "download"
                                                     << "closeAll" << 0 << 0 << false;
    }
    // What each way out of a sheet tells the manager: only the user's Download starts a download and only
    // the user's Cancel stops one; the sheet ended by the manager itself (a failure, the package, closing
    // everything) tells it nothing back.
    void sheetEndings()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, ending);
        QFETCH(int, downloads);
        QFETCH(int, cancels);
        QFETCH(bool, windowVisible);
        WinFixture fixture;
        ZVNLiveUpdateWindowController& window = *fixture.window;
        QDialog* shown = nullptr;
        if (sheet == QLatin1String("notes")) {
            window.displayReadMeFree("<p>Notes</p>", ZVNError());
            shown = window.readMeFreeSheet();
        } else {
            window.displayDownloadSheet();
            shown = window.downloadSheet();
        }
        QVERIFY(shown->isVisible());
        QVERIFY(window.isAnySheetVisible());
        if (ending == QLatin1String("Escape"))
            QTest::keyClick(shown, Qt::Key_Escape);
        else if (ending == QLatin1String("closeAll"))
            window.closeAll();
        else if (ending == QLatin1String("failure"))
            window.removeDownloadSheetFailure();
        else if (ending == QLatin1String("ready"))
            window.displayPackageReady(QStringLiteral("/tmp/zolvan_5.3_amd64.deb"));
        else
            QTest::mouseClick(winButtonOf(shown, qPrintable(ending)), Qt::LeftButton);
        QVERIFY(!shown->isVisible());
        QVERIFY(!window.isAnySheetVisible());
        QCOMPARE(fixture.delegate.downloads, downloads);
        QCOMPARE(fixture.delegate.cancels, cancels);
        QCOMPARE(window.isVisible(), windowVisible);
        if (ending == QLatin1String("failure"))
            QCOMPARE(shown->result(), int(ZVNLiveUpdateWindowController::DownloadFailed));
    }

    // The window's choices go to the manager that shows itself in it, through the link the application
    // installs: a manager that installs the window later takes it over, and one that goes leaves the window
    // no pointer to itself, without taking the window from the manager that has it now.
    void windowAnswersTheManagerThatShowsItself()
    {
        WinFixture fixture;
        ZVNLiveUpdateWindowController* window = fixture.window.get();
        QTemporaryDir support;
        ZVNLiveUpdateManager::RunningBuild build;
        build.bundle = PlistValue::dictionary();
        build.systemNumber = 12;
        build.architecture = QStringLiteral("amd64");
        const auto manager = [&] {
            return std::make_unique<ZVNLiveUpdateManager>(ZVNLiveUpdateManager::Endpoint(), build,
                                                          support.path());
        };
        const auto as = [](ZVNLiveUpdateManager* manager) {
            return static_cast<ZVNLiveUpdateViewDelegate*>(manager);
        };
        auto first = manager();
        first->installView(std::make_unique<ZVNLiveUpdateWindowLink>(window));
        QCOMPARE(window->delegate(), as(first.get()));
        auto second = manager();
        second->installView(std::make_unique<ZVNLiveUpdateWindowLink>(window));
        QCOMPARE(window->delegate(), as(second.get()));
        first.reset();
        QCOMPARE(window->delegate(), as(second.get()));
        second.reset();
        QVERIFY(!window->delegate());
    }

    void downloadProgress_data()
    {
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("no length: indeterminate") << QList<double>{0, -1, -1} << 0 << 0;
        QTest::newRow("250 of 1000") << QList<double>{0, 25} << 100 << 25;
        QTest::newRow("then 500 more") << QList<double>{0, 25, 75} << 100 << 75;
        QTest::newRow("indeterminate, then a length") << QList<double>{-1, 40} << 100 << 40;
        QTest::newRow("past the announced length") << QList<double>{0, 130} << 100 << 100;
    }
    void downloadProgress()
    {
        QFETCH(QList<double>, steps);
        QFETCH(int, maximum);
        QFETCH(int, value);
        WinFixture fixture;
        fixture.window->setDownloadMessage(QStringLiteral("Downloading"));
        fixture.window->displayDownloadSheet();
        for (double step : steps)
            fixture.window->updateDownloadProgress(step);
        auto* bar =
            fixture.window->downloadSheet()->findChild<QProgressBar*>(QStringLiteral("downloadProgress"));
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), maximum);
        if (maximum > 0)
            QCOMPARE(bar->value(), value);
    }

    // A verified package: the window offers the installer and the folder for that very file, shows the
    // line that installs it and says to restart; the application opens the file, it never runs it.
    void packageReadyOffersInstallerAndFolder()
    {
        WinFixture fixture;
        QTemporaryDir folder;
        const QString package = folder.filePath(QStringLiteral("zolvan_5.3_amd64.deb"));
        fixture.window->displayDownloadSheet();
        fixture.window->displayPackageReady(package);
        ZVNLiveUpdateWindowController& window = *fixture.window;
        QVERIFY(window.isVisible());
        QCOMPARE(window.messageLabel()->text(), localizedMiscString(QStringLiteral("packageReadyMessage")));
        auto* line = window.findChild<QLineEdit*>(QStringLiteral("aptInstallLine"));
        QVERIFY(line && line->isVisible() && line->isReadOnly());
        QCOMPARE(line->text(), QStringLiteral("apt install ./zolvan_5.3_amd64.deb"));
        auto* where = window.findChild<QLabel*>(QStringLiteral("packageFolder"));
        QVERIFY(where->text().contains(QDir::toNativeSeparators(folder.path())));
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("packageRestartNote"))->isVisible());
        QTest::mouseClick(winButtonOf(&window, "openWithInstallerButton"), Qt::LeftButton);
        QTest::mouseClick(winButtonOf(&window, "showInFolderButton"), Qt::LeftButton);
        QCOMPARE(fixture.opened, QList<QUrl>{QUrl::fromLocalFile(package)});
        QCOMPARE(fixture.shownInFolder, QStringList{package});
        // A later check's result no longer offers the package.
        window.displayEverythingIsUpToDate();
        QVERIFY(!line->isVisible());
    }

    void installLineIsOneShellWord_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << QStringLiteral("zolvan_5.3-1_amd64.deb");
        QTest::newRow("space") << QStringLiteral("zolvan 5.3.deb");
        QTest::newRow("quote") << QStringLiteral("it's.deb");
        QTest::newRow("command") << QStringLiteral("$(touch x);`id`.deb");
        QTest::newRow("glob and semicolon") << QStringLiteral("*;ls.deb");
    }
    // The line the user copies into a terminal names the file and nothing else, whatever its name.
    void installLineIsOneShellWord()
    {
        QFETCH(QString, fileName);
        const QString line = ZVNLiveUpdateWindowController::aptInstallLine(fileName);
        QVERIFY(line.startsWith(QStringLiteral("apt install ")));
        QTemporaryDir scratch;
        QProcess shell;
        shell.setWorkingDirectory(scratch.path());
        // The shell reads the line's arguments as a terminal would and prints each on its own line.
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("printf '%s\\n' ") + line.mid(QStringLiteral("apt install ").size())});
        QVERIFY(shell.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
                 QStringLiteral("./") + fileName + QLatin1Char('\n'));
        QCOMPARE(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A page names images and a style sheet, on the network and on this computer: none is loaded.
    void pagesLoadNothingTheyName()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("secret.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        const QUrl local = QUrl::fromLocalFile(picture);
        const QByteArray html =
            "<html><head><link rel=\"stylesheet\" href=\"https://127.0.0.1:9/style.css\"></head>"
            "<body><p>News</p><img src=\"" +
            local.toEncoded() + "\"><img src=\"" + picture.toUtf8() +
            "\"><img src=\"https://127.0.0.1:9/track.png\"></body></html>";
        ZVNLiveUpdateNotesView view;
        view.showPage(html);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.toPlainText().contains(QStringLiteral("News")));
        // What the document holds for each name: never the picture's red pixels, never the file's bytes.
        const auto loaded = [&view](int type, const QUrl& name) {
            const QVariant resource = view.document()->resource(type, name);
            if (resource.typeId() == QMetaType::QImage || resource.typeId() == QMetaType::QPixmap) {
                const QImage shown = resource.typeId() == QMetaType::QImage
                                         ? qvariant_cast<QImage>(resource)
                                         : qvariant_cast<QPixmap>(resource).toImage();
                return !shown.isNull() && shown.pixelColor(0, 0) == QColor(Qt::red);
            }
            return resource.isValid() && !resource.toByteArray().isEmpty();
        };
        for (const QUrl& name : {local, QUrl(picture), QUrl(QStringLiteral("https://127.0.0.1:9/track.png"))})
            QVERIFY2(!loaded(QTextDocument::ImageResource, name), qPrintable(name.toString()));
        QVERIFY(!loaded(QTextDocument::StyleSheetResource,
                        QUrl(QStringLiteral("https://127.0.0.1:9/style.css"))));
    }

    void onlyHttpsLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://www.example.ch/news/5.3") << true;
        QTest::newRow("http") << QStringLiteral("http://www.example.ch/news") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("mail") << QStringLiteral("mailto:someone@example.ch") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("relative") << QStringLiteral("other.html") << false;
        QTest::newRow("https with a user") << QStringLiteral("https://bank.ch@evil.example/") << false;
        QTest::newRow("https without host") << QStringLiteral("https:///path") << false;
    }
    // A link clicked in the news page goes to the browser when it is https, nowhere else; the sheet keeps
    // its page either way.
    void onlyHttpsLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        WinFixture fixture;
        fixture.window->showLastInfo(QUrl(QStringLiteral("https://www.example.ch/infos/zv5p-e.html")));
        QCOMPARE(fixture.pending.size(), 1);
        const QByteArray page = "<p>Read <a href=\"" + link.toUtf8() + "\">more</a>.</p>";
        fixture.pending.at(0)(page, ZVNError());
        QDialog* sheet = fixture.window->lastInfosSheet();
        auto* view = sheet->findChild<ZVNLiveUpdateNotesView*>();
        QVERIFY(view->toHtml().contains(QStringLiteral("more")));
        const QString before = view->toHtml();
        emit view->anchorClicked(QUrl(link));
        QCOMPARE(fixture.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(fixture.opened.at(0), QUrl(link));
        QCOMPARE(view->toHtml(), before);
        QVERIFY(sheet->isVisible());
    }

    // The news sheet hangs on the main window, shows the box as the preference says and stores the box at
    // once; a page that arrives late (a second request made meanwhile) is not shown; a failed fetch says so
    // in the sheet.
    void newsSheet()
    {
        WinFixture fixture;
        fixture.preferences.setDoesNotWantInfosDisplayedAnyLonger(true);
        const QUrl address(QStringLiteral("https://www.example.ch/infos/zv5p-d.html"));
        fixture.window->showLastInfo(address);
        QDialog* sheet = fixture.window->lastInfosSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->parentWidget(), &fixture.mainWindow);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(fixture.window->isAnySheetVisible());
        QCOMPARE(fixture.fetched, QList<QUrl>{address});
        auto* box = sheet->findChild<QCheckBox*>(QStringLiteral("dontDisplayInfoCheckBox"));
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!fixture.preferences.doesNotWantInfosDisplayedAnyLonger());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(fixture.preferences.doesNotWantInfosDisplayedAnyLonger());

        fixture.window->showLastInfo(address);
        QCOMPARE(fixture.pending.size(), 2);
        fixture.pending.at(0)("<p>Old page</p>", ZVNError());
        QVERIFY(!winShownText(sheet).contains(QStringLiteral("Old page")));
        fixture.pending.at(1)({},
                              ZVNError(QStringLiteral("test"), 2,
                                       {{ZVNError::localizedDescriptionKey(), QStringLiteral("Timed out")}}));
        QVERIFY(winShownText(sheet).contains(localizedMiscString(QStringLiteral("connectionFailedMessage"))));
        QVERIFY(winShownText(sheet).contains(QStringLiteral("Timed out")));
        QTest::mouseClick(winButtonOf(sheet, "okLastInfo"), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        QVERIFY(!fixture.window->isAnySheetVisible());
    }

    void newsAsPdf_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("name without extension") << QStringLiteral("News") << QStringLiteral("News.pdf");
        QTest::newRow("name with extension") << QStringLiteral("Neu.PDF") << QStringLiteral("Neu.PDF");
        QTest::newRow("folder missing") << QStringLiteral("missing/News.pdf") << QString();
        QTest::newRow("cancelled") << QString() << QString();
    }
    // "Save as PDF" writes the page shown as a whole PDF file, or tells why it could not and leaves no file.
    void newsAsPdf()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        WinFixture fixture;
        QTemporaryDir folder;
        fixture.chosenPdfPath = chosen.isEmpty() ? QString() : folder.filePath(chosen);
        fixture.window->showLastInfo(QUrl(QStringLiteral("https://www.example.ch/infos/zv5p-e.html")));
        fixture.pending.at(0)("<h1>Quarterly news</h1><p>Statements read faster.</p>", ZVNError());
        QTest::mouseClick(winButtonOf(fixture.window->lastInfosSheet(), "saveAsPDF"), Qt::LeftButton);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        if (written.isEmpty()) {
            QCOMPARE(files, QStringList());
            QCOMPARE(bool(fixture.alert()), !chosen.isEmpty());
            return;
        }
        QCOMPARE(files, QStringList{written});
        QVERIFY(!fixture.alert());
        QString error;
        const std::unique_ptr<PdfDocument> pdf = PdfDocument::open(folder.filePath(written), &error);
        QVERIFY2(pdf, qPrintable(error));
        QVERIFY(pdf->pageText(0).contains(QStringLiteral("Statements read faster.")));
    }

    // Release notes from the Help menu hang on the main window; asked for again while they are up, they
    // stay as they are.
    void helpMenuReleaseNotes()
    {
        WinFixture fixture;
        fixture.window->showLastReadMe("<p>All about 5.3</p>", ZVNError());
        QDialog* sheet = fixture.window->lastReadMeSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->parentWidget(), &fixture.mainWindow);
        QVERIFY(!fixture.window->isVisible());
        fixture.window->showLastReadMe("<p>Something else</p>", ZVNError());
        QVERIFY(winShownText(sheet).contains(QStringLiteral("All about 5.3")));
        QTest::mouseClick(winButtonOf(sheet, "okLastReadMe"), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        // A failure while the floater is hidden: the alert goes on the main window.
        fixture.window->showLastReadMe({}, ZVNError());
        QVERIFY(fixture.alert());
        QCOMPARE(fixture.alert()->parentWidget(), &fixture.mainWindow);
    }
};

ZV_TEST_CLASS(LiveUpdateWindow)
#include "tst_LiveUpdateWindow.moc"
