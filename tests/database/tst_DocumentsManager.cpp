// The documents manager on a temporary package: the package and its binders made, renamed, deleted and
// switched; names from outside kept to one path component; a binder that cannot be opened never recorded;
// payments moved between binders without loss or doubling.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentQR.h"
#include "platform/KeyedArchiver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

// The manager is one shared instance, so a binder that one test leaves open stays open until
// documentsTestFreshPackage closes it.
ZVNDocumentsManager& documentsTestManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

// The order matters: open binders are closed before their folder is removed, so that no later save
// writes into the new package. Private is then made on empty ground. A failed QVERIFY returns from
// this helper only, but as init() calls it, Qt Test then skips the test function.
void documentsTestFreshPackage()
{
    documentsTestManager().closeAllDocuments();
    // A fixed identity tells this test's own locks from those that documentsTestForeignLock writes
    // as anna.
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(currentDatabasePath()).removeRecursively();
    QVERIFY(documentsTestManager().createEmptyDatabase(QStringLiteral("Private")));
}

std::shared_ptr<Payment> documentsTestPayment(const QString& beneficiary, int amount)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setAmount(Decimal(amount));
    return payment;
}

// Duplicates stay in the list, so a payment taken in twice would give Rent, Rent and fail the
// comparison with a single Rent.
QStringList documentsTestBeneficiaries(const ZVNDocument& document)
{
    QStringList names;
    for (const auto& payment : document.zvnData().currentPaymentsArray())
        names << payment->beneficiary();
    return names;
}

// Another user's lock on a binder, as that user's program would write it.
void documentsTestForeignLock(const QString& binder)
{
    // The lock is taken under whatever identity is set at that moment, so the identity is swapped
    // around the one call. It has to be put back, or the manager would act as anna and the lock
    // would count as its own.
    const auto me = ZVNLock::processIdentity();
    ZVNLock::setProcessIdentity({QStringLiteral("anna"), QStringLiteral("elsewhere"), QStringLiteral("9")});
    QVERIFY(ZVNLock::locks()->lockDocument(binder));
    ZVNLock::setProcessIdentity(me);
}

// The freedesktop Trash of the test's own data folder.
QString documentsTestTrash()
{
    // Two steps up from the package: for a package /t/data/Base.ZVdc this is /t/xdg-data. It lies
    // outside the package, so removing the package before a test does not touch it.
    return QDir(currentDatabasePath()).filePath(QStringLiteral("../../xdg-data"));
}

