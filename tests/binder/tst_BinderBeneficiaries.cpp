// Beneficiary templates, their groups and the code-line index: storing, replacing, renaming and deleting
// templates, the unfiled view, and the account look-ups of the slip and bill readers.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentEUROREF.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"

#include <QTest>

namespace {

const QString kPostAccount = QStringLiteral("25-9876-7");
const QString kPostAccount9 = QStringLiteral("250098767");
const QString kPostIban = QStringLiteral("CH9009000000250098767");
const QString kBankIban = QStringLiteral("CH9300762011623852957");

std::shared_ptr<Payment> benTemplate(const QString& kind, const QString& name, const QString& account,
                                     const QString& clearing = QString())
{
    auto p = AllPayments::newPaymentOfClass(kind);
    Q_ASSERT(p);
    p->setBeneficiary(name);
    p->setBenAccount(account);
    if (!clearing.isNull())
        p->setBenClearing(clearing);
    return p;
}

std::shared_ptr<BenGroup> group(const QString& name)
{
    auto g = std::make_shared<BenGroup>();
    g->setGroupName(name);
    return g;
}

QStringList namesOf(const PaymentList& list)
{
    QStringList names;
    for (const auto& p : list)
        names << p->beneficiary();
    names.sort();
    return names;
}

} // namespace

class BinderBeneficiaries : public QObject
{
    Q_OBJECT

private slots:
    void storingMakesTemplates();
    void replacingTakesEveryPlace();
    void opticalKeys_data();
    void opticalKeys();
    void postAccountFoundByIbanToo();
    void qrKeyHoldsOneTemplatePerName();
    void groupNames_data();
    void groupNames();
    void groupNamesOfBeneficiary();
    void unfiledFollowsGroups();
    void deleteLeavesPaymentsAlone();
    void paymentsOfGroups();
    void renamedBeneficiariesFollowTheirGroups();
};

void BinderBeneficiaries::storingMakesTemplates()
{
    ZVNData data;
    auto qr = benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Power"), kBankIban);
    data.addToBeneficiaries(qr);
    const auto stored = data.beneficiaryWithName(QStringLiteral("Power"));
    QVERIFY(stored);
    QCOMPARE(stored->className(), QStringLiteral("PaymentQRMANUAL"));
    QVERIFY(stored != qr);

    ZVNErrorsReporting::sharedErrorsReporting().clear();
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentCH"), QString(), kBankIban));
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentCH"), QStringLiteral(""), kBankIban));
    QCOMPARE(data.allBeneficiaries().size(), 1);
    QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(
        QStringLiteral("addToBeneficiaries")));
}

void BinderBeneficiaries::replacingTakesEveryPlace()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentVP"), QStringLiteral("Club"), kPostAccount));
    QVERIFY(data.addBenGroup(group(QStringLiteral("Sport"))));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Club")), QStringLiteral("Sport"));
    const auto old = data.beneficiaryWithName(QStringLiteral("Club"));

    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentCH"), QStringLiteral("Club"), kBankIban,
                                        QStringLiteral("762")));
    const auto now = data.beneficiaryWithName(QStringLiteral("Club"));
    QVERIFY(now != old);
    QCOMPARE(data.groupNamed(QStringLiteral("Sport"))->beneficiaryNamed(QStringLiteral("Club")), now);
    QVERIFY(data.beneficiariesWithOpticalPostAccount(kPostAccount9).isEmpty());
    QCOMPARE(data.beneficiariesWithOpticalBankAccount(kBankIban), PaymentList{now});
    QCOMPARE(data.qrBeneficiariesWithIban(kBankIban), PaymentList{now});
    QVERIFY(!data.doUnfiledBeneficiariesExist());
}

