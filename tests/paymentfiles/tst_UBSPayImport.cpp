// The import the UBS Pay sheet drives, without the sheet: the conversion on a worker thread, three debit
// accounts matched one by one (1 / 3 to 3 / 3), the results added to a real binder document as one undo
// step (own-account names kept apart, made-up beneficiaries, groups), undone and redone, and a binder with
// done payments refused with its reason. The folder stays byte for byte the same.
#include "TestMain.h"
#include "XBaseTestTables.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/import/UBSPayConverter.h"
#include "paymentfiles/import/UBSPayImport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace xbasetest;

namespace {

QByteArray folderDigest(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return hash.result();
}

QString makeFolder(const QTemporaryDir& dir)
{
    QFile script(QStringLiteral(ZV_TEST_DATA_DIR "/ubspay/write_folder.py"));
    script.open(QIODevice::ReadOnly);
    QString error;
    runPython(script.readAll(), {dir.path(), QStringLiteral("missing")}, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return dir.path();
}

int waitForStatus(QSignalSpy& spy)
{
    if (spy.isEmpty() && !spy.wait(60000))
        return -1;
    return spy.takeFirst().at(0).toInt();
}

} // namespace

class UBSPayImportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
    }

    void threeAccountsMatchedThenAddedAsOneStep()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        const QByteArray before = folderDigest(folder);
        ZVNDocument document;
        ZVNData& binder = document.zvnData();
        auto salary = MyAccount::create();
        salary->setMyAccountName(QStringLiteral("Post"));
        binder.addAMyAccount(salary);
        const int accountsBefore = int(binder.allIndexedMyAccounts().size());
        // A template of a name the import brings, filed in a group of the binder: undo gives it back there.
        auto former = AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
        former->setBeneficiary(QStringLiteral("Müller AG"));
        former->setBenAccount(QStringLiteral("80-2-2"));
        binder.addToBeneficiaries(former);
        auto craftsmen = std::make_shared<BenGroup>();
        craftsmen->setGroupName(QStringLiteral("Handwerker"));
        QVERIFY(binder.addBenGroup(craftsmen));
        binder.addToBeneficiariesToBenGroup(binder.beneficiaryWithName(QStringLiteral("Müller AG")),
                                            QStringLiteral("Handwerker"));

        UBSPayImport import(document);
        QVERIFY(!import.binderHoldsDonePayments());
        QSignalSpy finished(&import, &UBSPayImport::conversionFinished);
        QVERIFY(import.start(folder));
        QVERIFY(import.busy());
        QVERIFY(!import.start(folder)); // one conversion at a time
        QCOMPARE(waitForStatus(finished), int(UBSPayConverter::AccountsToMatch));

        QCOMPARE(QStringLiteral("%1 / %2").arg(import.matchPosition()).arg(import.matchCount()), QStringLiteral("1 / 3"));
        QCOMPARE(import.accountToMatch(), QStringLiteral("11-111-1"));
        QVERIFY(!import.mapCurrentKnown(QStringLiteral("00-000-0"))); // no such UBS Pay account
        QVERIFY(import.mapCurrentKnown(QStringLiteral("12-345-6")));
        QCOMPARE(QStringLiteral("%1 / %2").arg(import.matchPosition()).arg(import.matchCount()), QStringLiteral("2 / 3"));
        import.mapCurrentUnknown();
        QCOMPARE(QStringLiteral("%1 / %2").arg(import.matchPosition()).arg(import.matchCount()), QStringLiteral("3 / 3"));
        QCOMPARE(import.accountToMatch(), QStringLiteral("99-999-9"));
        import.mapCurrentUnknown();
        QCOMPARE(waitForStatus(finished), int(UBSPayConverter::Done));

        QString error;
        QVERIFY2(import.addResults(&error), qPrintable(error));
        QCOMPARE(document.undoStack().count(), 1);
        QCOMPARE(binder.allPayments().size(), 8);
        const QStringList names = binder.allIndexedMyAccounts().keys();
        QCOMPARE(names, (QStringList{"Post", "Post-1", "Salär", "UBSPay: 55-555-5", "UBSPay: 99-999-9"}));
        QVERIFY(binder.beneficiaryWithName(QStringLiteral("Müller AG")));
        QVERIFY(binder.beneficiaryWithName(QStringLiteral("Beneficiary-0001")));
        QVERIFY(binder.groupNamed(QStringLiteral("Lieferanten")));
        QCOMPARE(binder.highestOrderNumber().value_or(0), 4);

        document.undoStack().undo();
        QCOMPARE(binder.allPayments().size(), 0);
        QCOMPARE(int(binder.allIndexedMyAccounts().size()), accountsBefore);
        QCOMPARE(binder.beneficiaryWithName(QStringLiteral("Müller AG"))->benAccount(), QStringLiteral("80-2-2"));
        const auto filed = binder.groupNamed(QStringLiteral("Handwerker"))->beneficiaryNamed(QStringLiteral("Müller AG"));
        QVERIFY(filed);
        QCOMPARE(filed->benAccount(), QStringLiteral("80-2-2"));
        QVERIFY(!binder.groupNamed(QStringLiteral("Lieferanten")));
        document.undoStack().redo();
        QCOMPARE(binder.allPayments().size(), 8);
        QCOMPARE(folderDigest(folder), before);
    }

    void binderWithDonePaymentsIsRefused()
    {
        QTemporaryDir dir;
        const QString folder = makeFolder(dir);
        ZVNDocument document;
        auto done = Entry::create<PaymentVP>();
        done->setOrderNumber(3);
        done->setStatus(12);
        document.zvnData().addPayment(done);
        UBSPayImport import(document);
        QVERIFY(import.binderHoldsDonePayments());
        QString error;
        QVERIFY(!import.addResults(&error)); // nothing converted yet
        QSignalSpy finished(&import, &UBSPayImport::conversionFinished);
        import.start(folder);
        QCOMPARE(waitForStatus(finished), int(UBSPayConverter::AccountsToMatch));
        while (import.matchPosition() <= import.matchCount() && import.busy() == false && finished.isEmpty())
            import.mapCurrentUnknown();
        QCOMPARE(waitForStatus(finished), int(UBSPayConverter::Done));
        QVERIFY(!import.addResults(&error));
        QVERIFY2(error.contains(QLatin1String("done payments")), qPrintable(error));
        QCOMPARE(document.zvnData().allPayments().size(), 1);
        QCOMPARE(document.undoStack().count(), 0);
    }
};

ZV_TEST_CLASS(UBSPayImportTest)
#include "tst_UBSPayImport.moc"
