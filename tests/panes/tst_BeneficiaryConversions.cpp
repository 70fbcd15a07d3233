// Conversions of beneficiaries of old slip kinds: what each kind is offered, the automatic conversion of
// postal beneficiaries (checked against python3-stdnum and the bank master data beside the repository),
// the foreign IBAN conversion, the look-up conversions, and the importer's red bank slip conversion.
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/BenGroup.h"
#include "binder/ZVNBankInfoClient.h"
#include "binder/ZVNBeneficiaryConversions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace panestest;
using Action = ZVNBeneficiaryConversions::Action;
Q_DECLARE_METATYPE(Action)

namespace {

// The BIC the bank master data gives for an institution identifier, or a null text.
QString conversionsMasterBic(const QString& path, const QString& iid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const auto& list : root) {
        for (const auto& bank : list.toArray()) {
            const QJsonObject entry = bank.toObject();
            if (entry.value(QStringLiteral("bank_codes")).toArray().contains(iid))
                return entry.value(QStringLiteral("bic")).toString();
        }
    }
    return QString();
}

ZVNBankInfo conversionsInfo()
{
    ZVNBankInfo info;
    info.iban = QStringLiteral("CH9300762011623852957");
    info.bic = QStringLiteral("BKBBCHBBXXX");
    info.bankName = QStringLiteral("Basler KB");
    info.bankStreet = QStringLiteral("Spiegelgasse");
    info.bankStreetNumber = QStringLiteral("2");
    info.bankZip = QStringLiteral("4001");
    info.bankCity = QStringLiteral("Basel");
    info.bankCountryIso = QStringLiteral("CH");
    return info;
}

} // namespace