void BinderBeneficiaries::opticalKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("clearing");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("orange slip") << "PaymentBP" << kPostAccount << QString()
                                 << QStringList{kPostAccount9, kPostIban};
    QTest::newRow("red slip to a post account") << "PaymentVP" << kPostAccount << QString()
                                                << QStringList{kPostAccount9, kPostIban};
    QTest::newRow("red slip, no postal account") << "PaymentVP" << "12345" << QString() << QStringList{"12345"};
    QTest::newRow("bank transfer with IBAN")
        << "PaymentCH" << kBankIban << "762"
        << QStringList{"000000009300762011623852957", "00762", kBankIban};
    QTest::newRow("bank transfer, account number")
        << "PaymentCH" << "16-23852-95" << "762" << QStringList{"000000000000000000162385295", "00762"};
    QTest::newRow("manual QR") << "PaymentQRMANUAL" << kBankIban << QString() << QStringList{kBankIban};
    QTest::newRow("manual QR, lower case") << "PaymentQRMANUAL" << "ch9300762011623852957" << QString()
                                           << QStringList{kBankIban};
    QTest::newRow("derived kind is not indexed") << "PaymentEUROREF" << kPostAccount << QString()
                                                 << QStringList{};
    QTest::newRow("QR without account") << "PaymentQRMANUAL" << "" << QString() << QStringList{};
}

void BinderBeneficiaries::opticalKeys()
{
    QFETCH(QString, kind);
    QFETCH(QString, account);
    QFETCH(QString, clearing);
    QFETCH(QStringList, keys);
    const auto p = benTemplate(kind, QStringLiteral("X"), account, clearing);
    QCOMPARE(ZVNData::opticalKeysForBeneficiary(*p), keys);

    ZVNData data;
    data.addToBeneficiaries(p);
    QCOMPARE(data.allIndexedBeneficiariesForOpticalReader().size(), keys.size());
    data.deleteBeneficiary(data.beneficiaryWithName(QStringLiteral("X")));
    QVERIFY(data.allIndexedBeneficiariesForOpticalReader().isEmpty());
    QVERIFY(data.allBeneficiaries().isEmpty());
}

void BinderBeneficiaries::postAccountFoundByIbanToo()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentVP"), QStringLiteral("Club"), kPostAccount));
    const auto club = data.beneficiaryWithName(QStringLiteral("Club"));
    QCOMPARE(data.beneficiariesWithOpticalPostAccount(kPostAccount9), PaymentList{club});
    // Only the IBAN key filed: the look-up by code-line form falls back to the account's IBAN.
    data.allIndexedBeneficiariesForOpticalReader().remove(kPostAccount9);
    QCOMPARE(data.beneficiariesWithOpticalPostAccount(kPostAccount9), PaymentList{club});
    QVERIFY(data.beneficiariesWithOpticalPostAccount(QStringLiteral("010000005")).isEmpty());

    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentCH"), QStringLiteral("Bank"),
                                        QStringLiteral("16-23852-95"), QStringLiteral("00762")));
    const auto bank = data.beneficiaryWithName(QStringLiteral("Bank"));
    QCOMPARE(data.beneficiariesWithOpticalClearing(QStringLiteral("762")), PaymentList{bank});
    QCOMPARE(data.beneficiariesWithOpticalBankAccount(QStringLiteral("1623852-95")), PaymentList{bank});
    QCOMPARE(data.allBeneficiariesWithClearing(QStringLiteral("762")), PaymentList{bank});
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentCH"), QStringLiteral("Iban"), kBankIban));
    QCOMPARE(data.allBeneficiariesWithIban(QStringLiteral("CH93 0076 2011 6238 5295 7")),
             PaymentList{data.beneficiaryWithName(QStringLiteral("Iban"))});
}

