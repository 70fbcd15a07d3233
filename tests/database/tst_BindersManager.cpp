// Each person's current binder in the shared package: records of other hosts and users survive, the
// edition-4 record is taken over once, unreadable and unsafe records never lead anywhere.
#include "TestMain.h"
#include "database/ZVNBindersManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/PathUtilities.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void bindersTestCleanPackage()
{
    QDir(currentDatabasePath()).removeRecursively();
    QDir().mkpath(currentDatabasePath());
}

// QVERIFY returns only from this helper, so a failed open marks the test as failed while the
// calling test goes on. The macro also requires the helper to return void.
void bindersTestWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads the record straight from disk instead of asking the manager, so the tests see what was
// really written. A file that cannot be read gives a default PlistValue rather than a failure
// here.
PlistValue bindersTestRecord()
{
    return PropertyList::readFile(ZVNBindersManager::recordFilePath()).value_or(PlistValue());
}

} // namespace

class BindersManager : public QObject
{
    Q_OBJECT

private slots:
    void init() { bindersTestCleanPackage(); }

    void firstReadCreatesAnEmptyRecord()
    {
        auto& manager = ZVNBindersManager::sharedBindersManager();
        // No recorded name is reported as a null string. The read has a side effect too: init()
        // has just emptied the package, so the dictionary of size 0 found below can only come from
        // this call.
        QVERIFY(manager.currentDocumentNameDefinedInDatabasePlist().isNull());
        const PlistValue record = bindersTestRecord();
        QVERIFY(record.isDictionary());
        QCOMPARE(record.size(), 0);
    }

