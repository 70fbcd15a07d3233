#include "ExportTestSupport.h"
#include "TestMain.h"
#include "model/AllPayments.h"
#include "platform/KeyedArchiver.h"
#include "rules/AccountRules.h"

#include <QImage>

#include <QTest>

namespace {

// An account archive as an earlier edition wrote it: only the keys given, each in its stored form.
class LegacyAccountArchive : public ArchiveObject
{
public:
    explicit LegacyAccountArchive(QVariantMap keys) : keys_(std::move(keys)) {}
    QString archiveClassName() const override { return QStringLiteral("MyAccount"); }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        for (auto it = keys_.constBegin(); it != keys_.constEnd(); ++it) {
            if (it.value().metaType().id() == QMetaType::Bool)
                coder.encodeBoolForKey(it.value().toBool(), it.key());
            else if (it.value().metaType().id() == QMetaType::LongLong)
                coder.encodeInt64ForKey(it.value().toLongLong(), it.key());
            else
                coder.encodeStringForKey(it.value().toString(), it.key());
        }
    }
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QVariantMap keys_;
};

std::shared_ptr<MyAccount> decodeLegacy(const QVariantMap& keys, QString* error)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::make_shared<LegacyAccountArchive>(keys)), error);
    return MyAccount::accountWithArchivedData(data, error);
}

// A complete account of the kind ("bank", "post", "cash") with the listed fields left empty.
std::shared_ptr<MyAccount> accountOfKind(const QString& kind, const QStringList& missing)
{
    auto account = MyAccount::create();
    auto put = [&](const char* field, const QString& value, void (MyAccount::*setter)(const QString&)) {
        if (!missing.contains(QLatin1String(field)))
            (account.get()->*setter)(value);
    };
    account->setIsCashAccount(kind == QLatin1String("cash"));
    put("myAccountName", QStringLiteral("Main"), &MyAccount::setMyAccountName);
    if (kind == QLatin1String("cash"))
        return account;
    const bool post = kind == QLatin1String("post");
    put("myClearing", post ? QStringLiteral("9000") : QStringLiteral("762"), &MyAccount::setMyClearing);
    put("myBankNameShortUserDefined", post ? QStringLiteral("PF") : QStringLiteral("BSP"),
        &MyAccount::setMyBankNameShortUserDefined);
    put("myAccount", post ? QStringLiteral("10-1234-4") : QStringLiteral("12345678"),
        &MyAccount::setMyAccount);
    if (!post)
        put("myIBAN", ibanWithClearingAndAccount(QStringLiteral("12345678"), QStringLiteral("762")),
            &MyAccount::setMyIBAN);
    put("myName", QStringLiteral("Muster AG"), &MyAccount::setMyName);
    put("myAdress", QStringLiteral("Bahnhofstrasse 1"), &MyAccount::setMyAdress);
    put("myZip", QStringLiteral("8001"), &MyAccount::setMyZip);
    put("myCity", QStringLiteral("Zürich"), &MyAccount::setMyCity);
    put("myTelebankingContract", QStringLiteral("1234"), &MyAccount::setMyTelebankingContract);
    return account;
}

} // namespace

class TestMyAccount : public QObject
{
    Q_OBJECT
    std::unique_ptr<ZVNClearingsManager> m_directory;

private slots:
    void initTestCase()
    {
        m_directory = exporttest::installFixtureDirectory();
        QVERIFY(m_directory);
    }
    void cleanupTestCase() { MyAccount::setClearingsManager(nullptr); }

    void completeness_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("firstMissing"); // null when complete