void BinderBeneficiaries::qrKeyHoldsOneTemplatePerName()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQRMANUAL"), QStringLiteral("A"), kBankIban));
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQRMANUAL"), QStringLiteral("B"), kBankIban));
    QCOMPARE(namesOf(data.qrBeneficiariesWithIban(kBankIban)), (QStringList{"A", "B"}));
    // A second template of A (another object of the same name) is not added beside the first.
    auto again = benTemplate(QStringLiteral("PaymentQRMANUAL"), QStringLiteral("A"), kBankIban);
    data.indexBeneficiaryForOpticalReader(again);
    QCOMPARE(namesOf(data.qrBeneficiariesWithIban(kBankIban)), (QStringList{"A", "B"}));
    data.deleteBeneficiary(data.beneficiaryWithName(QStringLiteral("A")));
    QCOMPARE(namesOf(data.qrBeneficiariesWithIban(kBankIban)), (QStringList{"B"}));
    QVERIFY(data.qrBeneficiariesWithIban(QString()).isEmpty());
}

void BinderBeneficiaries::groupNames_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("nameAfter");
    QTest::newRow("own name") << "Sport" << true << "Sport";
    QTest::newRow("free name") << "Leisure" << true << "Leisure";
    QTest::newRow("existing name") << "Home" << false << "Sport";
    QTest::newRow("empty name") << "" << false << "Sport";
    QTest::newRow("unfiled name") << localizedUnfiledGroupName() << false << "Sport";
}

void BinderBeneficiaries::groupNames()
{
    QFETCH(QString, newName);
    QFETCH(bool, renamed);
    QFETCH(QString, nameAfter);
    ZVNData data;
    auto sport = group(QStringLiteral("Sport"));
    QVERIFY(data.addBenGroup(sport));
    QVERIFY(data.addBenGroup(group(QStringLiteral("Home"))));
    QVERIFY(!data.addBenGroup(group(QStringLiteral("Home"))));
    QCOMPARE(data.renameBenGroupWithName(sport, newName), renamed);
    QCOMPARE(sport->groupName(), nameAfter);
    QCOMPARE(data.groupNamed(nameAfter), sport);
    QCOMPARE(data.allBenGroupsNames().size(), 2);
}

void BinderBeneficiaries::groupNamesOfBeneficiary()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Rent"), kBankIban));
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Loose"), kBankIban));
    for (const char* name : {"zoo", "Alpha", "beta"})
        data.addBenGroup(group(QString::fromLatin1(name)));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("zoo"));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Alpha"));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("none"));
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Rent")), (QStringList{"Alpha", "zoo"}));
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Loose")), QStringList{localizedUnfiledGroupName()});
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Nobody")), QStringList{});
    QCOMPARE(data.allBenGroupsNames(), (QStringList{"Alpha", "beta", "zoo"}));
    const QVariantList pane = data.allBenGroupsAndUnfiledBeneficiaries();
    QCOMPARE(pane.size(), 4);
    QCOMPARE(pane.first().toMap().value("benNames").toStringList(), QStringList{"Rent"});
    QCOMPARE(pane.last().toString(), QStringLiteral("Loose"));
    QCOMPARE(data.storedBeneficiariesNamesFromNames({"Loose", "Nobody", "Rent"}), (QStringList{"Loose", "Rent"}));
}

void BinderBeneficiaries::unfiledFollowsGroups()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Rent"), kBankIban));
    auto home = group(QStringLiteral("Home"));
    data.addBenGroup(home);
    auto other = group(QStringLiteral("Other"));
    data.addBenGroup(other);
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Home"));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Other"));
    QVERIFY(!data.doUnfiledBeneficiariesExist());

    // Renaming the template keeps it filed: the groups hold it under its new name.
    data.renameBeneficiaryNewName(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Flat"));
    QVERIFY(!data.beneficiaryWithName(QStringLiteral("Rent")));
    QVERIFY(home->containsBeneficiaryNamed(QStringLiteral("Flat")));
    QVERIFY(!home->containsBeneficiaryNamed(QStringLiteral("Rent")));
    QVERIFY(!data.doUnfiledBeneficiariesExist());
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Flat")), (QStringList{"Home", "Other"}));

    data.removeBenGroup(home);
    QVERIFY(!data.doUnfiledBeneficiariesExist());
    data.renameBenGroupWithName(other, QStringLiteral("Misc"));
    QVERIFY(!data.doUnfiledBeneficiariesExist());
    data.removeBenGroup(other);
    QCOMPARE(namesOf(data.allUnfiledBeneficiariesArray()), QStringList{"Flat"});
    QCOMPARE(data.unfiledBenGroup()->beneficiariesNames(), QStringList{"Flat"});
    QVERIFY(data.allBenGroupsNames().isEmpty());
}

