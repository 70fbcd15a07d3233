// Hiding binders while a process of another user holds one of them, with real processes and a second user
// id: the held binder is refused with its line and its file stays where it was, byte for byte, while a
// binder nobody holds is hidden in the same pass. The lock is read the way the preferences window's OK
// reads it.
#include "TestMain.h"
#include "app/ZVNHiddenBinders.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int hiddenOtherUserWait = 60000; // a bound for a hang, not a speed target

QByteArray hiddenOtherUserRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The package as a group shares it: every user may write its folder and files, and reach it.
void hiddenOtherUserOpenToEveryone()
{
    const QString root = QDir(zvtest::isolatedRoot()).canonicalPath();
    QString folder = QDir(currentDatabasePath()).canonicalPath();
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    for (const QString& item : QDir(folder).entryList(QDir::Files))
        ::chmod(QFile::encodeName(folder + QLatin1Char('/') + item).constData(), 0666);
    while (folder != root && folder.startsWith(root)) {
        folder = QFileInfo(folder).absolutePath();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }
}

} // namespace

class HiddenBindersOtherUser : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void binderHeldByAnotherUserIsNotHidden()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("a second user id needs root and setpriv");
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        ZVNLock::resetLocks();
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Club")));
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Spare")));
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        hiddenOtherUserOpenToEveryone();

        QProcess holder;
        holder.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral(ZV_LOCK_CONTENDER),
                      QStringLiteral("hold"), QStringLiteral("nobody"), QStringLiteral("there"),
                      QStringLiteral("Club")});
        QVERIFY(holder.waitForReadyRead(hiddenOtherUserWait));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        const ZVNPreferencesContext context = ZVNPreferencesWindow::applicationContext(*window->controller());
        const QString club = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Club"));
        const QByteArray clubBefore = hiddenOtherUserRead(club);
        const ZVNHiddenBinders::Outcome outcome = ZVNHiddenBinders::applyVisibility(
            {{QStringLiteral("Club"), false},
             {QStringLiteral("Private"), true},
             {QStringLiteral("Spare"), false}},
            context.packagePath, context.hiddenFolder, context.currentBinder, context.usedBySomebodyElse);
        holder.kill();
        holder.waitForFinished(hiddenOtherUserWait);

        QCOMPARE(outcome.moved, QStringList{QStringLiteral("Spare")});
        QCOMPARE(outcome.failures.size(), 1);
        QVERIFY2(outcome.failures.first().contains(QStringLiteral("Club")),
                 qPrintable(outcome.failures.first()));
        QCOMPARE(hiddenOtherUserRead(club), clubBefore);
        QVERIFY(!QFileInfo::exists(QDir(context.hiddenFolder).filePath(QStringLiteral("Club.ZVda"))));
        QCOMPARE(ZVNHiddenBinders::rowsOnDisk(context.packagePath, context.hiddenFolder),
                 (QList<ZVNHiddenBinders::Row>{{QStringLiteral("Club"), true},
                                               {QStringLiteral("Private"), true},
                                               {QStringLiteral("Spare"), false}}));
        manager.closeAllDocuments();
    }
};

ZV_TEST_CLASS(HiddenBindersOtherUser)
#include "tst_HiddenBindersOtherUser.moc"
