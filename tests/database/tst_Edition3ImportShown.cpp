// The binder an edition-3 import shows is read on the import's worker and handed to the main thread, so
// that thread keeps answering: shown, it is the main thread's binder like any other (it observes its
// payments' changes and files them), and it is what the package holds, also when the file outside changed
// between the reading and the copy.
#include "FreshDatabase.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentVP.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

ZVNDocumentsManager& edition3ShownManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

// A binder file of `count` payments whose beneficiaries are named after `prefix`.
void edition3ShownWriteBinder(const QString& path, int count, const QString& prefix)
{
    ZVNData data;
    PaymentList payments;
    for (int i = 1; i <= count; ++i) {
        auto p = Entry::create<PaymentVP>();
        p->setSerial(i);
        p->setBeneficiary(QStringLiteral("%1 %2").arg(prefix).arg(i));
        p->setAmount(Decimal(i));
        p->setMyAccountName(QStringLiteral("Main"));
        p->setDate(QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC));
        payments.append(p);
    }
    data.setAllPayments(payments);
    QString error;
    QVERIFY2(data.writeToFile(path, &error), qPrintable(error));
}

QStringList edition3ShownBeneficiaries(const ZVNData& data)
{
    QStringList names;
    for (const auto& payment : data.allPayments())
        names << payment->beneficiary();
    names.sort();
    return names;
}

} // namespace

class Edition3ImportShown : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(freshDatabaseWithBinder(QStringLiteral("Private"))); }

    void cleanupTestCase()
    {
        edition3ShownManager().closeAllDocuments();
        edition3ShownManager().resetAfterPackageReplaced();
    }

    // Shown as read on the worker, the binder is the main thread's: a change of a payment is filed in its
    // index as in any binder shown, and what it holds is what the package's copy holds.
    void theBinderReadOnTheWorkerIsShownAndFilesChanges()
    {
        auto& manager = edition3ShownManager();
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("Earlier.ZVda"));
        edition3ShownWriteBinder(source, 1200, QStringLiteral("Read"));
        QSignalSpy imported(&manager, &ZVNDocumentsManager::zv3ImportFinished);
        QVERIFY(manager.importZV3Documents({source}));
        QVERIFY(imported.wait(60000));
        QCOMPARE(imported.takeFirst().at(0).toInt(), 1);
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Earlier"));
        ZVNDocument* shown = manager.currentDocument();
        QVERIFY(shown);
        const QString copy = QDir(currentDatabasePath()).filePath(QStringLiteral("Earlier.ZVda"));
        QCOMPARE(shown->fileURL(), copy);
        const auto inPackage = ZVNData::zvnDataWithContentsOfFile(copy);
        QVERIFY(inPackage);
        QCOMPARE(edition3ShownBeneficiaries(shown->zvnData()), edition3ShownBeneficiaries(*inPackage));
        QCOMPARE(shown->allPayments().size(), 1200);

        const auto payment = shown->allPayments().at(7);
        const QString before = payment->beneficiary();
        payment->setBeneficiary(QStringLiteral("Renamed"));
        payment->indexWithOldValue(before, payment->beneficiary(), QStringLiteral("beneficiary"));
        QCoreApplication::processEvents();
        const PaymentList filed = shown->zvnData().paymentsForAttributeValue(QStringLiteral("beneficiary"),
                                                                             QStringLiteral("Renamed"));
        QCOMPARE(filed.size(), 1);
        QCOMPARE(filed.first(), payment);
        QVERIFY(shown->zvnData().paymentsForAttributeValue(QStringLiteral("beneficiary"), before).isEmpty());
    }

    // The file outside is replaced after the worker read it and before it is copied: the binder shown is
    // the one copied into the package, not the one read before.
    void aFileChangedAfterItWasReadIsShownAsCopied()
    {
        auto& manager = edition3ShownManager();
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("Earlier.ZVda"));
        edition3ShownWriteBinder(source, 1100, QStringLiteral("Before"));
        QSignalSpy imported(&manager, &ZVNDocumentsManager::zv3ImportFinished);
        QVERIFY(manager.importZV3Documents({source}));
        // The worker is done and its answer waits in this thread's queue.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QVERIFY(imported.isEmpty());
        const QString replacement = outside.filePath(QStringLiteral("Replacement.ZVda"));
        edition3ShownWriteBinder(replacement, 1300, QStringLiteral("After"));
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::rename(replacement, source));
        QVERIFY(imported.wait(60000));
        QCOMPARE(imported.takeFirst().at(0).toInt(), 1);
        ZVNDocument* shown = manager.currentDocument();
        QVERIFY(shown);
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Earlier"));
        QCOMPARE(shown->allPayments().size(), 1300);
        const auto inPackage = ZVNData::zvnDataWithContentsOfFile(shown->fileURL());
        QVERIFY(inPackage);
        QCOMPARE(edition3ShownBeneficiaries(shown->zvnData()), edition3ShownBeneficiaries(*inPackage));
        QVERIFY(edition3ShownBeneficiaries(shown->zvnData()).first().startsWith(QStringLiteral("After")));
    }
};

ZV_TEST_CLASS(Edition3ImportShown)
#include "tst_Edition3ImportShown.moc"