void BinderBeneficiaries::deleteLeavesPaymentsAlone()
{
    auto payment = benTemplate(QStringLiteral("PaymentVP"), QStringLiteral("Club"), kPostAccount);
    payment->setOrderNumber(0);
    ZVNData data;
    data.setAllPayments({payment});
    data.addToBeneficiaries(payment);
    auto sport = group(QStringLiteral("Sport"));
    data.addBenGroup(sport);
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Club")), QStringLiteral("Sport"));
    data.deleteBeneficiary(data.beneficiaryWithName(QStringLiteral("Club")));
    QVERIFY(sport->beneficiaries().isEmpty());
    QVERIFY(data.allBeneficiaries().isEmpty());
    QVERIFY(data.beneficiariesWithOpticalPostAccount(kPostAccount9).isEmpty());
    QCOMPARE(data.allPayments(), PaymentList{payment});
    QCOMPARE(data.allPaymentsWithBeneficiary(QStringLiteral("Club")), PaymentList{payment});
}

void BinderBeneficiaries::paymentsOfGroups()
{
    const auto make = [](const QString& name, qint64 orderNumber) {
        auto p = benTemplate(QStringLiteral("PaymentQR"), name, kBankIban);
        p->setOrderNumber(orderNumber);
        return p;
    };
    const auto currentLoose = make(QStringLiteral("Loose"), 0);
    const auto doneLoose = make(QStringLiteral("Loose"), 3);
    const auto currentRent = make(QStringLiteral("Rent"), 0);
    const auto doneRent = make(QStringLiteral("Rent"), 4);
    ZVNData data;
    data.setAllPayments({currentLoose, doneLoose, currentRent, doneRent});
    data.addToBeneficiaries(currentLoose);
    data.addToBeneficiaries(currentRent);
    data.addBenGroup(group(QStringLiteral("Home")));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Home"));

    QCOMPARE(data.allPaymentsInGroup(localizedUnfiledGroupName()), PaymentList{doneLoose});
    QCOMPARE(data.allPaymentsInGroup(QString()), PaymentList{doneLoose});
    PaymentList home = data.allPaymentsInGroup(QStringLiteral("Home"));
    QCOMPARE(home.size(), 2);
    QVERIFY(home.contains(currentRent) && home.contains(doneRent));
    QVERIFY(data.allPaymentsInGroup(QStringLiteral("Nothing")).isEmpty());
    QCOMPARE(data.allPaymentsWithBeneficiaries(data.allBeneficiariesArray()).size(), 4);
}

void BinderBeneficiaries::renamedBeneficiariesFollowTheirGroups()
{
    ZVNData data;
    data.addToBeneficiaries(benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Old"), kBankIban));
    data.addBenGroup(group(QStringLiteral("Home")));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Old")), QStringLiteral("Home"));
    auto renamed = benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("New"), kBankIban);
    auto loose = benTemplate(QStringLiteral("PaymentQR"), QStringLiteral("Free"), kBankIban);
    data.renameBeneficiaries({{QStringLiteral("Old"), renamed}, {QStringLiteral("Gone"), loose}});
    QVERIFY(data.beneficiaryWithName(QStringLiteral("Old")));
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("New")), QStringList{"Home"});
    QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Free")), QStringList{localizedUnfiledGroupName()});
}

ZV_TEST_CLASS(BinderBeneficiaries)
#include "tst_BinderBeneficiaries.moc"
