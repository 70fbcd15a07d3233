// The import the UBS Pay sheet drives, without the sheet: the conversion on a worker thread, three debit
// accounts matched one by one (1 / 3 to 3 / 3), the results added to a real binder document as one undo
// step (own-account names kept apart, made-up beneficiaries, groups), undone and redone, and a binder with
// done payments refused with its reason. The folder stays byte for byte the same. Folders python3-dbf
// writes show memo fields read as their text, damaged tables reported with what they lack, and a FIFO under
// a file's name passed without waiting.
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

bool patchFile(const QString& path, int at, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

QByteArray le16(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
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

    // Folders python3-dbf wrote: memo-db3, memo-fp, memo-vfp (reasons for payment in memo fields) and sound.
    QTemporaryDir written_;

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        QString reason;
        if (!havePythonModules(&reason))
            QSKIP(qPrintable(reason));
        QFile script(QStringLiteral(ZV_TEST_DATA_DIR "/ubspay/write_hostile.py"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QString error;
        runPython(script.readAll(), {written_.path()}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A reason for payment kept in a memo field comes in as its text, in each memo file kind.
    void memoFieldsBringTheirText_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("dBASE III, .dbt") << "memo-db3";
        QTest::newRow("FoxPro, .fpt") << "memo-fp";
        QTest::newRow("Visual FoxPro, .fpt") << "memo-vfp";
    }
    void memoFieldsBringTheirText()
    {
        QFETCH(QString, folder);
        UBSPayConverter converter(written_.filePath(folder));
        QCOMPARE(converter.parse(), int(UBSPayConverter::Done));
        QCOMPARE(converter.zvnPayments().size(), 3);
        QStringList reasons;
        for (const auto& payment : converter.zvnPayments()) {
            const auto vp = std::dynamic_pointer_cast<PaymentVP>(payment);
            QVERIFY(vp);
            reasons << vp->benCommunications();
        }
        const QString memo = QStringLiteral("Rechnung 2024-117 für Gärtnerei Müller\r\nZweite Zeile, ")
                             + QStringLiteral("lang ").repeated(150) + QStringLiteral("Ende");
        QCOMPARE(reasons, (QStringList{memo, QString(), QStringLiteral("kurz")}));
    }

    // A table whose header promises more than the file holds stops the import with what is missing, instead
    // of bringing part of the payments as if they were all.
    void damagedTablesAreReported_data()
    {
        QTest::addColumn<int>("patchAt");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<int>("cutTo");
        QTest::addColumn<QString>("reason");
        // The sound table: a header of 193 bytes, four records of 82 bytes and the end byte (522 bytes).
        QTest::newRow("header length past the end") << 8 << le16(600) << -1 << "its header takes 600 bytes";
        QTest::newRow("record count larger than the records present")
            << 4 << QByteArray("\x06", 1) << -1 << "header counts 6 records, but only 4 are there whole; records 5 to 6";
        QTest::newRow("cut last record") << -1 << QByteArray() << 193 + 3 * 82 + 40
                                         << "record 4 is cut after 40 of its 82 bytes";
        // Record length 0 and the first descriptor the end mark: records of nothing but the deletion byte.
        QTest::newRow("record length 0") << 10 << le16(0) + QByteArray(20, '\0') + QByteArray("\x0d", 1) << -1
                                         << "its records hold no field";
    }
    void damagedTablesAreReported()
    {
        QFETCH(int, patchAt);
        QFETCH(QByteArray, patch);
        QFETCH(int, cutTo);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(copyFolder(written_.filePath("sound"), dir.path()));
        const QString table = dir.filePath("epopen.dbf");
        if (patchAt >= 0)
            QVERIFY(patchFile(table, patchAt, patch));
        if (cutTo >= 0)
            QVERIFY(QFile::resize(table, cutTo));
        UBSPayConverter converter(dir.path());
        QCOMPARE(converter.parse(), int(UBSPayConverter::Unreadable));
        QVERIFY2(converter.lastError().contains(reason) && converter.lastError().contains(table),
                 qPrintable(converter.lastError()));
        QCOMPARE(converter.zvnPayments().size(), 0);
    }

    // A FIFO under the name of a table, its memo file or the categories file is refused or passed over at
    // once: the import ends instead of waiting for a writer that never comes.
    void fifoNamedLikeAFileEnds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fifo");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("payments");
        QTest::newRow("table") << "sound" << "epopen.dbf" << int(UBSPayConverter::Unreadable) << 0;
        QTest::newRow("memo file") << "memo-fp" << "epopen.fpt" << int(UBSPayConverter::Unreadable) << 0;
        QTest::newRow("categories") << "sound" << "categories.xml" << int(UBSPayConverter::Done) << 4;
    }
    void fifoNamedLikeAFileEnds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, fifo);
        QFETCH(int, status);
        QFETCH(int, payments);
        QTemporaryDir dir;
        QVERIFY(copyFolder(written_.filePath(folder), dir.path()));
        const QByteArray fifoPath = QFile::encodeName(dir.filePath(fifo));
        QFile::remove(dir.filePath(fifo));
        QVERIFY(::mkfifo(fifoPath.constData(), 0600) == 0);
        ZVNDocument document;
        UBSPayImport import(document);
        QSignalSpy finished(&import, &UBSPayImport::conversionFinished);
        QVERIFY(import.start(dir.path()));
        const bool ended = QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000);
        if (!ended) {
            // Lets a reader that waits on the FIFO go (it reads its end), so that the test can end.
            const int writer = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000);
        }
        QVERIFY2(ended, "the import waits on the FIFO");
        QCOMPARE(waitForStatus(finished), status);
        if (status == int(UBSPayConverter::Unreadable))
            QVERIFY2(import.converter()->lastError().contains("not a regular file"),
                     qPrintable(import.converter()->lastError()));
        QCOMPARE(import.converter()->zvnPayments().size(), payments);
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
