// The foreign postal forms (EPM, EPP, EPB, GIP) on their logic: the country and currency pop-ups and the
// option boxes after the product table, showing a payment without writing it, the SEPA and BIC alerts of
// the bank form, and the giro form's IBAN rule over the IBAN registry's examples.
#include "PaperSlipFakes.h"
#include "TestMain.h"

#include "model/kinds/PaymentEPB.h"
#include "model/kinds/PaymentEPM.h"
#include "model/kinds/PaymentGIP.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "slips/SlipControllerEPM.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace slipfakes;
using Kind = ZVNFormatterCorrectionController::Kind;

namespace {

// A product table of our own: each currency of Austria for money orders from a franc account allows
// other options; an account in euros serves Germany only.
const char* const kForeignSlipTable = "header 1\nheader 2\nheader 3\n\n"
                                      "1\tAT\tPCA\tEUR\t1\t1\n"
                                      "1\tAT\tPCA\tUSD\t0\t0\n"
                                      "1\tAT\tPCA\tGBP\t0\t0\n"
                                      "1\tAT\tPCA\tGBP\t1\t1\n"
                                      "1\tAT\tPCA\tCHF\t0\t1\n"
                                      "1\tAT\tPCA\tCHF\t1\t1\n"
                                      "1\tFR\tPCA\tEUR\t0\t0\n"
                                      "2\tDE\tPCA\tEUR\t0\t0\n"
                                      "1\tDE\tBGI\tEUR\t0\t0\n"
                                      "1\tDE\tBGI\tUSD\t0\t0\n"
                                      "1\tUS\tBGI\tUSD\t0\t0\n"
                                      "1\tUS\tBGI\tEUR\t0\t0\n";

struct OwnTable
{
    OwnTable()
    {
        QFile file(dir.filePath(QStringLiteral("EZAG.txt")));
        if (file.open(QIODevice::WriteOnly))
            file.write(kForeignSlipTable);
        file.close();
        specs = std::make_unique<EzagSpecsForForeignPayments>(QStringLiteral(":/ISO.json"), file.fileName());
    }
    QTemporaryDir dir;
    std::unique_ptr<EzagSpecsForForeignPayments> specs;
};

template <class Form, class Kind> struct Foreign : PaperSlip<Form, Kind>
{
    explicit Foreign(const OwnTable& table) { this->form.setEzagSpecs(table.specs.get()); }
    QString countryName(const QString& code) const
    {
        return this->form.ezagSpecs().countryNameForIsoCode(code);
    }
};

} // namespace

