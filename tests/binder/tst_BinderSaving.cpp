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

namespace {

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
};

ZV_TEST_CLASS(TestBinderSaving)
#include "tst_BinderSaving.moc"
