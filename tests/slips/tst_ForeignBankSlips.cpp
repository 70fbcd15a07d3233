// The foreign bank transfers (EBSWIFT, EB) on their logic: the charges choice and its stored codes, the
// currency code refused with its alert, the account shown in groups when it is an IBAN, the BIC kept in
// "bankName" and corrected on its sheet, and EB's bank country.
#include "PaperSlipFakes.h"
#include "TestMain.h"

#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBCH.h"
#include "model/kinds/PaymentEBSWIFT.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerEBCH.h"
#include "slips/SlipControllerEBSWIFT.h"

#include <QtTest>

using namespace slipfakes;
using Kind = ZVNFormatterCorrectionController::Kind;
using Swift = SlipControllerEBSWIFT;

class ForeignBankSlipsTest : public QObject
{
    Q_OBJECT
private slots:
    void charges_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shownItem");
        QTest::newRow("beneficiary's") << "CHG/BEN" << 0;
        QTest::newRow("ours") << "CHG/OUR" << 1;
        QTest::newRow("shared") << "" << 2;
        QTest::newRow("none") << QString() << 2;
        QTest::newRow("unknown text") << "CHG/SHA" << 2;
    }
    // Each stored text shows its item; choosing an item stores its code (shared: the empty text).
    void charges()
    {
        QFETCH(QString, stored);
        QFETCH(int, shownItem);
        PaperSlip<SlipControllerEBSWIFT, PaymentEBSWIFT> s;
        s.payment().setValueForKey(QStringLiteral("bankInstructions"),
                                   stored.isNull() ? QVariant() : QVariant(stored));
        s.show();
        QCOMPARE(s.view.popupItems.value(Swift::TagBankInstructions), s.form.chargesTitles());
        QCOMPARE(s.view.fieldText(Swift::TagBankInstructions), s.form.chargesTitles().at(shownItem));
        QVERIFY(s.list.writes.isEmpty());
        const QStringList codes{"CHG/BEN", "CHG/OUR", ""};
        for (int item = 0; item < 3; ++item) {
            s.view.choose(Swift::TagBankInstructions, s.form.chargesTitles().at(item));
            QCOMPARE(s.value(QStringLiteral("bankInstructions")), codes.at(item));
        }
    }

    void currency_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused with its alert
        QTest::newRow("lower case") << "usd"
                                    << "USD";
        QTest::newRow("four letters") << "EURO"
                                      << "";
        QTest::newRow("no code") << "ABC"
                                 << "";
    }
    void currency()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        PaperSlip<SlipControllerEBSWIFT, PaymentEBSWIFT> s;
        s.show();
        const bool left = s.view.type(Swift::TagCurrency, typed);
        QCOMPARE(s.value(QStringLiteral("currency")), stored);
        QCOMPARE(left, !stored.isEmpty());
        QCOMPARE(s.sheets.alerts, stored.isEmpty() ? QStringList{"34"} : QStringList());
        QCOMPARE(s.view.fieldText(Swift::TagCurrency), stored);
    }

    void account_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("IBAN") << "de89370400440532013000"
                              << "DE89 3704 0044 0532 0130 00"
                              << "DE89370400440532013000";
        QTest::newRow("wrong check digit") << "DE89370400440532013001"
                                           << "DE89370400440532013001"
                                           << "DE89370400440532013001";
        QTest::newRow("other account") << "123-456.78"
                                       << "123-456.78"
                                       << "123-456.78";
    }
    void account()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        PaperSlip<SlipControllerEBSWIFT, PaymentEBSWIFT> s;
        s.show();
        s.view.type(Swift::TagBenAccount, typed);
        QCOMPARE(s.view.fieldText(Swift::TagBenAccount), shown);
        QCOMPARE(s.value(QStringLiteral("benAccount")), stored);
        // Shown again in its groups.
        s.form.updateFields();
        QCOMPARE(s.view.fieldText(Swift::TagBenAccount), shown);
    }

    // The BIC lives in "bankName"; a refused one waits for its sheet before anything is written.
    void bicOnItsSheet()
    {
        PaperSlip<SlipControllerEB, PaymentEB> s;
        s.show();
        s.view.type(Swift::TagBic, QStringLiteral("deutdeff"));
        QCOMPARE(s.value(QStringLiteral("bankName")), QStringLiteral("DEUTDEFF"));
        s.view.type(Swift::TagBic, QStringLiteral("DEUT"));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrBic)});
        QVERIFY(!s.host.mainWindowEnabled);
        QCOMPARE(s.value(QStringLiteral("bankName")), QStringLiteral("DEUTDEFF"));
        s.sheets.pending(1, QStringLiteral("COBADEFFXXX"));
        QCOMPARE(s.value(QStringLiteral("bankName")), QStringLiteral("COBADEFFXXX"));
        QVERIFY(s.host.mainWindowEnabled);
    }

    void bankCountry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("known");
        QTest::newRow("known code") << "DE" << true;
        QTest::newRow("unknown code") << "QQ" << false;
        QTest::newRow("none") << "" << false;
    }
    // The bank's country shows by its name (the title for none or an unknown code); the title stores none.
    void bankCountry()
    {
        QFETCH(QString, stored);
        QFETCH(bool, known);
        PaperSlip<SlipControllerEB, PaymentEB> s;
        s.payment().setValueForKey(QStringLiteral("bankComplement"), stored);
        s.show();
        const QString name = ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode(stored);
        QCOMPARE(s.view.fieldText(SlipControllerEB::TagBankCountry), known ? name : QString());
        QVERIFY(s.view.popupItems.value(SlipControllerEB::TagBankCountry).size() > 100);
        s.view.choose(SlipControllerEB::TagBankCountry,
                      ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode("FR"));
        QCOMPARE(s.value(QStringLiteral("bankComplement")), QStringLiteral("FR"));
        s.view.choose(SlipControllerEB::TagBankCountry, ZVNISOCountries::title());
        QVERIFY(s.value(QStringLiteral("bankComplement")).isEmpty());
    }

    // --- The domestic payment in a foreign currency (EBCH) ---
    void foreignCurrencyDomesticCharges_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shownItem");
        QTest::newRow("ours") << "0" << 0;
        QTest::newRow("beneficiary's") << "1" << 1;
        QTest::newRow("shared") << "2" << 2;
        QTest::newRow("none") << QString() << 2;
    }
    // Each stored rule shows its item without writing; choosing an item stores its code at once.
    void foreignCurrencyDomesticCharges()
    {
        QFETCH(QString, stored);
        QFETCH(int, shownItem);
        using Ebch = SlipControllerEBCH;
        PaperSlip<SlipControllerEBCH, PaymentEBCH> s;
        s.payment().setValueForKey(QStringLiteral("bankInstructions"),
                                   stored.isNull() ? QVariant() : QVariant(stored));
        s.show();
        QCOMPARE(s.view.popupItems.value(Ebch::TagBankInstructions), s.form.chargesTitles());
        QCOMPARE(s.view.fieldText(Ebch::TagBankInstructions), s.form.chargesTitles().at(shownItem));
        QVERIFY(s.list.writes.isEmpty());
        const QStringList codes{"0", "1", "2"};
        for (int item = 0; item < 3; ++item) {
            s.view.choose(Ebch::TagBankInstructions, s.form.chargesTitles().at(item));
            QCOMPARE(s.value(QStringLiteral("bankInstructions")), codes.at(item));
        }
    }

    // A currency the foreign product table lacks is said (alert 34) and emptied; the account must be a
    // Swiss IBAN, else its sheet decides before anything is written: cancelled, the typed text stays
    // unwritten; corrected, the sheet's IBAN is stored and shown in groups.
    void foreignCurrencyDomesticRefusals()
    {
        using Ebch = SlipControllerEBCH;
        PaperSlip<SlipControllerEBCH, PaymentEBCH> s;
        s.show();
        QVERIFY(!s.view.type(Ebch::TagCurrency, QStringLiteral("XX")));
        QCOMPARE(s.sheets.alerts, QStringList{"34"});
        QCOMPARE(s.view.fieldText(Ebch::TagCurrency), QString());
        QVERIFY(s.value(QStringLiteral("currency")).isEmpty());
        QVERIFY(s.view.type(Ebch::TagCurrency, QStringLiteral("usd")));
        QCOMPARE(s.value(QStringLiteral("currency")), QStringLiteral("USD"));

        s.list.writes.clear();
        s.view.type(Ebch::TagBenAccount, QStringLiteral("DE89370400440532013000"));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrIbanCH)});
        QCOMPARE(s.sheets.shownText, QStringLiteral("DE89370400440532013000"));
        QVERIFY(s.list.writes.isEmpty());
        QVERIFY(s.sheets.pending);
        s.sheets.pending(0, QString());
        QVERIFY(s.list.writes.isEmpty());
        QCOMPARE(s.view.fieldText(Ebch::TagBenAccount), QStringLiteral("DE89370400440532013000"));

        s.view.type(Ebch::TagBenAccount, QStringLiteral("DE89370400440532013000"));
        QCOMPARE(s.sheets.kinds.size(), 2);
        s.sheets.pending(1, QStringLiteral("CH9300762011623852957"));
        QCOMPARE(s.value(QStringLiteral("benAccount")).remove(u' '), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(s.view.fieldText(Ebch::TagBenAccount), QStringLiteral("CH93 0076 2011 6238 5295 7"));

        // A Swiss IBAN typed in lower case passes at once, grouped.
        s.view.type(Ebch::TagBenAccount, QStringLiteral("li21088100002324013aa"));
        QCOMPARE(s.sheets.kinds.size(), 2);
        QCOMPARE(s.value(QStringLiteral("benAccount")).remove(u' '), QStringLiteral("LI21088100002324013AA"));
    }
};

ZV_TEST_CLASS(ForeignBankSlipsTest)
#include "tst_ForeignBankSlips.moc"