// The search goes through subfolders because the Trash keeps its files below the data folder.
// Nothing here empties it between tests, so a hit proves something only for a name that no other
// test deletes.
bool documentsTestTrashHolds(const QString& fileName)
{
    QDirIterator it(documentsTestTrash(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

} // namespace

// Each test starts with one binder, Private, open and locked. The tests then compare what the
// manager answers with what it left behind: the lock entries, the recorded current name and the
// files on disk, often read back through a second ZVNDocument.
class DocumentsManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The folder must exist before the next line, as canonicalPath() returns an empty string
        // for a missing one. This runs once, ahead of any deletion, so deleted binders land here
        // and not in the Trash of the person running the tests.
        QDir().mkpath(documentsTestTrash());
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(documentsTestTrash()).canonicalPath()));
    }
    // Qt Test calls this before each data row too, so the rows of one test do not see each other's
    // binders.
    void init() { documentsTestFreshPackage(); }
    void cleanupTestCase() { documentsTestManager().closeAllDocuments(); }

    void packageCreatedWithItsFirstBinder()
    {
        auto& manager = documentsTestManager();
        const QDir package(currentDatabasePath());
        QVERIFY(package.exists(QStringLiteral("Downloads")));
        QVERIFY(package.exists(QStringLiteral("EDocuments")));
        QVERIFY(package.exists(edition4DatabaseInfoFileName()));
        QCOMPARE(manager.binderNames(), QStringList{QStringLiteral("Private")});
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QVERIFY(ZVNLock::locks()->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Private")));
        // The recorded name carries the extension, while binderNames() and currentBinderName()
        // give it without.
        QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                 QStringLiteral("Private.ZVda"));

        // A second package at the same place sets the first one aside instead of replacing it.
        manager.closeAllDocuments();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Fresh")));
        QCOMPARE(manager.binderNames(), QStringList{QStringLiteral("Fresh")});
        // The two are the new package and the one set aside, which keeps its extension. The latter
        // stays on disk, since documentsTestFreshPackage removes only the package at the current
        // path. The exact count therefore needs this test to run before any other that sets a
        // package aside.
        const QStringList packages =
            QDir(QFileInfo(currentDatabasePath()).absolutePath()).entryList({QStringLiteral("*.ZVdc")});
        QCOMPARE(packages.size(), 2);
    }

    void newBinderNamesAreSafeAndUnique_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "Business" << "Business";
        // Private exists from init(), and the first free number tried for a taken name is 2.
        QTest::newRow("taken") << "Private" << "Private-2";
        // A binder in the Hidden Binders folder also counts as taken, although it is not at the
        // top of the package.
        QTest::newRow("hidden") << "Old" << "Old-2";
        QTest::newRow("slash") << "a/b" << "a|b";
        // The leading dots become underscores and each slash a bar, so the parts .., /, .., /,
        // evil turn into __, |, .., |, evil. The dots in the middle stay, because without slashes
        // they no longer name a folder.
        QTest::newRow("climbing") << "../../evil" << "__|..|evil";
        // A typed extension is cut off before the manager adds its own, so the file is Firm.ZVda
        // and not Firm.ZVda.ZVda.
        QTest::newRow("extension") << "Firm.ZVda" << "Firm";
        // An empty expectation means that the manager picks the name itself; the test then skips
        // the comparison but still makes its other checks.
        QTest::newRow("blank") << "   " << "";
    }
    void newBinderNamesAreSafeAndUnique()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The folder comes first, as QFile creates a file but not its parent folders. An empty
        // file is enough to occupy the name Old.
        QDir(currentDatabasePath()).mkpath(QStringLiteral("Hidden Binders"));
        QFile(QDir(currentDatabasePath()).filePath(QStringLiteral("Hidden Binders/Old.ZVda")))
            .open(QIODevice::WriteOnly);
        QString created;
        QVERIFY(documentsTestManager().createDocumentNamed(typed, &created));
        if (!expected.isEmpty())
            QCOMPARE(created, expected);
        QVERIFY(isPlainFileName(created + QStringLiteral(".ZVda")));
        QVERIFY(QFileInfo::exists(QDir(currentDatabasePath()).filePath(created + QStringLiteral(".ZVda"))));
        QCOMPARE(documentsTestManager().currentBinderName(), created);
        // The binder shown before is no longer held.
        QCOMPARE(ZVNLock::locks()->documentNamesWithoutExtensionInLocks(), QStringList{created});
    }

    void newBinderFromAnotherKeepsOnlyItsAddressData()
    {
        auto& manager = documentsTestManager();
        // The payment is added only in memory here and no save is asked for, so the file can hold
        // it later only if making the copy saved the source.
        manager.currentDocument()->addPayment(documentsTestPayment(QStringLiteral("Rent"), 100));
        QString created;
        QVERIFY(manager.createNewDocumentNamedWithPartialDataFrom(QStringLiteral("Copy"),
                                                                   QStringLiteral("Private.ZVda"), &created));
        QCOMPARE(created, QStringLiteral("Copy"));
        QVERIFY(manager.currentDocument()->zvnData().currentPaymentsArray().isEmpty());
        // The source was saved first: its payment is in its file.
        ZVNDocument source;
        // A second document object reads the file itself, so the check does not depend on what the
        // manager holds in memory.
        QVERIFY(source.readFromURL(QDir(currentDatabasePath()).filePath(QStringLiteral("Private.ZVda"))));
        QCOMPARE(documentsTestBeneficiaries(source), QStringList{QStringLiteral("Rent")});
        source.closeSuper();
        // The source must be a plain file name as well; one with a folder part makes the call
        // return false.
        QVERIFY(!manager.createNewDocumentNamedWithPartialDataFrom(QStringLiteral("X"),
                                                                    QStringLiteral("../Private.ZVda")));
    }

    // Renaming has to change four things together: the file, the manager's current name, the lock
    // entry and the recorded name. The second half then checks that the open document also saves
    // to the new place.
    void renamedBinderIsSavedAndLockedUnderItsNewName()
    {
        auto& manager = documentsTestManager();
        QString given;
        QVERIFY(manager.renameCurrentDocument(QStringLiteral("Home/2025"), &given));
        QCOMPARE(given, QStringLiteral("Home|2025"));
        QCOMPARE(manager.binderNames(), QStringList{given});
        QCOMPARE(manager.currentBinderName(), given);
        auto lock = ZVNLock::locks();
        QCOMPARE(lock->documentNamesWithoutExtensionInLocks(), QStringList{given});
        QVERIFY(!lock->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Private")));
        QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                 given + QStringLiteral(".ZVda"));

        // A later change reaches the renamed file, and the old name never comes back.
        manager.currentDocument()->addPayment(documentsTestPayment(QStringLiteral("Tax"), 5));
        QVERIFY(manager.closeCurrentDocument());
        // A document still tied to its old path would have written Private.ZVda again when it was
        // closed with the new payment.
        QVERIFY(!QFileInfo::exists(QDir(currentDatabasePath()).filePath(QStringLiteral("Private.ZVda"))));
        ZVNDocument reread;
        QVERIFY(reread.readFromURL(QDir(currentDatabasePath()).filePath(given + QStringLiteral(".ZVda"))));
        QCOMPARE(documentsTestBeneficiaries(reread), QStringList{QStringLiteral("Tax")});
        reread.closeSuper();
    }

    void renameRefusesTakenAndEmptyNames()
    {
        auto& manager = documentsTestManager();
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Business")));
        QVERIFY(!manager.renameCurrentDocument(QStringLiteral("Private")));
        // A blank name is refused here, whereas createDocumentNamed answers one by choosing a
        // name.
        QVERIFY(!manager.renameCurrentDocument(QStringLiteral(" ")));
        QString given;
        // With the extension cut off this is the binder's own present name. It must not count as
        // taken, so the call succeeds and gives Business, not Business-2.
        QVERIFY(manager.renameCurrentDocument(QStringLiteral("Business.ZVda"), &given));
        QCOMPARE(given, QStringLiteral("Business"));
        // The names are expected in alphabetical order, not in the order the binders were made.
        QCOMPARE(manager.binderNames(), (QStringList{QStringLiteral("Business"), QStringLiteral("Private")}));
    }

    void deletedBinderGoesToTheTrashAndItsLockIsReleased()
    {
        auto& manager = documentsTestManager();
        // The new binder becomes the current one, so the deletion that follows hits Gone and
        // leaves Private to be opened in its place.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Gone")));
        QVERIFY(manager.deleteCurrentDocument());
        QCOMPARE(manager.binderNames(), QStringList{QStringLiteral("Private")});
        QVERIFY(documentsTestTrashHolds(QStringLiteral("Gone.ZVda")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QVERIFY(!ZVNLock::locks()->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Gone")));

        // The last binder is replaced by a new one with the default title.
        QVERIFY(manager.deleteCurrentDocument());
        // A package is never left without a binder by this call: deleting the only one gives a
        // count of 1, not 0, and the replacement is already open.
        QCOMPARE(manager.binderNames().size(), 1);
        QVERIFY(manager.binderNames().first() != QStringLiteral("Private"));
        QCOMPARE(manager.currentBinderName(), manager.binderNames().first());
    }

    void structureChangesRefusedWhileSomebodyElseUsesTheDatabase()
    {
        auto& manager = documentsTestManager();
        // Making Shared also switches to it and gives up the lock on Private, which is what lets
        // anna take that lock on the next line.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Shared")));
        documentsTestForeignLock(QStringLiteral("Private"));
        // The current binder, Shared, is held by this process itself, yet all three calls are
        // refused: a foreign lock on one binder blocks structural changes to the whole package.
        QVERIFY(!manager.createDocumentNamed(QStringLiteral("More")));
        QVERIFY(!manager.renameCurrentDocument(QStringLiteral("Renamed")));
        QVERIFY(!manager.deleteCurrentDocument());
        QCOMPARE(manager.binderNames(), (QStringList{QStringLiteral("Private"), QStringLiteral("Shared")}));
        // Nor can the other user's binder be opened.
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        // The refused switch must leave the former binder current, so that the user is not left
        // with none.
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Shared"));

        // An unreadable lock file may hold anybody's lock: it refuses as well.
        ZVNLock::resetLocks();
        QFile locks(ZVNLock::lockFilePath());
        // WriteOnly empties the file, so anna's entry is gone and the next refusal can come only
        // from the garbage.
        QVERIFY(locks.open(QIODevice::WriteOnly));
        locks.write("garbage");
        locks.close();
        QVERIFY(!manager.createDocumentNamed(QStringLiteral("More")));
        ZVNLock::resetLocks();
        // The same call with the same name now goes through, which shows that the lock file alone
        // had stopped it.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("More")));
    }

    // Opening can fail after the lock on the new binder was taken, so the test checks that no
    // trace of the attempt is left: the recorded name, the current binder and the lock entries are
    // as before.
    void binderThatFailsToOpenIsNotRecorded()
    {
        auto& manager = documentsTestManager();
        QFile broken(QDir(currentDatabasePath()).filePath(QStringLiteral("Broken.ZVda")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a binder");
        broken.close();
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Broken.ZVda")));
        QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                 QStringLiteral("Private.ZVda"));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QVERIFY(!ZVNLock::locks()->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Broken")));
        // The name is refused for its folder part, even though its last component is that of an
        // existing binder.
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("../Private.ZVda")));
    }

    // A transfer does not open the receiving binder. The payments leave the sender and wait in the
    // transfer file under the receiver's name, and they are taken in when that binder is next
    // opened. Two receivers are used to show that one binder's import leaves the other's entry
    // alone.
    void transferredPaymentsReachTheirBinderOnce()
    {
        auto& manager = documentsTestManager();
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Firm")));
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Club")));
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        // This pointer is used only until the switch to Firm; after each switch the test asks for
        // currentDocument() again.
        auto* sender = manager.currentDocument();
        const auto rent = documentsTestPayment(QStringLiteral("Rent"), 10);
        const auto fee = documentsTestPayment(QStringLiteral("Fee"), 20);
        sender->addPayment(rent);
        sender->addPayment(fee);
        sender->addPayment(documentsTestPayment(QStringLiteral("Stays"), 1));
        QVERIFY(manager.transferPaymentsToBinder({rent}, QStringLiteral("Firm")));
        QVERIFY(manager.transferPaymentsToBinder({fee}, QStringLiteral("Club")));
        QCOMPARE(documentsTestBeneficiaries(*sender), QStringList{QStringLiteral("Stays")});
        // An empty list and an unknown receiver both return false, so no entry is left waiting for
        // a binder that does not exist.
        QVERIFY(!manager.transferPaymentsToBinder({}, QStringLiteral("Club")));
        QVERIFY(!manager.transferPaymentsToBinder({documentsTestPayment("X", 1)}, QStringLiteral("Nobody")));

        // Opening "Firm" takes its payment; "Club"'s entry stays until "Club" is opened.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm.ZVda")));
        QCOMPARE(documentsTestBeneficiaries(*manager.currentDocument()), QStringList{QStringLiteral("Rent")});
        QVERIFY(QFileInfo::exists(ZVNDocumentsManager::transferredPaymentsPath()));
        // Firm's entry went away when it was taken in, and Club's is not for the open binder, so a
        // second import finds nothing and cannot double Rent.
        QCOMPARE(manager.importTransferredPayments(), 0);
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Club.ZVda")));
        QCOMPARE(documentsTestBeneficiaries(*manager.currentDocument()), QStringList{QStringLiteral("Fee")});
        // Club's was the last entry, and with it the transfer file itself goes.
        QVERIFY(!QFileInfo::exists(ZVNDocumentsManager::transferredPaymentsPath()));
        // Taken in for good: the binder's file holds it.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        ZVNDocument club;
        QVERIFY(club.readFromURL(QDir(currentDatabasePath()).filePath(QStringLiteral("Club.ZVda"))));
        QCOMPARE(documentsTestBeneficiaries(club), QStringList{QStringLiteral("Fee")});
        club.closeSuper();
    }

    void unreadableTransferFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged") << QByteArray("bplist00 damaged");
        // Well-formed archives of another shape or past the depth limit are refused as a whole.
        auto texts = ArchiveDictionary::make(true);
        // The shape is right down to the list under a binder name, but the list holds a string
        // where a payment belongs. The key is Private because that is the binder the test opens.
        texts->insert(ArchiveValue("Private"), ArchiveValue(ArchiveArray::make({ArchiveValue("Rent")}, true)));
        QTest::newRow("no payments") << KeyedArchiver::archivedDataWithRootObject(ArchiveValue(texts));
        ArchiveValue nested(ArchiveArray::make({}, true));
        // The loop wraps the empty list 100 times, which makes 101 lists inside each other, with
        // the dictionary around them as one more level.
        for (int depth = 0; depth < 100; ++depth)
            nested = ArchiveValue(ArchiveArray::make({nested}, true));
        auto deep = ArchiveDictionary::make(true);
        deep->insert(ArchiveValue("Private"), nested);
        QTest::newRow("too deep") << KeyedArchiver::archivedDataWithRootObject(ArchiveValue(deep));
    }
    void unreadableTransferFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        // Guards the data rows: an archive that could not be built would give empty bytes and test
        // something else.
        QVERIFY(!content.isEmpty());
        auto& manager = documentsTestManager();
        // Firm becomes current here, so going back to Private below is a real opening, with the
        // bad file already in place.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Firm")));
        const QString path = ZVNDocumentsManager::transferredPaymentsPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Opening leaves it alone.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private.ZVda")));
        QCOMPARE(manager.importTransferredPayments(), 0);
        // A count of 0 alone would not tell a file left alone from one thrown away, so its
        // presence is checked too.
        QVERIFY(QFileInfo::exists(path));

        // A new transfer sets it aside first; the payment leaves only once it is written.
        const auto rent = documentsTestPayment(QStringLiteral("Rent"), 10);
        manager.currentDocument()->addPayment(rent);
        QVERIFY(manager.transferPaymentsToBinder({rent}, QStringLiteral("Firm")));
        QFile aside(path + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The old content is kept byte for byte under the longer name, while the usual path now
        // serves the new transfer, which Firm takes in below.
        QCOMPARE(aside.readAll(), content);
        QVERIFY(manager.currentDocument()->zvnData().currentPaymentsArray().isEmpty());
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm.ZVda")));
        QCOMPARE(documentsTestBeneficiaries(*manager.currentDocument()), QStringList{QStringLiteral("Rent")});
    }

    // Two files with the same ending are laid out, one at the top of the package and one in
    // Downloads. The first cleanup must spare both because of the flag, the second may remove only
    // the upper one.
    void crashBackupsRemovedOnlyAtTheTop()
    {
        const QDir package(currentDatabasePath());
        package.mkpath(QStringLiteral("Downloads"));
        QFile(package.filePath(QStringLiteral("Private-tempForBackup.zvnTemp"))).open(QIODevice::WriteOnly);
        QFile(package.filePath(QStringLiteral("Downloads/x.zvnTemp"))).open(QIODevice::WriteOnly);
        documentsTestManager().setShouldNotDeleteBackup(true);
        documentsTestManager().cleanupTemporaryBackups();
        QVERIFY(package.exists(QStringLiteral("Private-tempForBackup.zvnTemp")));
        // The flag must be cleared for the second half, and also because it sits in the shared
        // manager and would outlast this test.
        documentsTestManager().setShouldNotDeleteBackup(false);
        documentsTestManager().cleanupTemporaryBackups();
        QVERIFY(!package.exists(QStringLiteral("Private-tempForBackup.zvnTemp")));
        // Downloads is not searched, so a file there survives even when its ending matches.
        QVERIFY(package.exists(QStringLiteral("Downloads/x.zvnTemp")));
    }
};

ZV_TEST_CLASS(DocumentsManager)
#include "tst_DocumentsManager.moc"