        QTest::newRow("cash: a name is enough") << "cash" << QStringList() << QString();
        QTest::newRow("cash without name") << "cash" << QStringList{"myAccountName"} << "myAccountName";
        QTest::newRow("bank complete") << "bank" << QStringList() << QString();
        QTest::newRow("bank: no short name")
            << "bank" << QStringList{"myBankNameShortUserDefined"} << "myBankNameShortUserDefined";
        QTest::newRow("bank: no IBAN") << "bank" << QStringList{"myIBAN"} << "myIBAN";
        QTest::newRow("bank: first missing wins")
            << "bank" << QStringList{"myCity", "myAccount"} << "myAccount";
        QTest::newRow("bank: no contract")
            << "bank" << QStringList{"myTelebankingContract"} << "myTelebankingContract";
        QTest::newRow("post complete") << "post" << QStringList() << QString();
        QTest::newRow("post: no holder's street") << "post" << QStringList{"myAdress"} << "myAdress";
        QTest::newRow("post: no number") << "post" << QStringList{"myAccount"} << "myAccount";
    }
    void completeness()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, missing);
        QFETCH(QString, firstMissing);
        auto account = accountOfKind(kind, missing);
        QString accessor = QStringLiteral("unset");
        QCOMPARE(account->isRequiredCompleteGetAccessor(&accessor), firstMissing.isNull());
        QCOMPARE(accessor, firstMissing);
        QCOMPARE(account->isRequiredComplete(), firstMissing.isNull());
    }

    void completingPostalAccountFillsChargesAccount()
    {
        auto account = accountOfKind(QStringLiteral("post"), {});
        QVERIFY(account->myTaxesDebitAccount().isNull());
        QVERIFY(account->isRequiredComplete());
        QCOMPARE(account->myTaxesDebitAccount(), QStringLiteral("10-1234-4"));
        // A bank account's charges account is left alone.
        auto bank = accountOfKind(QStringLiteral("bank"), {});
        QVERIFY(bank->isRequiredComplete());
        QVERIFY(bank->myTaxesDebitAccount().isNull());
    }

    void setters()
    {
        auto account = MyAccount::create();
        account->setMyClearing(QStringLiteral("00761"));
        QCOMPARE(account->myClearing(), QStringLiteral("761"));
        account->setMyClearing(QStringLiteral(""));
        QCOMPARE(account->myClearing(), QStringLiteral("0"));
        account->setMyName(QStringLiteral("Muster"));
        account->setMyName(QString());
        QCOMPARE(account->myName(), QStringLiteral("Muster"));
        account->setMyName(QStringLiteral(""));
        QVERIFY(account->myName().isNull());
        account->setMyIBAN(QStringLiteral("CH93"));
        account->setMyIBAN(QString());
        QVERIFY(account->storedMyIBAN().isNull());
    }

    void decodeMigrations_data()
    {
        const QString zkbIban = ibanWithClearingAndAccount(QStringLiteral("11112222"), QStringLiteral("700"));
        const QString unknownIban =
            ibanWithClearingAndAccount(QStringLiteral("11112222"), QStringLiteral("80800"));
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("type");

        QTest::newRow("absent currency and type take the defaults")
            << QVariantMap{{"myAccountName", "A"}} << QString() << QString() << QString() << "CHF"
            << ".dta";
        QTest::newRow("legacy postal type without IBAN: dashed number, computed IBAN")
            << QVariantMap{{"myType", ".ezag"}, {"myAccount", "100012344"}} << "9000"
            << dashedPostalAccount(QStringLiteral("100012344"))
            << ibanForPostalAccount(dashedPostalAccount(QStringLiteral("100012344"))) << "CHF"
            << ".ezag";
        QTest::newRow("known institution of the IBAN wins over the stored clearing")
            << QVariantMap{{"myClearing", "762"}, {"myIBAN", zkbIban}, {"myCurrency", "EUR"}} << "700"
            << QString() << zkbIban << "EUR"
            << ".dta";
        QTest::newRow("unknown institution kept whole")
            << QVariantMap{{"myClearing", "80800"}, {"myIBAN", unknownIban}} << "80800" << QString()
            << unknownIban << "CHF"
            << ".dta";
        QTest::newRow("unknown institution, no stored clearing")
            << QVariantMap{{"myIBAN", unknownIban}} << "80800" << QString() << unknownIban << "CHF"
            << ".dta";
        QTest::newRow("stored clearing with leading zeros")
            << QVariantMap{{"myClearing", "00762"}} << "762" << QString() << QString() << "CHF"
            << ".dta";
        QTest::newRow("unknown stored clearing without IBAN stays")
            << QVariantMap{{"myClearing", "6180"}} << "6180" << QString() << QString() << "CHF"
            << ".dta";
    }
    void decodeMigrations()
    {
        QFETCH(QVariantMap, keys);
        QString error;
        auto account = decodeLegacy(keys, &error);
        QVERIFY2(account, qPrintable(error));
        QTEST(account->myClearing(), "clearing");
        QTEST(account->storedMyAccount(), "account");
        QTEST(account->storedMyIBAN(), "iban");
        QTEST(account->myCurrency(), "currency");
        QTEST(account->storedMyType(), "type");
    }

    void decodeRefusesValuesThatAreNoTexts()
    {
        QString error;
        auto account =
            decodeLegacy({{"myAccountName", "A"}, {"myCity", qlonglong(5)}, {"myCurrency", true}}, &error);
        QVERIFY2(account, qPrintable(error));
        QVERIFY(account->myCity().isNull());
        QCOMPARE(account->myCurrency(), QStringLiteral("CHF"));
        QCOMPARE(account->myAccountName(), QStringLiteral("A"));
    }

    void decodeKeepsDownloadChoice_data()
    {
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<bool>("storedWantsDownload");
        const QVariantMap zkb{{"myAccountName", "Z"}, {"myClearing", "700"}};
        QVariantMap off = zkb;
        off.insert(QStringLiteral("wantsDownload"), false);
        QVariantMap on = zkb;
        on.insert(QStringLiteral("wantsDownload"), true);
        QTest::newRow("switched off by the user") << off << false;
        QTest::newRow("switched on") << on << true;
        QTest::newRow("never recorded, bank with a connection") << zkb << true;
        QTest::newRow("never recorded, bank without a connection")
            << QVariantMap{{"myClearing", "762"}} << false;
    }
    void decodeKeepsDownloadChoice()
    {
        QFETCH(QVariantMap, keys);
        QString error;
        auto account = decodeLegacy(keys, &error);
        QVERIFY2(account, qPrintable(error));
        QTEST(account->storedWantsDownload(), "storedWantsDownload");
    }

    void decodeGivesConnectionIdentifierAndIbanForConnection()
    {
        const QString iban = ibanWithClearingAndAccount(QStringLiteral("11112222"), QStringLiteral("700"));
        QString error;
        auto account = decodeLegacy({{"myAccountName", "Z"}, {"myIBAN", iban}}, &error);
        QVERIFY2(account, qPrintable(error));
        QCOMPARE(account->storedConnectionInterfaceIdentifier(), 6); // ZKB
        QCOMPARE(account->myBank(), QStringLiteral("ZKB"));
        // The bank identifies accounts by IBAN: the connection asks for it whatever is stored.
        QCOMPARE(account->myAccountForBankConnection(), iban);
    }

    // Binders written while a bank had no connection stored "no interface" (0) for its accounts; once the
    // bank is connected they must reach it when read again, and an interface stored for its bank stays.
    void decodeReachesConnectionAddedLater_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<qlonglong>("stored");
        QTest::addColumn<int>("identifier");
        QTest::addColumn<QString>("bank");
        QTest::newRow("770 stored without interface") << "770" << 0LL << 31 << "BKB";
        QTest::newRow("8440 stored without interface") << "8440" << 0LL << 32 << "CLER";
        QTest::newRow("6850 stored without interface") << "6850" << 0LL << 41 << "ZRB";
        QTest::newRow("6877 stored without interface") << "6877" << 0LL << 55 << "ZLB";
        QTest::newRow("761 stored with its interface") << "761" << 30LL << 30 << "AKB";
    }
    void decodeReachesConnectionAddedLater()
    {
        QFETCH(QString, clearing);
        QFETCH(qlonglong, stored);
        QFETCH(int, identifier);
        QFETCH(QString, bank);
        // The fixture directory lacks these banks: one more head-office line each, on the layout of 781's.
        QFile master(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/master_fixture.txt"));
        QVERIFY(master.open(QIODevice::ReadOnly));
        QByteArray line = master.readAll().split('\n').value(5);
        QVERIFY(line.startsWith("07781  0000           781  "));
        const QByteArray field = clearing.toLatin1().leftJustified(5, ' ');
        const QByteArray group = clearing.size() == 4 ? ("0" + clearing.left(1)).toLatin1() : QByteArray("07");
        line.replace(0, 7, group + field);
        line.replace(22, 5, field);
        ClearingsConverter converter;
        QVERIFY(converter.readMasterFile(line + '\n'));
        const QString folder = zvtest::isolatedRoot() + QStringLiteral("/directory-") + clearing;
        QVERIFY(converter.writeToFolder(folder));
        ZVNClearingsManager directory(folder);
        MyAccount::setClearingsManager(&directory);
        const auto restore = qScopeGuard([this] { MyAccount::setClearingsManager(m_directory.get()); });

        const QString iban = ibanWithClearingAndAccount(QStringLiteral("11112222"), clearing);
        QString error;
        auto account = decodeLegacy(
            {{"myAccountName", "K"}, {"myIBAN", iban}, {"connectionInterfaceIdentifier", stored}}, &error);
        QVERIFY2(account, qPrintable(error));
        QCOMPARE(account->connectionInterfaceIdentifier(), identifier);
        QCOMPARE(account->myBank(), bank);
        QVERIFY(account->implementsBankConnection());
        QCOMPARE(account->shortNameOfConnectionInterfaceIDIfImplemented(), bank);
    }

    void roundTripAndSecrets()
    {
        auto account = accountOfKind(QStringLiteral("bank"), {});
        account->setLoginName(QStringLiteral("muster-login"));
        account->setPassword(QStringLiteral("s3cret-Passw0rd"));
        account->mutableMeta().insert(QStringLiteral("adviceType"), 3);
        account->setWantsUpload(true);

        const QVariantMap row = account->dictionaryRepresentation();
        QVERIFY(!row.contains(QStringLiteral("password")));
        QVERIFY(!row.contains(QStringLiteral("loginName")));
        QCOMPARE(row.value(QStringLiteral("myAccountName")).toString(), QStringLiteral("Main"));
        QCOMPARE(row.value(QStringLiteral("wantsUpload")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("pain001AdviceType")).toInt(), 2);

        const QByteArray data = account->archivedData();
        QVERIFY(!data.isEmpty());
        QVERIFY(!data.contains("s3cret-Passw0rd"));
        QVERIFY(!data.contains("muster-login"));

        auto copy = account->copy();
        QVERIFY(copy);
        QVERIFY(copy.get() != account.get());
        QVERIFY(copy->isEqual(*account));
        QVERIFY(copy->password().isNull());
        QVERIFY(copy->loginName().isNull());
        QCOMPARE(copy->meta().value(QStringLiteral("adviceType")).toInt(), 3);
        QCOMPARE(copy->myTelebankingContract(), QStringLiteral("1234"));
        QCOMPARE(copy->storedWantsUpload(), true);
    }

    void identity()
    {
        auto a = accountOfKind(QStringLiteral("bank"), {});
        auto b = accountOfKind(QStringLiteral("bank"), {});
        b->setMyCity(QStringLiteral("Bern"));
        QVERIFY(a->isEqual(*b));
        QCOMPARE(a->hash(), b->hash());
        b->setMyAccountName(QStringLiteral("Other"));
        QVERIFY(!a->isEqual(*b));
        auto cashA = accountOfKind(QStringLiteral("cash"), {});
        auto cashB = accountOfKind(QStringLiteral("cash"), {});
        QVERIFY(cashA->isEqual(*cashB));
        QCOMPARE(cashA->identityString(), QStringLiteral("Main-cash"));
    }

    void accountWithoutClearing()
    {
        auto account = MyAccount::create();
        QVERIFY(account->isBankAccount());
        QCOMPARE(account->connectionInterfaceIdentifier(), -1);
        QCOMPARE(account->myBank(), QStringLiteral("???"));
        QCOMPARE(account->pain001AdviceType(), 2);
        QVERIFY(account->hasConnectedOnce());
        QVERIFY(!account->wantsDownload());
    }

    void ibanNormalisation()
    {
        auto post = accountOfKind(QStringLiteral("post"), {});
        QVERIFY(post->storedMyIBAN().isNull());
        const QString iban = post->myIBAN();
        QCOMPARE(iban, ibanForPostalAccount(QStringLiteral("10-1234-4")));
        QCOMPARE(post->storedMyIBAN(), iban);

        auto bank = MyAccount::create();
        bank->setMyIBAN(QStringLiteral("ch93 0076 2011 6238 5295 7"));
        QCOMPARE(bank->myIBAN(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(bank->storedMyIBAN(), QStringLiteral("CH9300762011623852957"));
    }

    void paymentIntoTheAccount()
    {
        auto account = accountOfKind(QStringLiteral("bank"), {});
        account->setMyCurrency(QStringLiteral("USD"));
        QVERIFY(!account->payment());
        account->setMyCurrency(QStringLiteral("CHF"));
        if (!AllPayments::isKindAvailable(QStringLiteral("PaymentCH")))
            QSKIP("The domestic payment kind is not built in this tree.");
        auto payment = account->payment();
        QVERIFY(payment);
        QCOMPARE(payment->beneficiary(), QStringLiteral("Muster AG (Main)"));
        QCOMPARE(payment->benClearing(), QStringLiteral("762"));
        QCOMPARE(payment->benCity(), QStringLiteral("Zürich"));
    }

    void menuItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << QStringLiteral("Salaries") << QStringLiteral("Salaries");
        QTest::newRow("without name") << QString() << QStringLiteral("???");
    }
    void menuItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        auto account = MyAccount::create();
        account->setMyAccountName(name);
        const MenuItemModel item = account->menuItemForMyAccount();
        QCOMPARE(item.title, title);
        QCOMPARE(item.action, QStringLiteral("debitSelectedPayments"));
        QCOMPARE(item.keyEquivalent, QStringLiteral(""));
        QVERIFY(!item.keyEquivalent.isNull());
        QVERIFY(!item.isSeparator);
    }

    void bankLogo()
    {
        auto account = accountOfKind(QStringLiteral("bank"), {});
        const QImage logo = account->myBankLogo();
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(210, 33));
        auto other = accountOfKind(QStringLiteral("bank"), {});
        QCOMPARE(other->myBankLogo(), logo);                 // one picture per bank
        QVERIFY(MyAccount::create()->myBankLogo().isNull()); // no clearing, no bank
    }

    // An older domestic kind becomes a domestic payment with the bank the converter found.
    void paymentCHFromOlderKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("converted");
        QTest::newRow("bank red slip") << "PaymentVB" << true << true;
        QTest::newRow("bank account") << "PaymentCC" << true << true;
        QTest::newRow("euro bank slip") << "PaymentEUROVB" << true << true;
        QTest::newRow("account not found") << "PaymentVB" << false << false;
        QTest::newRow("already domestic") << "PaymentCH" << true << false;
        QTest::newRow("postal slip") << "PaymentVP" << true << false;
    }
    void paymentCHFromOlderKinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, found);
        QFETCH(bool, converted);
        if (!AllPayments::isKindAvailable(kind) || !AllPayments::isKindAvailable(QStringLiteral("PaymentCH")))
            QSKIP("The payment kinds are not built in this tree.");
        auto source = AllPayments::newPaymentOfClass(kind);
        source->setBeneficiary(QStringLiteral("Muster AG"));
        source->setBenName(QStringLiteral("Muster AG"));
        source->setBenAccount(QStringLiteral("12345678"));
        source->setBenClearing(QStringLiteral("762"));
        source->setBenZip(QStringLiteral("8001"));
        source->setBenCity(QStringLiteral("Zürich"));
        source->setMemo(QStringLiteral("rent"));
        source->setAmount(Decimal::fromString(QStringLiteral("120.50")));
        source->setValueForKey(QStringLiteral("accText"), QStringLiteral("office"));
        ZVNIBANConverter::Answer answer;
        answer.outcome = found ? ZVNIBANConverter::Outcome::Found : ZVNIBANConverter::Outcome::Refused;
        answer.iban = QStringLiteral("CH93 0076 2011 6238 5295 7");
        answer.bic = QStringLiteral("BSPLCH22");
        answer.bankName = QStringLiteral("Beispielbank");
        answer.bankZip = QStringLiteral("8001");
        answer.bankCity = QStringLiteral("Zürich");
        answer.bankCountryISO = QStringLiteral("CH");
        answer.bankStreet = QStringLiteral("Bahnhofstrasse");
        const auto payment = MyAccount::paymentCHWithPaymentVB_CC_EUROVBAnswer(*source, answer);
        QCOMPARE(bool(payment), converted);
        if (!payment)
            return;
        QCOMPARE(payment->className(), QStringLiteral("PaymentCH"));
        QCOMPARE(payment->beneficiary(), QStringLiteral("Muster AG"));
        QCOMPARE(payment->benAccount(), QStringLiteral("12345678")); // the converter's IBAN is not used here
        QCOMPARE(payment->benClearing(), QStringLiteral("762"));
        QCOMPARE(payment->benCity(), QStringLiteral("Zürich"));
        QCOMPARE(payment->memo(), QStringLiteral("rent"));
        QCOMPARE(payment->amount(), source->amount());
        QCOMPARE(payment->currency(), source->currency());
        QCOMPARE(payment->valueForKey(QStringLiteral("accText")).toString(), QStringLiteral("office"));
        QCOMPARE(payment->benBIC(), QStringLiteral("BSPLCH22"));
        QCOMPARE(payment->bankName(), QStringLiteral("Beispielbank"));
        QCOMPARE(payment->bankZip(), QStringLiteral("8001"));
    }

    void accountFromDomesticPayment_data()
    {
        QTest::addColumn<QString>("benAccount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("myCurrency");
        QTest::newRow("Swiss IBAN as account") << "CH9300762011623852957"
                                               << "CHF"
                                               << "CH9300762011623852957"
                                               << "CHF";
        QTest::newRow("account with the converter's IBAN") << "12345678"
                                                           << "EUR"
                                                           << "CH9300762011623852957"
                                                           << "EUR";
        QTest::newRow("other currency") << "12345678"
                                        << "USD"
                                        << "CH9300762011623852957"
                                        << "CHF";
    }
    void accountFromDomesticPayment()
    {
        QFETCH(QString, benAccount);
        QFETCH(QString, currency);
        QFETCH(QString, iban);
        QFETCH(QString, myCurrency);
        if (!AllPayments::isKindAvailable(QStringLiteral("PaymentCH")))
            QSKIP("The domestic payment kind is not built in this tree.");
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        payment->setBeneficiary(QStringLiteral("Muster AG"));
        payment->setBenAccount(benAccount);
        payment->setBenClearing(QStringLiteral("762"));
        payment->setBenZip(QStringLiteral("8001"));
        payment->setBenCity(QStringLiteral("Zürich"));
        payment->setCurrency(currency);
        const auto account =
            MyAccount::myAccountFromPaymentCHIban(*payment, QStringLiteral("CH9300762011623852957"));
        QVERIFY(account);
        QCOMPARE(account->myAccountName(), QStringLiteral("Muster AG"));
        QCOMPARE(account->storedMyAccount(), benAccount);
        QCOMPARE(account->myClearing(), QStringLiteral("762"));
        QCOMPARE(account->myZip(), QStringLiteral("8001"));
        QCOMPARE(account->myCity(), QStringLiteral("Zürich"));
        QCOMPARE(account->myIBAN(), iban);
        QCOMPARE(account->myCurrency(), myCurrency);
        QCOMPARE(account->myBankNameShortUserDefined(), account->myBankShortComputed());
        QVERIFY(!account->myBankNameShortUserDefined().isEmpty());

        auto postal = AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
        if (postal)
            QVERIFY(!MyAccount::myAccountFromPaymentCHIban(*postal, iban));
    }

    // The converter is asked without blocking; even an answer given without asking comes later.
    void accountFromPaymentAnswersLater()
    {
        if (!AllPayments::isKindAvailable(QStringLiteral("PaymentCH")) ||
            !AllPayments::isKindAvailable(QStringLiteral("PaymentVP")))
            QSKIP("The payment kinds are not built in this tree.");
        auto domestic = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        domestic->setBeneficiary(QStringLiteral("Muster AG"));
        domestic->setBenAccount(QStringLiteral("CH9300762011623852957"));
        domestic->setBenClearing(QStringLiteral("762"));
        int answers = 0;
        std::shared_ptr<MyAccount> made;
        MyAccount::myAccountFromPayment(domestic, [&](std::shared_ptr<MyAccount> account) {
            ++answers;
            made = std::move(account);
        });
        QCOMPARE(answers, 0);
        QTRY_COMPARE(answers, 1);
        QVERIFY(made);
        QCOMPARE(made->myIBAN(), QStringLiteral("CH9300762011623852957"));

        bool refused = false;
        MyAccount::myAccountFromPayment(AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP")),
                                        [&](std::shared_ptr<MyAccount> account) { refused = !account; });
        QVERIFY(!refused);
        QTRY_VERIFY(refused);
    }

    void bankAccountChecks_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("error");
        const QString iban762 = ibanWithClearingAndAccount(QStringLiteral("12345678"), QStringLiteral("762"));
        QTest::newRow("IBAN of the clearing") << "762" << iban762 << 0;
        QTest::newRow("IBAN of another bank") << "700" << iban762 << 1;
        QTest::newRow("long foreign number") << "700"
                                             << "1234567890123456789012345" << 2;
        QTest::newRow("short local number") << "700"
                                            << "12345678" << 0;
        QTest::newRow("postal account") << "9000"
                                        << "10-1234-4" << 0;
    }
    void bankAccountChecks()
    {
        QFETCH(QString, clearing);
        QFETCH(QString, number);
        auto account = MyAccount::create();
        account->setMyClearing(clearing);
        account->setMyAccount(number);
        QTEST(account->isBankAccountOKError(), "error");
    }
};

ZV_TEST_CLASS(TestMyAccount)
#include "tst_MyAccount.moc"