class BeneficiaryConversions : public QObject
{
    Q_OBJECT

private slots:
    void offerPerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Action>("action");
        const QString obsolete = QStringLiteral("beneficiariesObsoletePaymentsExplanation");
        const QString convertible = QStringLiteral("beneficiariesConvertiblePaymentsExplanation");
        QTest::newRow("orange slip") << "PaymentBP"
                                     << "01-39139-1" << obsolete << Action::None;
        QTest::newRow("euro red postal slip") << "PaymentEURO"
                                              << "" << obsolete << Action::None;
        QTest::newRow("red bank slip with Swiss IBAN")
            << "PaymentVB"
            << "CH9300762011623852957" << convertible << Action::ConvertToCH;
        QTest::newRow("red bank slip with bank account")
            << "PaymentVB"
            << "16 238529.57"
            << "convertAccountIntoIBANMessage" << Action::ConvertToIBAN;
        QTest::newRow("bank transfer with foreign IBAN")
            << "PaymentCC"
            << "DE89370400440532013000"
            << "convertAccountIntoIBANMessage" << Action::ConvertToIBAN;
        QTest::newRow("domestic foreign slip") << "PaymentEBCH"
                                               << "" << convertible << Action::ConvertToCH;
        QTest::newRow("foreign SWIFT slip") << "PaymentEBSWIFT"
                                            << "" << convertible << Action::ConvertToISO;
        QTest::newRow("international slip") << "PaymentIPI"
                                            << "" << convertible << Action::ConvertToISO;
        QTest::newRow("QR bill") << "PaymentQRMANUAL"
                                 << ""
                                 << "beneficiariesGenericMessage" << Action::None;
    }
    void offerPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, account);
        QFETCH(QString, key);
        QFETCH(Action, action);
        auto record = beneficiary(kind, QStringLiteral("A"));
        record->setBenAccount(account);
        Action offered = Action::ConvertToCC;
        QCOMPARE(ZVNBeneficiaryConversions::slipExplanationKeyForPayment(*record, &offered), key);
        QCOMPARE(offered, action);
    }

    // A red postal beneficiary becomes a domestic IBAN one under its list name, keeping its groups, its
    // recurrence and its address; one without a valid account stays as it is.
    void postalBeneficiariesConvertKeepingAddressGroupsAndRecurrence_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("iban"); // empty: not converted
        QTest::newRow("postal account") << "PaymentVP"
                                        << "25-9876-7"
                                        << "CH9009000000250098767";
        QTest::newRow("euro postal account") << "PaymentEURO"
                                             << "91-5-5"
                                             << "CH2509000000910000055";
        QTest::newRow("postal IBAN in lower case") << "PaymentVP"
                                                   << "ch9009000000250098767"
                                                   << "CH9009000000250098767";
        QTest::newRow("invalid account") << "PaymentVP"
                                         << "25-9876-8"
                                         << "";
        QTest::newRow("bank transfer is not postal") << "PaymentCC"
                                                     << "25-9876-7"
                                                     << "";
    }
    void postalBeneficiariesConvertKeepingAddressGroupsAndRecurrence()
    {
        QFETCH(QString, kind);
        QFETCH(QString, account);
        QFETCH(QString, iban);
        ZVNData data;
        auto old = beneficiary(kind, QStringLiteral("Verein"),
                               {{QStringLiteral("benName"), QStringLiteral("Turnverein")},
                                {QStringLiteral("benAdress"), QStringLiteral("Bahnhofstrasse 12a")},
                                {QStringLiteral("benZip"), QStringLiteral("8001")},
                                {QStringLiteral("benCity"), QStringLiteral("Zürich")},
                                {QStringLiteral("memo"), QStringLiteral("Beitrag")}});
        old->setBenAccount(account);
        data.addToBeneficiaries(old);
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Vereine"));
        QVERIFY(data.addBenGroup(group));
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Verein")),
                                         QStringLiteral("Vereine"));
        QVERIFY(data.recurrenceManager()->setRecurrenceDaysTriggerForPayment(
            ZVNRecurrenceManager::monthly, 60, 5, *data.beneficiaryWithName(QStringLiteral("Verein"))));

        const auto converted = ZVNBeneficiaryConversions::convertPostalBeneficiaries(data);
        const auto stored = data.beneficiaryWithName(QStringLiteral("Verein"));
        QVERIFY(stored);
        if (iban.isEmpty()) {
            QVERIFY(converted.isEmpty());
            QCOMPARE(stored->className(), kind);
            return;
        }
        QCOMPARE(converted.size(), 1);
        QCOMPARE(stored->className(), QStringLiteral("PaymentCH"));
        QCOMPARE(stored->benAccount(), iban);
        QCOMPARE(stored->benClearing(), QStringLiteral("9000"));
        QCOMPARE(stored->benBIC(), QStringLiteral("POFICHBEXXX"));
        QCOMPARE(stored->bankCountryISO(), QStringLiteral("CH"));
        QCOMPARE(stored->benName(), QStringLiteral("Turnverein"));
        QCOMPARE(text(*stored, QStringLiteral("memo")), QStringLiteral("Beitrag"));
        QCOMPARE(stored->benStreet(), QStringLiteral("Bahnhofstrasse"));
        QCOMPARE(stored->benStreetNumber(), QStringLiteral("12a"));
        QCOMPARE(stored->benZip(), QStringLiteral("8001"));
        QCOMPARE(stored->benCity(), QStringLiteral("Zürich"));
        QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Verein")),
                 QStringList{QStringLiteral("Vereine")});
        QCOMPARE(data.groupNamed(QStringLiteral("Vereine"))->beneficiaryNamed(QStringLiteral("Verein")),
                 stored);
        QCOMPARE(data.recurrenceManager()->recurrenceTypeForPayment(*stored),
                 int(ZVNRecurrenceManager::monthly));
    }

    // The IBANs made from postal accounts agree with python3-stdnum, and the postal bank's BIC with the
    // bank master data.
    void postalIbansAgreeWithOutsideReferences()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("no system python3");
        ZV_REQUIRE_SHARED(master, "data/samples/bankmaster/schwifty_generated_ch.v2.json");
        const QStringList accounts = {QStringLiteral("25-9876-7"), QStringLiteral("91-5-5"),
                                      QStringLiteral("80-2-2"), QStringLiteral("30-38112-0"),
                                      QStringLiteral("87-123456-5")};
        QStringList ibans;
        for (const QString& account : accounts) {
            auto old = beneficiary(QStringLiteral("PaymentVP"), account);
            old->setBenAccount(account);
            const auto converted = ZVNBeneficiaryConversions::postalBeneficiaryConverted(*old);
            ibans << (converted ? converted->benAccount() : QStringLiteral("none"));
            if (converted)
                QCOMPARE(converted->benBIC(), conversionsMasterBic(master, QStringLiteral("09000")));
        }
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys\ntry:\n from stdnum import iban\nexcept ImportError:\n "
                                       "print('skip')\n sys.exit(0)\nfor a in sys.argv[1:]:\n print(a, "
                                       "iban.is_valid(a), a[4:9] == '09000')")} +
                ibans);
        QVERIFY(python.waitForFinished(30000));
        const QString answer = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        if (answer == QLatin1String("skip"))
            QSKIP("python3-stdnum is not installed");
        QStringList expected;
        for (const QString& iban : std::as_const(ibans))
            expected << QStringLiteral("%1 True True").arg(iban);
        QCOMPARE(answer.split(QLatin1Char('\n')), expected);
        // The account number stands right-aligned in the IBAN's account part.
        QVERIFY(ibans.first().endsWith(QStringLiteral("250098767")));
    }

    void foreignKindsBecomeIsoPayments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("SWIFT slip with IBAN and BIC")
            << "PaymentEBSWIFT" << QVariantMap{{"benAccount", "DE89370400440532013000"},
                                               {"benBIC", "COBADEFFXXX"},
                                               {"bankInstructions", "CHG/OUR"},
                                               {"benAdress", "Hauptstrasse 3"},
                                               {"benCity", "Berlin"},
                                               {"bankName", "Commerzbank"}}
            << QVariantMap{{"isIban", true},         {"isBic", true}, {"bankInstructions", "DEBT"},
                           {"benStreet", ""},        {"benCity", ""}, {"bankName", ""},
                           {"benBIC", "COBADEFFXXX"}};
        QTest::newRow("international slip: reference becomes the message")
            << "PaymentIPI"
            << QVariantMap{{"benAccount", "DE89370400440532013000"},
                           {"reference", "Invoice 77"},
                           {"bankInstructions", "1"}}
            << QVariantMap{{"isIban", true},
                           {"isBic", false},
                           {"bankInstructions", "CRED"},
                           {"benCommunications", "Invoice 77"}};
        QTest::newRow("foreign slip with a bank account keeps the address")
            << "PaymentEB" << QVariantMap{{"benAccount", "123-456"},
                                          {"benClearing", "0"},
                                          {"benAdress", "Rue du Lac 4b"},
                                          {"benZip", "75001"},
                                          {"benCity", "Paris"},
                                          {"benBIC", "no bic"},
                                          {"bankInstructions", "CHG/BEN"},
                                          {"benComplement", "FR"}}
            << QVariantMap{{"isIban", false},       {"benStreet", "Rue du Lac"}, {"benStreetNumber", "4b"},
                           {"benZip", "75001"},     {"benClearing", ""},         {"bankInstructions", "CRED"},
                           {"benCountryISO", "FR"}, {"bankName", "no bic"}};
    }
    void foreignKindsBecomeIsoPayments()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, fields);
        QFETCH(QVariantMap, expected);
        const auto old = beneficiary(kind, QStringLiteral("Foreign"), fields);
        const auto converted = ZVNBeneficiaryConversions::convertedToISO(*old);
        QVERIFY(converted);
        QCOMPARE(converted->className(), QStringLiteral("PaymentISO"));
        QCOMPARE(converted->beneficiary(), QStringLiteral("Foreign"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant value = converted->valueForKey(it.key());
            if (it.value().typeId() == QMetaType::Bool)
                QCOMPARE(value.toBool(), it.value().toBool());
            else
                QCOMPARE(value.toString(), it.value().toString());
        }
    }

    // The look-up conversions carry the beneficiary's street, house number and address line over.
    void lookUpConversionsCarryTheAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::newRow("red bank slip, one address line")
            << "PaymentVB" << QVariantMap{{"benAdress", "Via Roma 5"}} << "Via Roma"
            << "5";
        QTest::newRow("bank transfer with street and number")
            << "PaymentCC" << QVariantMap{{"benAdress", "Kirchgasse"}, {"benStreetNumber", "17"}}
            << "Kirchgasse"
            << "17";
    }
    void lookUpConversionsCarryTheAddress()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, street);
        QFETCH(QString, number);
        fields.insert(QStringLiteral("benZip"), QStringLiteral("6900"));
        fields.insert(QStringLiteral("benCity"), QStringLiteral("Lugano"));
        const auto old = beneficiary(kind, QStringLiteral("Old"), fields);
        old->setBenAccount(QStringLiteral("CH9300762011623852957"));
        old->setBenClearing(QStringLiteral("762"));
        const auto converted = ZVNBeneficiaryConversions::convertedToCH(*old, conversionsInfo());
        QVERIFY(converted);
        QCOMPARE(converted->className(), QStringLiteral("PaymentCH"));
        QCOMPARE(converted->benStreet(), street);
        QCOMPARE(converted->benStreetNumber(), number);
        QCOMPARE(converted->benZip(), QStringLiteral("6900"));
        QCOMPARE(converted->benCity(), QStringLiteral("Lugano"));
        QCOMPARE(converted->benBIC(), QStringLiteral("BKBBCHBBXXX"));
        QCOMPARE(text(*converted, QStringLiteral("bankName")), QStringLiteral("Basler KB"));
        QCOMPARE(converted->bankZip(), QStringLiteral("4001"));
        // A kind without that conversion gives nothing.
        QVERIFY(!ZVNBeneficiaryConversions::convertedToCH(
            *beneficiary(QStringLiteral("PaymentVP"), QStringLiteral("P")), conversionsInfo()));
    }

    void ibanIntoBankBeneficiaryAndImporterConversion()
    {
        auto vb = beneficiary(QStringLiteral("PaymentVB"), QStringLiteral("Bank"),
                              {{QStringLiteral("benZip"), QStringLiteral("3000")},
                               {QStringLiteral("benCity"), QStringLiteral("Bern")}});
        vb->setBenAccount(QStringLiteral("16 238529.57"));
        vb->setBenClearing(QStringLiteral("762"));
        Action action = Action::None;
        ZVNBeneficiaryConversions::slipExplanationKeyForPayment(*vb, &action);
        QCOMPARE(action, Action::ConvertToIBAN);
        QVERIFY(ZVNBeneficiaryConversions::putIBANIntoBeneficiary(*vb, conversionsInfo()));
        QCOMPARE(vb->benAccount(), QStringLiteral("CH9300762011623852957"));
        ZVNBeneficiaryConversions::slipExplanationKeyForPayment(*vb, &action);
        QCOMPARE(action, Action::ConvertToCH);

        const auto imported = ZVNBeneficiaryConversions::paymentCHWithPaymentVB(*vb);
        QVERIFY(imported);
        QCOMPARE(imported->benZip(), QStringLiteral("3000"));
        QCOMPARE(imported->benCity(), QStringLiteral("Bern"));
        QVERIFY(!ZVNBeneficiaryConversions::paymentCHWithPaymentVB(
            *beneficiary(QStringLiteral("PaymentCC"), "C")));
    }
};

ZV_TEST_CLASS(BeneficiaryConversions)
#include "tst_BeneficiaryConversions.moc"
