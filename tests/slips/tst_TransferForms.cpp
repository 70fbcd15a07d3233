#include "TestMain.h"
#include "foundation/StringExtensions.h"
#include "platform/NotificationCenter.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/ZVNNumberFormatter.h"
#include "slips/SlipController.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerEUROVB.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerVB.h"
#include "slips/ZVNSlipFieldMaps.h"
#include "tst_ClearingFixture.h"

#include <QTest>

using namespace clearingfixture;
using Sheet = ZVNClearingFormView::CorrectionSheet;

namespace {
// A form of a kind over one payment of a class, shown.
template <typename Form> struct Shown
{
    std::unique_ptr<ZVNClearingsManager> directory = clearingfixture::directory();
    RecordingDataSource source;
    TableView view;
    std::shared_ptr<Payment> payment;
    std::unique_ptr<Form> form;

    explicit Shown(const QString& className)
    {
        payment = source.add(className);
        if constexpr (std::is_base_of_v<SlipControllerCC, Form>)
            form = std::make_unique<Form>(view, &source, directory.get());
        else
            form = std::make_unique<Form>(view, &source);
        form->setRow(0);
        form->updateFields();
        source.writes.clear();
    }
    QString value(const QString& key) const { return payment->valueForKey(key).toString(); }
    // The user types into a field and leaves it.
    bool type(const QString& identifier, const QString& text)
    {
        view.setFieldText(identifier, text);
        return form->textShouldEndEditing(identifier);
    }
};
} // namespace