class ForeignPostalSlipsTest : public QObject
{
    Q_OBJECT
private slots:
    void currencyDecidesTheBoxes_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("ourStored");
        QTest::addColumn<bool>("urgentStored");
        QTest::addColumn<bool>("ourEnabled");
        QTest::addColumn<bool>("urgentEnabled");
        // The payment starts with OUR set and urgent unset.
        QTest::newRow("rows allow only both on") << "EUR" << true << true << false << false;
        QTest::newRow("rows allow only both off") << "USD" << false << false << false << false;
        QTest::newRow("rows allow either") << "GBP" << true << false << true << true;
        QTest::newRow("charges free, urgent forced on") << "CHF" << true << true << true << false;
    }
    // Choosing a currency stores it and the flags its rows force; a flag the rows leave free keeps its state.
    void currencyDecidesTheBoxes()
    {
        QFETCH(QString, currency);
        QFETCH(bool, ourStored);
        QFETCH(bool, urgentStored);
        QFETCH(bool, ourEnabled);
        QFETCH(bool, urgentEnabled);
        OwnTable table;
        Foreign<SlipControllerEPM, PaymentEPM> s(table);
        s.payment().setBenCountryISO(QStringLiteral("AT"));
        s.payment().setIsTaxcodeOur(true);
        s.show();
        QCOMPARE(s.view.popupItems.value(SlipControllerEPM::TagCurrency).mid(1),
                 (QStringList{"CHF", "EUR", "GBP", "USD"}));
        s.view.choose(SlipControllerEPM::TagCurrency, currency);
        QCOMPARE(s.value(QStringLiteral("currency")), currency);
        QCOMPARE(s.payment().isTaxcodeOur(), ourStored);
        QCOMPARE(s.payment().isUrgent(), urgentStored);
        QCOMPARE(s.view.isTicked(SlipControllerEPM::TagIsTaxcodeOur), ourStored);
        QCOMPARE(s.view.isTicked(SlipControllerEPM::TagIsUrgent), urgentStored);
        QCOMPARE(!s.view.disabled.contains(SlipControllerEPM::TagIsTaxcodeOur), ourEnabled);
        QCOMPARE(!s.view.disabled.contains(SlipControllerEPM::TagIsUrgent), urgentEnabled);
        // Every value went through the list (indexed, re-statused, backed up).
        QVERIFY(s.list.writtenIdentifiers().contains(QStringLiteral("currency")));
    }

    // Choosing a country stores it and drops the currency; its title item stores no country.
    void countryChoice()
    {
        OwnTable table;
        Foreign<SlipControllerEPM, PaymentEPM> s(table);
        s.payment().setBenCountryISO(QStringLiteral("AT"));
        s.payment().setCurrency(QStringLiteral("EUR"));
        s.show();
        QCOMPARE(s.view.popupItems.value(SlipControllerEPM::TagBenCountryISO).mid(1),
                 (QStringList{s.countryName("AT"), s.countryName("FR")}));
        s.view.choose(SlipControllerEPM::TagBenCountryISO, s.countryName("FR"));
        QCOMPARE(s.value(QStringLiteral("benCountryISO")), QStringLiteral("FR"));
        QVERIFY(s.value(QStringLiteral("currency")).isEmpty());
        QCOMPARE(s.view.popupItems.value(SlipControllerEPM::TagCurrency).mid(1), QStringList{"EUR"});
        s.view.choose(SlipControllerEPM::TagBenCountryISO,
                      s.view.popupItems.value(SlipControllerEPM::TagBenCountryISO).first());
        QVERIFY(s.value(QStringLiteral("benCountryISO")).isEmpty());
        QVERIFY(s.value(QStringLiteral("currency")).isEmpty());
    }

    // Showing a payment writes nothing, also where the table would force a flag; a payment without flags
    // shows unticked boxes after one with both.
    void showingAPaymentWritesNothing()
    {
        OwnTable table;
        Foreign<SlipControllerEPM, PaymentEPM> s(table);
        s.payment().setBenCountryISO(QStringLiteral("AT"));
        s.payment().setCurrency(QStringLiteral("USD"));
        s.payment().setIsTaxcodeOur(true);
        s.payment().setIsUrgent(true);
        s.form.updateFields();
        QVERIFY(s.list.writes.isEmpty());
        QVERIFY(s.payment().isTaxcodeOur());
        QVERIFY(s.view.isTicked(SlipControllerEPM::TagIsTaxcodeOur));
        // The stored flags break the rows (both off): the boxes stay open for the user to mend them.
        QVERIFY(!s.view.disabled.contains(SlipControllerEPM::TagIsTaxcodeOur));

        auto plain = Entry::create<PaymentEPM>();
        s.list.payment = plain;
        s.form.updateFields();
        QVERIFY(!s.view.isTicked(SlipControllerEPM::TagIsTaxcodeOur));
        QVERIFY(!s.view.isTicked(SlipControllerEPM::TagIsUrgent));
        QVERIFY(s.list.writes.isEmpty());
        QVERIFY(!plain->isTaxcodeOur() && !plain->isUrgent());
    }

    // The countries offered follow the debit account of the payment shown, not the first one shown.
    void countriesFollowTheDebitAccount()
    {
        OwnTable table;
        Foreign<SlipControllerEPM, PaymentEPM> s(table);
        s.show();
        QCOMPARE(s.form.countryNames(), (QStringList{s.countryName("AT"), s.countryName("FR")}));
        auto euroAccount = Entry::create<PaymentEPM>();
        euroAccount->setMyCurrency(QStringLiteral("EUR"));
        s.list.payment = euroAccount;
        s.form.updateFields();
        QCOMPARE(s.form.typeKey(), QStringLiteral("foreign"));
        QCOMPARE(s.form.countryNames(), QStringList{s.countryName("DE")});
        QCOMPARE(s.view.popupItems.value(SlipControllerEPM::TagBenCountryISO).mid(1),
                 QStringList{s.countryName("DE")});
    }

    void bankFormAlerts_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("bicSheet");
        QTest::addColumn<QString>("currencyAfter");
        QTest::newRow("euros to a SEPA country") << "DE"
                                                 << "EUR"
                                                 << "" << QStringList{"541"} << false << "";
        QTest::newRow("euros outside SEPA") << "US"
                                            << "EUR"
                                            << "" << QStringList() << false << "EUR";
        QTest::newRow("invalid BIC, SEPA country") << "DE"
                                                   << "USD"
                                                   << "XYZ" << QStringList{"540"} << true << "USD";
        QTest::newRow("invalid BIC outside SEPA") << "US"
                                                  << "USD"
                                                  << "XYZ" << QStringList{"540"} << true << "USD";
        QTest::newRow("valid BIC") << "US"
                                   << "USD"
                                   << "CHASUS33" << QStringList() << false << "USD";
    }
    // Euros to a SEPA country belong on the SEPA form; an invalid BIC is announced and corrected, whatever
    // the country.
    void bankFormAlerts()
    {
        QFETCH(QString, country);
        QFETCH(QString, currency);
        QFETCH(QString, bic);
        QFETCH(QStringList, alerts);
        QFETCH(bool, bicSheet);
        QFETCH(QString, currencyAfter);
        OwnTable table;
        Foreign<SlipControllerEPB, PaymentEPB> s(table);
        s.payment().setBenCountryISO(country);
        s.show();
        s.view.texts.insert(SlipControllerEPB::TagBenBIC, bic);
        s.view.choose(SlipControllerEPB::TagCurrency, currency);
        QCOMPARE(s.sheets.alerts, alerts);
        QCOMPARE(s.sheets.kinds, bicSheet ? QList<int>{int(Kind::CorrBic)} : QList<int>());
        QCOMPARE(s.value(QStringLiteral("currency")), currencyAfter);
        if (bicSheet) {
            s.sheets.pending(1, QStringLiteral("DEUTDEFF"));
            QCOMPARE(s.value(QStringLiteral("benBIC")), QStringLiteral("DEUTDEFF"));
            QVERIFY(s.host.mainWindowEnabled);
        }
    }

    // The IBAN registry's examples on the giro form: those of a country the shipped product table serves
    // pass and name the account's country; the others open the IBAN sheet with the giro's explanation.
    void giroTakesTheRegistryExamplesOfItsCountries()
    {
        ZV_REQUIRE_SHARED(facts, QStringLiteral("data/samples/reference/sepa/daycry_registry-facts.csv"));
        QFile registry(facts);
        QVERIFY(registry.open(QIODevice::ReadOnly));
        const QStringList header = QString::fromUtf8(registry.readLine()).trimmed().split(u',');
        const qsizetype exampleColumn = header.indexOf(QStringLiteral("example"));
        QVERIFY(exampleColumn > 0);
        const QStringList served =
            EzagSpecsForForeignPayments::sharedEzagSpecs().countriesISOForProductKeyTypeKey(
                QStringLiteral("gip"), QStringLiteral("swiss"));
        QVERIFY(served.size() > 10);
        int accepted = 0;
        int refused = 0;
        while (!registry.atEnd()) {
            const QString iban =
                QString::fromUtf8(registry.readLine()).trimmed().split(u',').value(exampleColumn);
            if (iban.size() < 15)
                continue;
            PaperSlip<SlipControllerGIP, PaymentGIP> s;
            s.show();
            s.view.type(SlipControllerVAbstract::TagBenAccount, iban);
            if (served.contains(iban.left(2))) {
                QVERIFY2(s.sheets.kinds.isEmpty(), qPrintable(iban));
                QCOMPARE(s.value(QStringLiteral("benCountryISO")), iban.left(2));
                QVERIFY(!s.view.fieldText(SlipControllerGIP::TagBenCountry).isEmpty());
                ++accepted;
            } else {
                QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrIBAN)});
                QVERIFY2(s.sheets.gipMessage, qPrintable(iban));
                QVERIFY(s.value(QStringLiteral("benAccount")).isEmpty());
                ++refused;
            }
        }
        QVERIFY(accepted >= 10);
        QVERIFY(refused >= 10);
    }

    // A mistyped IBAN is explained as an IBAN, not as a country the giro does not serve.
    void giroWrongCheckDigit()
    {
        PaperSlip<SlipControllerGIP, PaymentGIP> s;
        s.show();
        s.view.type(SlipControllerVAbstract::TagBenAccount, QStringLiteral("DE89370400440532013001"));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrIBAN)});
        QVERIFY(!s.sheets.gipMessage);
        QVERIFY(!s.form.checkField(SlipControllerVAbstract::TagBenAccount));
    }

    // The giro checks a BIC on its own sheet only: no SEPA question and no announcement of the bank form,
    // and the field keeps nothing until the sheet is answered.
    void giroBicOnItsOwnSheet()
    {
        PaperSlip<SlipControllerGIP, PaymentGIP> s;
        s.show();
        QCOMPARE(s.form.bicCheck(), SlipControllerEPB::BicCheck::OnOwnSheet);
        s.view.type(SlipControllerEPB::TagBenBIC, QStringLiteral("XYZ"));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrBic)});
        QVERIFY(s.sheets.alerts.isEmpty());
        QVERIFY(s.value(QStringLiteral("benBIC")).isEmpty());
    }
};

ZV_TEST_CLASS(ForeignPostalSlipsTest)
#include "tst_ForeignPostalSlips.moc"
