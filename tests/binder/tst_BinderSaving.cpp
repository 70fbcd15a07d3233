// The bytes of a saved binder: stored binders and the tools that read them rely on every byte, so however the
// save is made faster, a varied binder must come out exactly as it always did.
#include "BinderTestSupport.h"
#include "TestMain.h"
#include "TestTimeZone.h"
#include "VariedRecords.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

namespace {

// The rows of thousands of records run the same code as the small ones; under the sanitizers they cost ten times
// as much and prove no more, so they run in the optimised build only.
bool atScaleUnderSanitizers()
{
    return qEnvironmentVariableIsSet("ZV_UNDER_SANITIZERS");
}

std::shared_ptr<ZVNData> variedBinder(int payments)
{
    auto data = std::make_shared<ZVNData>();
    for (int a = 0; a < 3; ++a) {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Account %1").arg(a));
        account->setMyIBAN(QStringLiteral("CH93007620116238529%1").arg(a + 50));
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    const QStringList& kinds = AllPayments::allPaymentsClasses();
    PaymentList beneficiaries;
    for (int b = 0; b < 12; ++b) {
        auto beneficiary = AllPayments::newPaymentOfClass(kinds.at(b % kinds.size()));
        beneficiary->setSerial(500 + b);
        beneficiary->setCreationDate(zvtest::variedDate(b, 1));
        beneficiary->setBeneficiary(QStringLiteral("Beneficiary %1").arg(b));
        beneficiary->setBenName(zvtest::variedText(b, 2));
        data->allBeneficiaries().insert(beneficiary->beneficiary(), beneficiary);
        beneficiaries.append(beneficiary);
    }
    for (int g = 0; g < 3; ++g) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Group %1").arg(g));
        for (int b = g; b < beneficiaries.size(); b += 2)
            group->addBeneficiary(beneficiaries.at(b));
        data->allBenGroups().byBenGroup.insert(group->groupName(), group);
    }
    data->reindexGroups();
    const PaymentList list = zvtest::variedPayments(payments);
    for (int i = 0; i < payments; ++i) {
        Payment& payment = *list.at(i);
        payment.setMyAccountName(QStringLiteral("Account %1").arg(i % 3));
        payment.setOrderNumber(i % 4 == 0 ? 0 : i / 10 + 1);
        if (i % 17 == 0)
            payment.setMatchedBeneficiaries({beneficiaries.at(i % 12), beneficiaries.at((i + 5) % 12)});
        if (i % 23 == 0)
            payment.setIsoReasons(
                QVariantList{QVariantMap{{QStringLiteral("code"), QStringLiteral("AC01")},
                                         {QStringLiteral("text"), zvtest::variedText(i, 0)}},
                             QVariantMap{{QStringLiteral("code"), QStringLiteral("AM04")}}});
    }
    data->setAllPayments(list);
    data->setUsers(QVariantMap{{QStringLiteral("admin"), QStringLiteral("boss")},
                               {QStringLiteral("users"), QVariantList{QStringLiteral("boss")}}});
    data->setLog(QStringLiteral("connected\nsent ✓\n"));
    data->setCurrentYear(QStringLiteral("2024"));
    data->setAllMyAccountsMenuItemsTitles({QStringLiteral("Account 0"), QStringLiteral("-")});
    data->bankLogins()->setValue(QStringLiteral("logins"), ArchiveValue(ArchiveDictionary::make(true)));
    data->pdfOcrManager();
    return data;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray savingArchiveOfCopy(const ZVNData& data, QString* error)
{
    const auto self = std::shared_ptr<ZVNData>(const_cast<ZVNData*>(&data), [](ZVNData*) {});
    const ArchiveValue copy = KeyedArchiver::snapshotOfGraph(ArchiveValue(self), error);
    return copy.isNil() ? QByteArray() : KeyedArchiver::archivedDataWithRootObject(copy, error);
}

// Every kind of change the window makes to a binder while its file is being written: records edited, added
// and removed (and so freed), matched beneficiaries replaced, own accounts renamed, groups changed, the
// bills index and the log rewritten.
void savingChangeBinder(ZVNData& data, int round)
{
    const PaymentList payments = data.allPayments();
    const auto& edited = payments.at((round * 37) % payments.size());
    edited->setBeneficiary(QStringLiteral("Changed %1").arg(round));
    edited->setAmount(*Decimal::fromParts(Decimal::Mantissa(round + 1), -2, false));
    edited->setMatchedBeneficiaries({});
    data.deletePayment(payments.at((round * 101 + 7) % payments.size()));
    auto added = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    added->setSerial(900000 + round);
    added->setBeneficiary(QStringLiteral("Added %1").arg(round));
    data.addPayment(added);
    data.allMyAccounts().first()->setMyAccountName(QStringLiteral("Renamed %1").arg(round));
    const auto group = data.allBenGroups().byBenGroup.first();
    if (round % 2)
        group->removeBeneficiaryNamed(QStringLiteral("Beneficiary 0"));
    else
        group->addBeneficiary(data.allBeneficiaries().value(QStringLiteral("Beneficiary 0")));
    auto index = ArchiveDictionary::make(true);
    index->insert(ArchiveValue(QStringLiteral("bill-%1.pdf").arg(round)), ArchiveValue(int64_t(round)));
    data.pdfOcrManager()->setValue(QStringLiteral("indexedPDFs"), ArchiveValue(index));
    data.setLog(QStringLiteral("round %1").arg(round));
}

} // namespace

class TestBinderSaving : public QObject
{
    Q_OBJECT

private slots:
    // The digests are of files written before the save was made faster; a difference is kept beside the
    // build for a look.
    void savedBytesStayTheSame_data()
    {
        QTest::addColumn<int>("payments");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("every kind once")
            << 31 << QByteArray("5f1721eecff9b08734b5e6f7364d24eb647087da14a9919c40a81c47d42d3d3e");
        if (!atScaleUnderSanitizers())
            QTest::newRow("many records")
                << 3000 << QByteArray("5729957bfa185524a1dec3599ee66affc20dda513649da04dbeed39e0bd87af9");
    }
    void savedBytesStayTheSame()
    {
        QFETCH(int, payments);
        QFETCH(QByteArray, digest);
        const zvtest::TimeZoneScope zone("Europe/Zurich");
        const auto data = variedBinder(payments);
        QString error;
        const QByteArray bytes = data->archivedData(&error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Saved.ZVda"));
        QVERIFY2(data->writeToFile(path, &error), qPrintable(error));
        QCOMPARE(bindertest::readFile(path), bytes);
        if (sha256(bytes) != digest) {
            QFile kept(QDir::current().filePath(QStringLiteral("binder-saving-%1.ZVda").arg(payments)));
            if (kept.open(QIODevice::WriteOnly))
                kept.write(bytes);
        }
        QCOMPARE(sha256(bytes), digest);
    }

    // A binder copied to be written on another thread is written as the binder itself: the same digests,
    // and the binders of every layout version (placeholders, shared templates, the stores of later
    // subsystems) the same bytes as their direct archive.
    void copyForAnotherThreadIsWrittenTheSame_data()
    {
        QTest::addColumn<int>("payments");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("every kind once")
            << 31 << -1 << QByteArray("5f1721eecff9b08734b5e6f7364d24eb647087da14a9919c40a81c47d42d3d3e");
        if (!atScaleUnderSanitizers())
            QTest::newRow("many records")
                << 3000 << -1 << QByteArray("5729957bfa185524a1dec3599ee66affc20dda513649da04dbeed39e0bd87af9");
        for (int version = 0; version <= 4; ++version)
            QTest::addRow("read binder v%d", version) << 0 << version << QByteArray();
    }
    void copyForAnotherThreadIsWrittenTheSame()
    {
        QFETCH(int, payments);
        QFETCH(int, version);
        QFETCH(QByteArray, digest);
        const zvtest::TimeZoneScope zone("Europe/Zurich");
        QString error;
        std::shared_ptr<ZVNData> data;
        if (version >= 0)
            data = ZVNData::zvnDataWithContentsOfFile(bindertest::referenceBinderPath(version), &error);
        else
            data = variedBinder(payments);
        QVERIFY2(data, qPrintable(error));
        const QByteArray copied = savingArchiveOfCopy(*data, &error);
        QVERIFY2(!copied.isEmpty(), qPrintable(error));
        QCOMPARE(sha256(copied), digest.isEmpty() ? sha256(data->archivedData()) : digest);
    }

    // A graph the archive refuses is refused when copied, with the archive's reason.
    void copyOfAGraphTooDeepIsRefused()
    {
        auto deepest = ArchiveArray::make();
        ArchiveValue root(deepest);
        for (int i = 0; i < 150; ++i)
            root = ArchiveValue(ArchiveArray::make({root}));
        QString archived, copied;
        QVERIFY(KeyedArchiver::archivedDataWithRootObject(root, &archived, 100).isEmpty());
        QVERIFY(KeyedArchiver::snapshotOfGraph(root, &copied, 100).isNil());
        QCOMPARE(copied, archived);
    }

    // The binder changes on this thread while its copy is encoded and written on others (real threads): the
    // file holds the binder as it was at the call, byte for byte, and the next save holds the changes.
    void changesWhileWrittenElsewhereWaitForTheNextSave()
    {
        const zvtest::TimeZoneScope zone("Europe/Zurich");
        // Under the sanitizers a third of the records keeps the write far longer than one change.
        const auto data = variedBinder(atScaleUnderSanitizers() ? 1000 : 3000);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Saved.ZVda"));
        const QByteArray atTheCall = data->archivedData();
        std::atomic<bool> told = false;
        std::atomic<bool> written = false;
        QString error;
        auto write = data->writeToFileFinishingElsewhere(path,
                                                         [&](bool ok, const QString&) {
                                                             written = ok;
                                                             told = true;
                                                         },
                                                         &error);
        QVERIFY2(write, qPrintable(error));
        int rounds = 0;
        do
            savingChangeBinder(*data, rounds++);
        while (!told && rounds < 100000);
        QVERIFY2(write->wait(&error), qPrintable(error));
        QVERIFY(written);
        QVERIFY(rounds > 1);
        QVERIFY(bindertest::readFile(path) == atTheCall);

        const QByteArray changed = data->archivedData();
        QVERIFY(changed != atTheCall);
        auto next = data->writeToFileFinishingElsewhere(path, {}, &error);
        QVERIFY2(next && next->wait(&error), qPrintable(error));
        QVERIFY(bindertest::readFile(path) == changed);
        const auto reread = ZVNData::zvnDataWithContentsOfFile(path, &error);
        QVERIFY2(reread, qPrintable(error));
        QCOMPARE(reread->allPayments().size(), data->allPayments().size());
        QCOMPARE(reread->allMyAccounts().first()->myAccountName(),
                 QStringLiteral("Renamed %1").arg(rounds - 1));
    }
};

ZV_TEST_CLASS(TestBinderSaving)
#include "tst_BinderSaving.moc"
