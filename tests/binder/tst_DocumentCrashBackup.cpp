// The binder document and its crash backup: a full save replaces the backup only once the binder file is in
// place, a failed save keeps it, closing removes it, and another binder's save leaves it alone.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "model/kinds/PaymentQR.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::shared_ptr<Payment> crashBackupPayment(const QString& beneficiary)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setAmount(Decimal(10));
    payment->setOrderNumber(0);
    return payment;
}

QStringList crashBackupNames(const PaymentList& payments)
{
    QStringList names;
    for (const auto& payment : payments)
        names << payment->beneficiary();
    return names;
}

// What a run after a crash would restore into the binder as saved in `path`.
QStringList crashBackupRestored(const QString& package, const QString& path)
{
    ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
    auto data = ZVNData::zvnDataWithContentsOfFile(path);
    if (!data)
        data = std::make_shared<ZVNData>();
    ZVNFastSaveManager next;
    next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
        package, "Household", data->currentPaymentsArray(), ArchiveValue());
    next.checkCrashedForZvnData(*data);
    return crashBackupNames(data->currentPaymentsArray());
}

// The lists' part: each change of the document's payments is handed to the backup.
void crashBackupFollow(ZVNDocument& document)
{
    QObject::connect(&document, &ZVNDocument::changed, &document, [&document] {
        ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
        backup.setPaymentsToSave(document.currentPaymentsArray());
        backup.saveDocumentFast();
    });
}

} // namespace

class DocumentCrashBackup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
        backup.waitUntilWritten();
        backup.setCurrentBinderName(QString());
        backup.setPackagePath(QString());
        backup.setCurrentPaymentsBackupForCrash({});
    }

    void saveReplacesTheBackupAndFailedSaveKeepsIt()
    {
        QTemporaryDir package;
        const QString path = package.filePath("Household.ZVda");
        const QString backupFile = package.filePath("Household-tempForBackup.zvnTemp");
        ZVNDocument document;
        document.setFileURL(path);
        document.makeWindowControllers();
        ZVNFastSaveManager::sharedFastSaveManager()
            .setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                package.path(), "Household", document.currentPaymentsArray(), ArchiveValue());
        crashBackupFollow(document);

        document.addPayment(crashBackupPayment("Saved"));
        QVERIFY(document.saveDocument());
        document.addPayment(crashBackupPayment("Unsaved"));
        QCOMPARE(crashBackupRestored(package.path(), path), (QStringList{"Saved", "Unsaved"}));

        // The save cannot put its file in place: the backup still brings the unsaved payment back.
        QVERIFY(QFile::rename(path, path + ".moved"));
        QVERIFY(QDir().mkdir(path));
        QVERIFY(!document.saveWithWaitPanel());
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(path + ".moved", path));
        QCOMPARE(crashBackupRestored(package.path(), path), (QStringList{"Saved", "Unsaved"}));

        // A good save: nothing left to restore, the binder file has it all.
        QVERIFY(document.saveWithWaitPanel());
        QCOMPARE(crashBackupRestored(package.path(), path), (QStringList{"Saved", "Unsaved"}));
        QVERIFY(!ZVNFastSaveManager::sharedFastSaveManager().currentPaymentsBackupForCrash().contains(
            "Household"));

        // Closing removes the backup file.
        document.addPayment(crashBackupPayment("Last"));
        QVERIFY(document.close());
        ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
        QVERIFY(!QFile::exists(backupFile));
        QCOMPARE(crashBackupRestored(package.path(), path), (QStringList{"Saved", "Unsaved", "Last"}));
    }

    // Another binder's document saving and closing does not touch this binder's backup.
    void otherBindersSaveLeavesTheBackup()
    {
        QTemporaryDir package;
        const QString path = package.filePath("Household.ZVda");
        ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
        backup.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Household", PaymentList{crashBackupPayment("Pending")}, ArchiveValue());
        backup.saveDocumentFast();

        ZVNDocument other;
        other.setFileURL(package.filePath("Business.ZVda"));
        other.makeWindowControllers();
        other.addPayment(crashBackupPayment("Tax"));
        QVERIFY(other.saveDocument());
        QVERIFY(other.close());
        QVERIFY(backup.currentPaymentsBackupForCrash().contains("Household"));
        QCOMPARE(crashBackupRestored(package.path(), path), QStringList{"Pending"});
    }
};

ZV_TEST_CLASS(DocumentCrashBackup)
#include "tst_DocumentCrashBackup.moc"