    void otherUsersKeepTheirBinder()
    {
        // Another user's entry is put in the file before the manager is used, so the manager has
        // to merge its own entry into an existing record instead of writing a new one.
        PlistValue record = PlistValue::dictionary();
        record.insert(QStringLiteral("otherhost-anna"), PlistValue("Firma.ZVda"));
        QVERIFY(PropertyList::writeFile(ZVNBindersManager::recordFilePath(), record, PropertyList::Format::Xml));

        auto& manager = ZVNBindersManager::sharedBindersManager();
        QVERIFY(manager.setCurrentDocumentNameDefinedInDatabasePlist(QStringLiteral("Privat.ZVda")));
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlist(), QStringLiteral("Privat.ZVda"));
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlistWithoutExtension(), QStringLiteral("Privat"));
        const PlistValue after = bindersTestRecord();
        QCOMPARE(after.value(u"otherhost-anna").toString(), QStringLiteral("Firma.ZVda"));
        // The record is one dictionary with a key per host and user. After the write it holds two
        // entries, otherhost-anna with Firma.ZVda and the current user with Privat.ZVda.
        QCOMPARE(after.value(hostAndUserName()).toString(), QStringLiteral("Privat.ZVda"));
    }

    void editionFourRecordIsTakenOverOnce()
    {
        PlistValue legacy = PlistValue::dictionary();
        // The older record has a single name under a fixed key, not one per user, and it is read
        // from infoPath() instead of recordFilePath().
        legacy.insert(QStringLiteral("currentDocumentName"), PlistValue("Alt.ZVda"));
        auto& manager = ZVNBindersManager::sharedBindersManager();
        QVERIFY(PropertyList::writeFile(manager.infoPath(), legacy, PropertyList::Format::Xml));
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlist(), QStringLiteral("Alt.ZVda"));
        // The read above has already stored the name under this user's key, so the getter writes
        // when it takes over an older record.
        QCOMPARE(bindersTestRecord().value(hostAndUserName()).toString(), QStringLiteral("Alt.ZVda"));
        // This user's own record wins from now on.
        QVERIFY(manager.setCurrentDocumentNameDefinedInDatabasePlist(QStringLiteral("Neu.ZVda")));
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlist(), QStringLiteral("Neu.ZVda"));
    }

    void unreadableRecordIsSetAsideBeforeWriting()
    {
        // The XML breaks off after a key, with no value and no closing tags, so it cannot be
        // parsed. It still carries another user's key, which is why its bytes must not simply be
        // overwritten.
        const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>otherhost-anna</key>";
        bindersTestWrite(ZVNBindersManager::recordFilePath(), damaged);
        auto& manager = ZVNBindersManager::sharedBindersManager();
        QVERIFY(manager.setCurrentDocumentNameDefinedInDatabasePlist(QStringLiteral("Privat.ZVda")));
        QFile aside(ZVNBindersManager::recordFilePath() + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged);
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlist(), QStringLiteral("Privat.ZVda"));
    }

    void nilNameChangesNothing()
    {
        auto& manager = ZVNBindersManager::sharedBindersManager();
        QVERIFY(manager.setCurrentDocumentNameDefinedInDatabasePlist(QStringLiteral("Privat.ZVda")));
        // A null name is refused with false and does not clear the entry, so the name set just
        // before is still returned.
        QVERIFY(!manager.setCurrentDocumentNameDefinedInDatabasePlist(QString()));
        QCOMPARE(manager.currentDocumentNameDefinedInDatabasePlist(), QStringLiteral("Privat.ZVda"));
    }

    // Each row is put under the current user's own key, so it is the form of the name that gets it
    // rejected, not a missing entry. "/tmp/x.ZVda" has the right extension but is absolute, and
    // ".Privat.ZVda" has no separator but starts with a dot.
    void unsafeRecordedNamesAreNotUsed_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::newRow("parent folder") << QStringLiteral("../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x.ZVda");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("hidden") << QStringLiteral(".Privat.ZVda");
        QTest::newRow("empty") << QString(QLatin1String(""));
    }
    void unsafeRecordedNamesAreNotUsed()
    {
        QFETCH(QString, recorded);
        PlistValue record = PlistValue::dictionary();
        record.insert(hostAndUserName(), PlistValue(recorded));
        QVERIFY(PropertyList::writeFile(ZVNBindersManager::recordFilePath(), record, PropertyList::Format::Xml));
        QVERIFY(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist().isNull());
    }

    void otherThreadsSeeTheCachedMainWindowBinder()
    {
        QString shown = QStringLiteral("Privat.ZVda");
        // The provider holds a reference to the local variable, so changing shown changes what the
        // main window seems to display without installing the provider again.
        ZVNBindersManager::setMainWindowDocumentNameProvider([&shown] { return shown; });
        auto& manager = ZVNBindersManager::sharedBindersManager(); // caches on the main thread
        shown = QStringLiteral("Firma.ZVda");
        QCOMPARE(manager.currentDocumentNameDefinedInMainWindow(), QStringLiteral("Firma.ZVda"));
        // Waiting for result() keeps the captured reference valid and blocks the main thread
        // meanwhile. The worker therefore gets Privat.ZVda from the cache, although the main
        // thread has just read Firma.ZVda from the provider.
        const QString fromThread =
            QtConcurrent::run([&manager] { return manager.currentDocumentNameDefinedInMainWindow(); }).result();
        QCOMPARE(fromThread, QStringLiteral("Privat.ZVda"));
        // Called for its side effect: on the main thread it refreshes the cached name from
        // Privat.ZVda to Firma.ZVda, which the next worker then sees.
        ZVNBindersManager::sharedBindersManager();
        const QString afterRefresh = QtConcurrent::run([&manager] {
                                         return manager.currentDocumentNameDefinedInMainWindowWithoutExtension();
                                     }).result();
        QCOMPARE(afterRefresh, QStringLiteral("Firma"));
        // The provider is set through a static function and would outlive this test, so it is
        // taken out before the captured local goes away.
        ZVNBindersManager::setMainWindowDocumentNameProvider({});
    }
};

ZV_TEST_CLASS(BindersManager)
#include "tst_BindersManager.moc"
