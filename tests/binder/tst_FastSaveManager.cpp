// The crash backup of current payments: file names kept inside the package, a backup restored into a binder
// read from its file, snapshots written in order, removals that wait for earlier writes, and unreadable or
// foreign backups that restore nothing.
#include "BinderTestSupport.h"
#include "TestMain.h"
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNBackupWriter.h"
#include "binder/ZVNFastSaveManager.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::shared_ptr<Payment> fastSavePayment(const QString& beneficiary, int amount, qint64 orderNumber = 0)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setAmount(Decimal(amount));
    payment->setOrderNumber(orderNumber);
    return payment;
}

QStringList fastSaveSummary(const PaymentList& payments)
{
    QStringList summary;
    for (const auto& payment : payments)
        summary << QStringLiteral("%1=%2").arg(payment->beneficiary(),
                                               payment->amount().value_or(Decimal()).toString());
    return summary;
}

ArchiveValue fastSaveBillsIndex(const QString& pdf)
{
    auto withPdf = ArchiveDictionary::make(true);
    withPdf->insert(ArchiveValue(pdf), ArchiveValue("1001"));
    auto index = ArchiveDictionary::make(true);
    index->insert(ArchiveValue("withPDF"), ArchiveValue(withPdf));
    return ArchiveValue(index);
}

// A binder with one done payment and the current payments named.
std::shared_ptr<ZVNData> fastSaveBinder(const QStringList& current)
{
    auto data = std::make_shared<ZVNData>();
    data->addPayment(fastSavePayment(QStringLiteral("Archived"), 5, 1));
    for (const QString& name : current)
        data->addPayment(fastSavePayment(name, 10));
    return data;
}

bool fastSaveLogged(const QString& text)
{
    return ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(text);
}

} // namespace