// The rules of the bank-transfer forms, through a table-of-texts view and a data source that records writes.
class TestTransferForms : public QObject
{
    Q_OBJECT

private slots:
    // --- Swiss IBAN form ---
    void swissIbanFillsTheBank_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("bank"); // name|zip|town; empty: the bank fields stay
        QTest::addColumn<int>("sheets");
        QTest::newRow("unique clearing") << iban("700") << "700"
                                         << "ZKB|8001|Zürich" << 0;
        QTest::newRow("lower case, spaces") << ibanFormattedString(iban("762")).toLower() << "762"
                                            << "BEKB|3001|Bern" << 0;
        QTest::newRow("shared clearing: search sheet") << iban("8080") << "8080"
                                                       << "" << 1;
        QTest::newRow("clearing the directory lacks") << iban("1234") << "1234"
                                                      << "" << 0;
    }
    void swissIbanFillsTheBank()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clearing);
        QFETCH(QString, bank);
        QFETCH(int, sheets);
        Shown<SlipControllerCH> s("PaymentCH");
        QVERIFY(s.type("benAccount", typed));
        QCOMPARE(s.view.fieldText("benAccount"), ibanFormattedString(typed.toUpper()));
        QCOMPARE(s.value("benAccount"), typed.toUpper().remove(' '));
        QCOMPARE(s.value("benClearing"), clearing);
        const QStringList parts = bank.split('|');
        QCOMPARE(s.value("bankName"), bank.isEmpty() ? QString() : parts.at(0));
        QCOMPARE(s.value("bankZip"), bank.isEmpty() ? QString() : parts.at(1));
        QCOMPARE(s.value("bankCity"), bank.isEmpty() ? QString() : parts.at(2));
        QCOMPARE(s.view.sheetsOpened, sheets);
        if (sheets) {
            QCOMPARE(s.view.openSearch->numberOfRows(), 2);
            QVERIFY(!s.view.mainWindowEnabled);
            s.view.searchCompletion(false); // cancelled: nothing written, the window usable again
            QVERIFY(s.view.mainWindowEnabled);
            QCOMPARE(s.value("bankName"), QString());
        }
        // A second edit of the same IBAN only reformats it.
        s.source.writes.clear();
        QVERIFY(s.type("benAccount", typed));
        QCOMPARE(s.source.writes.count("benAccount"), s.source.writes.size());
        QCOMPARE(s.view.sheetsOpened, sheets);
    }

    void swissIbanRefusals()
    {
        Shown<SlipControllerCH> s("PaymentCH");
        // A QR-IBAN turns the payment into a QR-bill typed by hand.
        s.type("benAccount", iban("30000"));
        QCOMPARE(s.view.alerts, QStringList{"563a/563b"});
        QCOMPARE(s.view.swaps, QStringList{"PaymentQRMANUAL:"});
        // Anything else goes to the Swiss IBAN correction sheet; cancelling empties the field.
        s.type("benAccount", "DE89370400440532013000");
        QCOMPARE(s.view.corrections.size(), 1);
        QCOMPARE(s.view.corrections.first().sheet, Sheet::IbanCH);
        QVERIFY(!s.view.mainWindowEnabled);
        s.view.corrections.first().completion(false, QString());
        QVERIFY(s.view.mainWindowEnabled);
        QVERIFY(s.view.isDefaultTitleOrEmpty("benAccount"));
        QVERIFY(s.value("benAccount").isEmpty());
        // The checks before the selection moves.
        s.view.setFieldText("benAccount", iban("30000"));
        QVERIFY(!s.form->checkField("benAccount"));
        s.view.setFieldText("benAccount", iban("762").toLower());
        QVERIFY(s.form->checkField("benAccount"));
        s.view.setFieldText("amount", "0.00");
        QVERIFY(!s.form->checkField("amount"));
        s.view.setFieldText("amount", " 12abc");
        QVERIFY(s.form->checkField("amount"));
    }

    void qrBillKeepsTheSharedValues()
    {
        auto payment = AllPayments::newPaymentOfClass("PaymentCH");
        payment->setValueForKey("benName", QString("Muster AG"));
        payment->setValueForKey("amount", QString("12.50"));
        auto qr = SlipControllerCH::qrBillPaymentForPayment(*payment);
        QVERIFY(qr);
        QCOMPARE(qr->className(), QString("PaymentQRMANUAL"));
        QCOMPARE(qr->valueForKey("benName").toString(), QString("Muster AG"));
    }

    void currencyPopupsAndTheWritePath()
    {
        const QStringList ch = SlipControllerCH::currenciesForPopup();
        QCOMPARE(ch.mid(0, 4), (QStringList{"CHF", "EUR", "USD", "GBP"}));
        QCOMPARE(ch.count("EUR"), 1);
        Shown<SlipControllerCH> s("PaymentCH");
        s.view.setFieldText("currency", "EUR");
        s.form->saveCurrency();
        QCOMPARE(s.source.writes, QStringList{"currency"});
        QCOMPARE(s.value("currency"), QString("EUR"));

        Shown<SlipControllerEUROVB> e("PaymentEUROVB");
        e.payment->setValueForKey("currency", QString("XYZ"));
        const int beeps = e.view.beeps;
        e.form->updateFields();
        QCOMPARE(e.view.beeps, beeps + 1);
        QCOMPARE(e.view.fieldText("currency"), QString("CHF"));
        QVERIFY(e.view.choices.value("currency").contains("CHF"));
        QCOMPARE(e.form->typeKey(), QString("swiss"));
        e.payment->setValueForKey("myCurrency", QString("EUR"));
        QCOMPARE(e.form->typeKey(), QString("foreign"));
        e.source.writes.clear();
        e.view.setFieldText("currency", "EUR");
        e.form->storeCurrency();
        QCOMPARE(e.source.writes, QStringList{"currency"});
        QCOMPARE(e.value("currency"), QString("EUR"));
    }

    // --- the domestic bank family: the clearing field's announcements ---
    void announcementsOfTheOwnField()
    {
        Shown<SlipControllerVB> s("PaymentVB");
        int field = 0;
        int otherField = 0;
        s.form->observeClearingField(&field);
        ZVNClearingFieldLogic own(&field, s.directory.get());
        ZVNClearingFieldLogic other(&otherField, s.directory.get());

        // Another form's field is not heard.
        other.letUpdateClearingRelatedFields(s.directory->foundForClearing("700"));
        QVERIFY(s.source.writes.isEmpty());

        // One bank: name, postal code, town, clearing and (red bank slip) the post account.
        own.letUpdateClearingRelatedFields(s.directory->foundForClearing("700"));
        QCOMPARE(s.value("bankName"), QString("ZKB"));
        QCOMPARE(s.value("bankCity"), QString("Zürich"));
        QCOMPARE(s.value("benClearing"), QString("700"));
        QCOMPARE(s.value("bankPostAccount"), QString("80-151-4"));

        // Several: a choice sorted by town; the post account emptied until one is chosen.
        own.letUpdateClearingRelatedFields(s.directory->foundForClearing("8080"));
        QCOMPARE(s.view.sheetsOpened, 1);
        QCOMPARE(s.view.openSearch->valueForColumnRow("city", 0), QString("Aarau"));
        QVERIFY(s.value("bankPostAccount").isEmpty());
        QVERIFY(s.view.openSearch->chooseClearing(1));
        s.view.searchCompletion(true);
        QCOMPARE(s.value("bankCity"), QString("Basel"));
        QCOMPARE(s.value("bankPostAccount"), QString("40-1234-5"));
        QCOMPARE(s.view.clearingPrevious, QString("8080"));
        QCOMPARE(s.view.focused, QString("amount"));

        // Nothing found: the bank fields show their placeholders and are emptied in the payment.
        own.letUpdateClearingRelatedFields(std::nullopt);
        QVERIFY(s.value("bankName").isEmpty());
        QVERIFY(s.value("bankCity").isEmpty());
        QVERIFY(s.view.isDefaultTitleOrEmpty("bankZip"));
    }

    void domesticAccountAndClearing()
    {
        Shown<SlipControllerVB> s("PaymentVB");
        // A valid IBAN of another country puts its characters five to nine into the clearing field and,
        // with no bank yet, searches it.
        QVERIFY(s.type("benAccount", "DE89370400440532013000"));
        QCOMPARE(s.value("benClearing"), QString("37040"));
        QCOMPARE(s.view.sheetsOpened, 1);
        QCOMPARE(s.view.openSearch->searchText(), QString("37040"));
        s.view.searchCompletion(false);
        // The clearing button with nothing typed opens the sheet as it was left.
        s.view.displayDefaultTitle("benClearing");
        s.form->openClearingWindow();
        QCOMPARE(s.view.sheetsOpened, 2);
        // A bank postal code fills the bank town with its first town and offers all.
        QVERIFY(s.type("bankZip", "1000"));
        QCOMPARE(s.value("bankCity"), s.view.choices.value("bankCity").value(0));
        QVERIFY(s.view.choices.value("bankCity").size() >= 1);
        QVERIFY(s.type("bankZip", "0001"));
        QVERIFY(s.value("bankCity").isEmpty());
        QVERIFY(s.view.choices.value("bankCity").isEmpty());
    }

    // A formatter's refusal keeps the focus and commits nothing, except where a form handles it.
    void refusalsAreRefusals_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stands");
        QTest::newRow("VB amount") << "VB"
                                   << "amount"
                                   << "1.2.3" << false;
        QTest::newRow("VB date") << "VB"
                                 << "date"
                                 << "32.13.2024" << false;
        QTest::newRow("EUROVB amount") << "EUROVB"
                                       << "amount"
                                       << "-5" << false;
        QTest::newRow("ISO amount") << "ISO"
                                    << "amount"
                                    << "1,50,0" << false;
        QTest::newRow("ISO IBAN stands, tested when left") << "ISO"
                                                           << "benAccount"
                                                           << "CH00" << true;
        QTest::newRow("ISO bank stands") << "ISO"
                                         << "bankName"
                                         << "NOTABIC" << true;
        QTest::newRow("VB orange-slip account swaps") << "VB"
                                                      << "bankPostAccount"
                                                      << "01-162-8" << true;
        QTest::newRow("VB bad post account: sheet") << "VB"
                                                    << "bankPostAccount"
                                                    << "12-3" << false;
    }
    void refusalsAreRefusals()
    {
        QFETCH(QString, form);
        QFETCH(QString, identifier);
        QFETCH(QString, text);
        QFETCH(bool, stands);
        TableView view;
        RecordingDataSource source;
        std::unique_ptr<ZVNClearingFormLogic> logic;
        if (form == "VB") {
            source.add("PaymentVB");
            logic = std::make_unique<SlipControllerVB>(view, &source);
        } else if (form == "EUROVB") {
            source.add("PaymentEUROVB");
            logic = std::make_unique<SlipControllerEUROVB>(view, &source);
        } else {
            source.add("PaymentISO");
            logic = std::make_unique<SlipControllerISO>(view, &source);
        }
        logic->setRow(0);
        if (identifier == "amount") {
            ZVNNumberFormatter formatter;
            QVariant object;
            QVERIFY2(!formatter.getObjectValueForStringErrorDescription(&object, text, nullptr),
                     "the fixture's text must be refused");
        }
        QCOMPARE(logic->didFailToFormatString(identifier, text, QString()), stands);
        QVERIFY(source.writes.isEmpty());
        if (identifier == "bankPostAccount") {
            QCOMPARE(logic->isSwapping(), stands);
            QCOMPARE(view.corrections.size(), stands ? 0 : 1);
            logic->controlTextDidEndEditing(identifier);
            QCOMPARE(view.swaps, stands ? QStringList{"PaymentBB:01-162-8"} : QStringList{});
        }
    }

    // --- international payment instruction ---
    void swiftSwitch()
    {
        Shown<SlipControllerIPI> s("PaymentIPI");
        s.view.setFieldText("bankCity", "Frankfurt");
        s.form->validateField("bankCity");
        // Without SWIFT the bank name is kept to 35 characters.
        s.form->saveIsSwiftField(false);
        QVariant object;
        s.view.formatters.value("bankName")
            ->getObjectValueForStringErrorDescription(&object, QString(40, 'B'), nullptr);
        QCOMPARE(object.toString().size(), 35);
        QVERIFY(!s.view.disabled.contains("bankCity"));
        // SWIFT on: BIC formatter, the stale town emptied in the payment, the bank field focused.
        s.source.writes.clear();
        s.form->saveIsSwiftField(true);
        QCOMPARE(s.source.writes, (QStringList{"isSwift", "bankCity"}));
        QVERIFY(s.payment->valueForKey("isSwift").toBool());
        QVERIFY(s.value("bankCity").isEmpty());
        QVERIFY(s.view.disabled.contains("bankCity"));
        QCOMPARE(s.view.focused, QString("bankName"));
        QVERIFY(!s.view.formatters.value("bankName")
                     ->getObjectValueForStringErrorDescription(&object, "DEUTDEFF5", nullptr));
        // With SWIFT a 9-character BIC opens the BIC sheet; without, any text passes.
        QVERIFY(!s.type("bankName", "DEUTDEFF5"));
        QCOMPARE(s.view.corrections.size(), 1);
        QCOMPARE(s.view.corrections.first().sheet, Sheet::Bic);
        s.view.corrections.first().completion(true, "DEUTDEFF");
        QCOMPARE(s.value("bankName"), QString("DEUTDEFF"));
        s.form->saveIsSwiftField(false);
        QVERIFY(s.type("bankName", "Sparkasse"));
        // Charges go through the data source at once.
        s.source.writes.clear();
        s.form->saveBankInstructionField("0");
        QCOMPARE(s.source.writes, QStringList{"bankInstructions"});
        QCOMPARE(s.value("bankInstructions"), QString("0"));
        // A currency code the table lacks: alert, empty field, focus kept.
        QVERIFY(!s.form->didFailToFormatString("currency", "ABCD", QString()));
        QCOMPARE(s.view.alerts, QStringList{"34a/34b"});
    }

    // --- ISO 20022 ---
    void isoCharges_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("tagBack");
        QTest::newRow("1") << 1 << "DEBT" << 1;
        QTest::newRow("2") << 2 << "CRED" << 2;
        QTest::newRow("3") << 3 << "SHAR" << 3;
        QTest::newRow("0") << 0 << "SHAR" << 3;
        QTest::newRow("7") << 7 << "SHAR" << 3;
    }
    void isoCharges()
    {
        QFETCH(int, tag);
        QFETCH(QString, code);
        QFETCH(int, tagBack);
        QCOMPARE(SlipControllerISO::bankInstructionForTag(tag), code);
        QCOMPARE(SlipControllerISO::tagForBankInstruction(code), tagBack);
        QCOMPARE(SlipControllerISO::tagForBankInstruction("0"), 3);
        Shown<SlipControllerISO> s("PaymentISO");
        s.view.setFieldText("bankInstructions", code);
        s.form->validateField("bankInstructions");
        QCOMPARE(s.source.writes, QStringList{"bankInstructions"});
        QCOMPARE(s.value("bankInstructions"), code);
    }

    void isoTabOrder_data()
    {
        QTest::addColumn<bool>("iban");
        QTest::addColumn<bool>("bic");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("IBAN and BIC")
            << true << true << 13
            << QStringList{"bankCity",      "bankCountryISO", "bankZip",         "benCity",
                           "benCountryISO", "benStreet",      "benStreetNumber", "benZip"};
        QTest::newRow("IBAN only") << true << false << 15
                                   << QStringList{"benCity", "benCountryISO", "benStreet", "benStreetNumber",
                                                  "benZip"};
        QTest::newRow("BIC only") << false << true << 17
                                  << QStringList{"bankCity", "bankCountryISO", "bankZip"};
        QTest::newRow("neither") << false << false << 19 << QStringList{};
    }
    void isoTabOrder()
    {
        QFETCH(bool, iban);
        QFETCH(bool, bic);
        QFETCH(int, count);
        QFETCH(QStringList, hidden);
        Shown<SlipControllerISO> s("PaymentISO");
        s.payment->setValueForKey("isIban", iban);
        s.payment->setValueForKey("isBic", bic);
        s.form->updateFields();
        QCOMPARE(int(s.view.tabOrder.size()), count);
        QCOMPARE(s.view.tabOrder.first(), QString("benName"));
        QCOMPARE(s.view.tabOrder.at(1), QString("benAccount"));
        QCOMPARE(s.view.tabOrder.last(), QString("accAnything"));
        QStringList shownHidden = s.view.hidden.values();
        shownHidden.sort();
        QCOMPARE(shownHidden, hidden);
        for (const QString& field : hidden)
            QVERIFY(!s.view.tabOrder.contains(field));
    }

    void isoSwitchesKeepTheHiddenFields()
    {
        Shown<SlipControllerISO> s("PaymentISO");
        s.payment->setValueForKey("isIban", false);
        s.payment->setValueForKey("isBic", false);
        s.form->updateFields();
        s.type("benAccount", "12345678");
        s.type("benStreet", "Hauptstrasse");
        // IBAN on with an account number that is no IBAN: the IBAN sheet opens with it.
        s.form->dealIban(true);
        QVERIFY(s.payment->valueForKey("isIban").toBool());
        QCOMPARE(s.view.corrections.size(), 1);
        QCOMPARE(s.view.corrections.first().text, QString("12345678"));
        s.view.corrections.first().completion(true, "DE89370400440532013000");
        QCOMPARE(s.value("benAccount").remove(' '), QString("DE89370400440532013000"));
        QCOMPARE(s.value("benCountryISO"), QString("DE"));
        QVERIFY(s.view.hidden.contains("benStreet"));
        QCOMPARE(s.view.reloads, 1);
        // IBAN off: the account number and street come back.
        s.form->dealIban(false);
        QCOMPARE(s.view.fieldText("benAccount"), QString("12345678"));
        QCOMPARE(s.view.fieldText("benStreet"), QString("Hauptstrasse"));
        QVERIFY(!s.view.hidden.contains("benStreet"));
        // BIC on with a bank name: the BIC sheet; cancelled, the bank field is empty.
        s.type("bankName", "Sparkasse Köln");
        s.form->dealBic(true);
        QCOMPARE(s.view.corrections.size(), 2);
        QCOMPARE(s.view.corrections.last().sheet, Sheet::Bic);
        s.view.corrections.last().completion(false, QString());
        QVERIFY(s.view.isDefaultTitleOrEmpty("bankName"));
        QVERIFY(s.view.hidden.contains("bankZip"));
        // Another payment empties the cache.
        QVERIFY(!s.form->cachedData().isEmpty());
        s.source.add("PaymentISO");
        s.form->setRow(1);
        s.form->clearCache();
        QVERIFY(s.form->cachedData().isEmpty());
    }

    void isoCommitsThroughTheDataSource()
    {
        Shown<SlipControllerISO> s("PaymentISO");
        s.payment->setValueForKey("isIban", true);
        s.payment->setValueForKey("isBic", true);
        s.form->updateFields();
        s.source.writes.clear();
        s.type("bankName", "DEUTDEFF");
        QCOMPARE(s.value("benBIC"), QString("DEUTDEFF"));
        s.view.setFieldText("currency", "USD");
        s.form->validateField("currency");
        s.view.setFieldText("bankCountryISO", "DE");
        s.form->validateField("bankCountryISO");
        QCOMPARE(s.source.writes, (QStringList{"benBIC", "currency", "bankCountryISO"}));
        QCOMPARE(s.value("currency"), QString("USD"));
        // A placeholder in the bank field never reaches the payment.
        s.view.displayDefaultTitle("bankName");
        s.form->validateField("bankName");
        QVERIFY(s.value("benBIC").isEmpty());
    }

    // Each form's own fields are fields of its kind's map, so the container's view shows every one.
    void identifiersAreInTheFieldMaps()
    {
        TableView view;
        RecordingDataSource source;
        const QList<std::pair<QString, std::shared_ptr<ZVNClearingFormLogic>>> forms{
            {"CC", std::make_shared<SlipControllerCC>(view, &source)},
            {"VB", std::make_shared<SlipControllerVB>(view, &source)},
            {"EUROVB", std::make_shared<SlipControllerEUROVB>(view, &source)},
            {"CH", std::make_shared<SlipControllerCH>(view, &source)},
            {"IPI", std::make_shared<SlipControllerIPI>(view, &source)},
            {"ISO", std::make_shared<SlipControllerISO>(view, &source)},
        };
        for (const auto& [kind, form] : forms) {
            const ZVNSlipFieldMaps& maps = ZVNSlipFieldMaps::mapsForSuffix(kind);
            QVERIFY2(!maps.isEmpty(), qPrintable(kind));
            for (const QString& identifier : form->identifiers())
                QVERIFY2(maps.tagForIdentifier(identifier) > 0, qPrintable(kind + ": " + identifier));
        }
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("CC").tagForIdentifier("benClearing"), 15);
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("CH").tagForIdentifier("benAccount"), 11);
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("ISO").tagForIdentifier("bankName"), 9);
    }

    // With the container's host the form follows the selection and the tab: nothing is written while the
    // archived payments are shown.
    void followsTheHost()
    {
        struct Host : SlipFormHost
        {
            ZVNSlipDataSource* source = nullptr;
            int row = -1;
            bool current = true;
            ZVNSlipDataSource* currentDatasource() const override { return source; }
            int selectedRow() const override { return row; }
            bool isShowingCurrentPayments() const override { return current; }
            AbstractSC* slipControllerForDataSource() const override { return nullptr; }
            std::shared_ptr<Payment> shownPayment() const override { return nullptr; }
        } host;
        TableView view;
        RecordingDataSource source;
        source.add("PaymentIPI");
        source.add("PaymentIPI");
        host.source = &source;
        SlipControllerIPI form(view, nullptr);
        form.setHost(&host);
        form.saveBankInstructionField("1");
        QVERIFY(source.writes.isEmpty()); // no row selected
        host.row = 1;
        form.saveBankInstructionField("1");
        QCOMPARE(source.payments.at(1)->valueForKey("bankInstructions").toString(), QString("1"));
        QVERIFY(source.payments.at(0)->valueForKey("bankInstructions").toString() != "1");
        host.current = false;
        source.writes.clear();
        form.saveIsSwiftField(true);
        QVERIFY(source.writes.isEmpty());
        form.updateFields();
        QVERIFY(view.disabled.contains("benAccount"));
    }
};

ZV_TEST_CLASS(TestTransferForms)
#include "tst_TransferForms.moc"