class FastSaveManager : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZVNErrorsReporting::sharedErrorsReporting().clear(); }

    // A binder name never leads out of the package.
    void fileName_data()
    {
        QTest::addColumn<QString>("binder");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Private"
                               << "Private-tempForBackup.zvnTemp";
        QTest::newRow("spaces and dots") << "Firma 2.0 AG"
                                         << "Firma 2.0 AG-tempForBackup.zvnTemp";
        QTest::newRow("parent folder") << "../../home/evil" << QString();
        QTest::newRow("dot dot") << ".." << QString();
        QTest::newRow("slash") << "a/b" << QString();
        QTest::newRow("backslash") << "a\\b" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("none") << QString() << QString();
    }
    void fileName()
    {
        QFETCH(QString, binder);
        QFETCH(QString, fileName);
        QTemporaryDir root;
        const QString package = root.filePath(QStringLiteral("db/Database.ZVdb"));
        QVERIFY(QDir().mkpath(package));
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package, binder, PaymentList{fastSavePayment("Rent", 1)}, ArchiveValue());
        QCOMPARE(manager.fastSavedFileName(), fileName);
        QCOMPARE(manager.fastSavedFilePath(), fileName.isNull() ? QString() : package + "/" + fileName);

        const bool queued = manager.saveDocumentFast() != 0;
        manager.waitUntilWritten();
        QCOMPARE(queued, !fileName.isNull());
        QCOMPARE(QDir(package).entryList(QDir::Files),
                 fileName.isNull() ? QStringList() : QStringList{fileName});
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        if (fileName.isNull())
            QVERIFY(fastSaveLogged("fastSavedFilePath = nil"));
    }

    // Edits after the last full save come back into the binder read from its file; archived payments and
    // the rest of the binder are the file's.
    void restoresCurrentPaymentsAndBills()
    {
        QTemporaryDir package;
        auto running = fastSaveBinder({"Rent", "Gas"});
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", running->currentPaymentsArray(), ArchiveValue());
        manager.saveDocumentFastRemovingPreviousBackup();

        // Changes after the save: one payment edited, one added, one removed, a bill filed.
        running->currentPaymentsArray().first()->setAmount(Decimal(77));
        running->deletePayment(running->currentPaymentsArray().at(1));
        running->addPayment(fastSavePayment("Water", 30));
        manager.setPaymentsToSave(running->currentPaymentsArray());
        manager.setPdfBillsIndexes(fastSaveBillsIndex("water.pdf"));
        manager.saveDocumentFast();
        manager.waitUntilWritten();
        QVERIFY(QFile::exists(package.filePath("Private-tempForBackup.zvnTemp")));

        // The next run opens the binder as last saved and restores.
        auto reopened = fastSaveBinder({"Rent", "Gas"});
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", reopened->currentPaymentsArray(), ArchiveValue());
        QVERIFY(next.checkCrashedForZvnData(*reopened));
        QCOMPARE(fastSaveSummary(reopened->currentPaymentsArray()), (QStringList{"Rent=77", "Water=30"}));
        QCOMPARE(fastSaveSummary(reopened->donePaymentsArray()), QStringList{"Archived=5"});
        QCOMPARE(reopened->paymentsForAttributeValue("beneficiary", "Water").size(), 1);
        QVERIFY(reopened->paymentsForAttributeValue("beneficiary", "Gas").isEmpty());
        const auto bills = reopened->pdfOcrManager()->value("indexedPDFs").toDictionary();
        QVERIFY(bills &&
                bills->value(ArchiveValue("withPDF")).toDictionary()->contains(ArchiveValue("water.pdf")));

        // The window's reset after opening removes the previous backup; the restored payments are in no
        // file yet, so they stay in the backup and a second crash still brings them back.
        next.saveDocumentFastRemovingPreviousBackup();
        next.waitUntilWritten();
        auto again = fastSaveBinder({"Rent", "Gas"});
        ZVNFastSaveManager third;
        third.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", again->currentPaymentsArray(), ArchiveValue());
        QVERIFY(third.checkCrashedForZvnData(*again));
        QCOMPARE(fastSaveSummary(again->currentPaymentsArray()), (QStringList{"Rent=77", "Water=30"}));

        // Once the binder is saved the backup goes.
        next.binderWasSaved();
        next.waitUntilWritten();
        auto saved = fastSaveBinder({"Rent"});
        ZVNFastSaveManager fourth;
        fourth.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", saved->currentPaymentsArray(), ArchiveValue());
        QVERIFY(!fourth.checkCrashedForZvnData(*saved));
        QCOMPARE(fastSaveSummary(saved->currentPaymentsArray()), QStringList{"Rent=10"});
    }

    // Beneficiaries, a group holding one, an own account with its menu and a recurrence made after the
    // last save come back with the payments. The entry keeps the two keys an earlier reader takes, with
    // the records under keys of their own; an entry without them leaves the binder's own records.
    void restoresBeneficiariesGroupsAccountsAndRecurrences()
    {
        QTemporaryDir package;
        auto running = fastSaveBinder({"Rent"});
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", running->currentPaymentsArray(), fastSaveBillsIndex("rent.pdf"));
        manager.setBinderDataProvider(
            [&running](const QString& name) { return name == "Private" ? running.get() : nullptr; });

        running->addToBeneficiaries(fastSavePayment("Anna", 1));
        running->addToBeneficiaries(fastSavePayment("Bruno", 2));
        auto home = std::make_shared<BenGroup>();
        home->setGroupName("Home");
        QVERIFY(running->addBenGroup(home));
        running->moveBeneficiaryIntoBenGroup(running->beneficiaryWithName("Anna"), "Home");
        auto account = MyAccount::create();
        account->setMyAccountName("Main");
        running->allMyAccounts().append(account);
        running->addAMyAccount(account);
        QVERIFY(running->recurrenceManager()->setRecurrenceDaysTriggerForPayment(
            ZVNRecurrenceManager::everyNDays, 30, 2, *running->beneficiaryWithName("Bruno")));
        manager.setPaymentsToSave(running->currentPaymentsArray());
        manager.saveDocumentFast();
        manager.waitUntilWritten();

        // The file as an earlier reader sees it: "payments" and "pdfBillsIndexes" as they always were.
        QString error;
        const ArchiveValue root = KeyedUnarchiver::unarchivedObjectFromFile(
            ZVNFastSaveManager::documentSecureCodingClasses(), package.filePath("Private-tempForBackup.zvnTemp"),
            &error, ZVNData::archiveLimits());
        QVERIFY2(root.toDictionary(), qPrintable(error));
        const auto entry = root.toDictionary()->value(ArchiveValue("Private")).toDictionary();
        QVERIFY(entry);
        QCOMPARE(ZVNData::filteredNSNullPayments(entry->value(ArchiveValue("payments")).elements()).size(),
                 running->currentPaymentsArray().size());
        QVERIFY(entry->value(ArchiveValue("pdfBillsIndexes")).toDictionary());

        // The next run opens the binder as last saved, without any of them, and restores.
        auto reopened = fastSaveBinder({"Rent"});
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", reopened->currentPaymentsArray(), ArchiveValue());
        QVERIFY(next.checkCrashedForZvnData(*reopened));
        QCOMPARE(reopened->allBeneficiariesNames(), (QStringList{"Anna", "Bruno"}));
        QCOMPARE(reopened->allBenGroupsNames().last(), QStringLiteral("Home"));
        QCOMPARE(reopened->groupNamesForBeneficiary("Anna"), QStringList{"Home"});
        // The group holds the very template the binder lists.
        QCOMPARE(reopened->groupNamed("Home")->beneficiaryNamed("Anna"), reopened->beneficiaryWithName("Anna"));
        QVERIFY(reopened->myAccountWithName("Main"));
        QCOMPARE(reopened->allOrderedMyAccountNames(), QStringList{"Main"});
        QCOMPARE(reopened->recurrenceManager()->recurrenceTypeForPayment(*reopened->beneficiaryWithName("Bruno")),
                 int(ZVNRecurrenceManager::everyNDays));
        QCOMPARE(reopened->recurrenceManager()->zvnData(), reopened.get());

        // A backup written without the records (an earlier writer) restores the payments only.
        auto earlier = fastSaveBinder({"Rent"});
        earlier->addToBeneficiaries(fastSavePayment("Kept", 3));
        ZVNFastSaveManager writer;
        writer.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", earlier->currentPaymentsArray(), ArchiveValue());
        writer.saveDocumentFast();
        writer.waitUntilWritten();
        ZVNFastSaveManager reader;
        reader.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", earlier->currentPaymentsArray(), ArchiveValue());
        QVERIFY(reader.checkCrashedForZvnData(*earlier));
        QCOMPARE(earlier->allBeneficiariesNames(), QStringList{"Kept"});
    }

    // A full save followed by the backup's removal leaves nothing to restore; with no entry left the file
    // goes, with another binder's entry it stays; shouldNotDeleteBackup keeps everything.
    void deleteTemporaryBackup()
    {
        QTemporaryDir package;
        const QString file = package.filePath("Private-tempForBackup.zvnTemp");
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", PaymentList{fastSavePayment("Rent", 1)}, ArchiveValue());
        manager.saveDocumentFast();
        // The removal is queued behind the write: it cannot be overtaken by it.
        manager.deleteTemporaryBackup();
        manager.waitUntilWritten();
        QVERIFY(!QFile::exists(file));
        QVERIFY(manager.currentPaymentsBackupForCrash().isEmpty());

        manager.setPaymentsToSave(PaymentList{fastSavePayment("Rent", 2)});
        manager.saveDocumentFast();
        manager.setShouldNotDeleteBackup(true);
        manager.deleteTemporaryBackup();
        manager.waitUntilWritten();
        QVERIFY(QFile::exists(file));
        QVERIFY(manager.currentPaymentsBackupForCrash().contains("Private"));

        manager.setShouldNotDeleteBackup(false);
        manager.setCurrentBinderName("Business");
        manager.setPaymentsToSave(PaymentList{fastSavePayment("Tax", 3)});
        manager.setCurrentBinderName("Private");
        manager.deleteTemporaryBackup();
        manager.waitUntilWritten();
        QVERIFY(QFile::exists(file));
        QCOMPARE(manager.currentPaymentsBackupForCrash().keys(), QStringList{"Business"});

        // After a full save the file is written again without the binder's entry: nothing to restore.
        manager.saveDocumentFastRemovingPreviousBackup();
        manager.waitUntilWritten();
        auto binder = fastSaveBinder({"Saved"});
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", binder->currentPaymentsArray(), ArchiveValue());
        QVERIFY(!next.checkCrashedForZvnData(*binder));
        QCOMPARE(fastSaveSummary(binder->currentPaymentsArray()), QStringList{"Saved=10"});
    }

    // Many snapshots in a row: the file holds the newest, each got a larger sequence number.
    void snapshotsWrittenInOrder()
    {
        QTemporaryDir package;
        ZVNFastSaveManager manager;
        quint64 lastWritten = 0;
        bool inOrder = true;
        manager.setWriteObserver([&](quint64 sequence, bool ok) {
            inOrder = inOrder && ok && sequence > lastWritten;
            lastWritten = sequence;
        });
        auto payment = fastSavePayment("Rent", 0);
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", PaymentList{payment}, ArchiveValue());
        quint64 previous = 0;
        for (int amount = 1; amount <= 300; ++amount) {
            payment->setAmount(Decimal(amount)); // the live payment changes right after each snapshot
            const quint64 sequence = manager.saveDocumentFast();
            QVERIFY(sequence > previous);
            previous = sequence;
        }
        payment->setAmount(Decimal(-1)); // never asked for: must not reach the file
        manager.waitUntilWritten();
        QVERIFY(inOrder);
        QCOMPARE(lastWritten, previous);

        auto binder = fastSaveBinder({});
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(package.path(), "Private",
                                                                          PaymentList(), ArchiveValue());
        QVERIFY(next.checkCrashedForZvnData(*binder));
        QCOMPARE(fastSaveSummary(binder->currentPaymentsArray()), QStringList{"Rent=300"});
    }

    // The writer itself: requests for one file keep their order whatever is queued; removals included.
    void writerKeepsOrder()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath("a");
        const QString b = folder.filePath("b");
        ZVNBackupWriter writer;
        QList<quint64> applied;
        writer.setObserver(
            [&](const ZVNBackupWriter::Outcome& outcome) { applied.append(outcome.sequence); });
        for (int i = 0; i < 100; ++i) {
            writer.write(a, QByteArray::number(i));
            writer.write(b, QByteArray::number(i));
        }
        writer.remove(b);
        const quint64 last = writer.write(a, "last");
        writer.waitUntilIdle();
        QVERIFY(!writer.hasPendingWork(a));
        QCOMPARE(bindertest::readFile(a), QByteArray("last"));
        QVERIFY(!QFile::exists(b));
        QVERIFY(std::is_sorted(applied.cbegin(), applied.cend()));
        QCOMPARE(applied.last(), last);
    }

    // A backup that cannot be read (damaged, foreign root, a class no binder holds) restores nothing,
    // is reported and moved aside; the binder and the backup held in memory stay as they were.
    void unreadableBackup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged") << QByteArray("bplist00 this is not an archive");
        QTest::newRow("root is no dictionary") << KeyedArchiver::archivedDataWithRootObject(
            ArchiveValue(ArchiveArray::make({ArchiveValue("x")})));
        QTest::newRow("class outside the allow-list") << bindertest::archiveOf(
            "NSTask", [](KeyedArchiver& coder) { coder.encodeStringForKey("/bin/sh", "launchPath"); });
    }
    void unreadableBackup()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir package;
        const QString file = package.filePath("Private-tempForBackup.zvnTemp");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        auto binder = fastSaveBinder({"Rent"});
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", binder->currentPaymentsArray(), ArchiveValue());
        QVERIFY(!manager.checkCrashedForZvnData(*binder));
        QCOMPARE(fastSaveSummary(binder->currentPaymentsArray()), QStringList{"Rent=10"});
        QCOMPARE(fastSaveSummary(binder->donePaymentsArray()), QStringList{"Archived=5"});
        QVERIFY(manager.currentPaymentsBackupForCrash().contains("Private"));
        QVERIFY(fastSaveLogged("fastSavedPaymentsOnDisk"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(bindertest::readFile(file + ".unreadable"), content);
    }

    // Each binder has its own file: another binder's backup is never read.
    void otherBindersBackupIgnored()
    {
        QTemporaryDir package;
        ZVNFastSaveManager manager;
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Business", PaymentList{fastSavePayment("Tax", 99)}, ArchiveValue());
        manager.saveDocumentFast();
        manager.waitUntilWritten();

        auto binder = fastSaveBinder({"Rent"});
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), "Private", binder->currentPaymentsArray(), ArchiveValue());
        QVERIFY(!next.checkCrashedForZvnData(*binder));
        QCOMPARE(fastSaveSummary(binder->currentPaymentsArray()), QStringList{"Rent=10"});
    }

    void nilPaymentsReported()
    {
        ZVNFastSaveManager manager;
        manager.setPaymentsToSave(PaymentList{});
        QVERIFY(fastSaveLogged("binderName is nil"));
        manager.setCurrentBinderName("Private");
        manager.setPaymentsToSave(PaymentList{fastSavePayment("Rent", 1)});
        manager.setPaymentsToSave(std::nullopt);
        QVERIFY(fastSaveLogged("paymentsToSave is nil"));
        QCOMPARE(manager.currentPaymentsBackupForCrash().value("Private").payments->size(), 1);
    }

    // A write that fails (the package is gone) is reported from the writer and leaves nothing behind.
    void failedWriteReported()
    {
        QTemporaryDir root;
        ZVNFastSaveManager manager;
        bool succeeded = true;
        manager.setWriteObserver([&](quint64, bool ok) { succeeded = ok; });
        manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            root.filePath("missing"), "Private", PaymentList{fastSavePayment("Rent", 1)}, ArchiveValue());
        QVERIFY(manager.saveDocumentFast() != 0);
        manager.waitUntilWritten();
        QVERIFY(!succeeded);
        QVERIFY(fastSaveLogged("Could not write the temporary backup file, the error is:"));
    }
};

ZV_TEST_CLASS(FastSaveManager)
#include "tst_FastSaveManager.moc"
