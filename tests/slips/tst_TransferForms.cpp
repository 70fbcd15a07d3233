// The bank-transfer forms (domestic, red bank slips, Swiss IBAN, international and ISO 20022 transfers) on
// their logic: a text view, sheets that wait for the test's answer, a list that records every write, and a
// small bank directory.
#include "PaperSlipFakes.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentEUROVB.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentISO.h"
#include "model/kinds/PaymentVB.h"
#include "platform/NotificationCenter.h"
#include "rules/FieldFormatter.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerEUROVB.h"
#include "slips/SlipControllerFactory.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerVB.h"
#include "slips/ZVNClearingFieldLogic.h"
#include "slips/ZVNSlipFieldMaps.h"
#include "tst_ClearingFixture.h"

#include <QTest>

using namespace slipfakes;
using Kind = ZVNFormatterCorrectionController::Kind;
using CC = SlipControllerCC;
using ISO = SlipControllerISO;

namespace {
// A form of a kind over one payment, with the small bank directory.
template <class Form, class Payment> struct Transfer : PaperSlip<Form, Payment>
{
    std::unique_ptr<ZVNClearingsManager> directory = clearingfixture::directory();
    Transfer()
    {
        if constexpr (std::is_base_of_v<SlipControllerCC, Form>)
            this->form.setClearingsDirectory(directory.get());
    }
    QStringList written() const { return this->list.writtenIdentifiers(); }
};

bool transferFormsRefuses(SlipController& form, int tag, const QString& text)
{
    const std::shared_ptr<FieldFormatter> formatter = form.formatterForTag(tag);
    QVariant object;
    return formatter && !formatter->getObjectValueForStringErrorDescription(&object, text, nullptr);
}

QString transferFormsCharge(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}
} // namespace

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
        QTest::newRow("unique clearing") << clearingfixture::iban("700") << "700"
                                         << "ZKB|8001|Zürich" << 0;
        QTest::newRow("lower case, spaces")
            << ibanFormattedString(clearingfixture::iban("762")).toLower() << "762"
            << "BEKB|3001|Bern" << 0;
        QTest::newRow("shared clearing: search sheet") << clearingfixture::iban("8080") << "8080"
                                                       << "" << 1;
        QTest::newRow("clearing the directory lacks") << clearingfixture::iban("1234") << "1234"
                                                      << "" << 0;
    }
    void swissIbanFillsTheBank()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clearing);
        QFETCH(QString, bank);
        QFETCH(int, sheets);
        Transfer<SlipControllerCH, PaymentCH> s;
        s.show();
        QVERIFY(s.view.type(CC::TagBenAccount, typed));
        QCOMPARE(s.view.fieldText(CC::TagBenAccount), ibanFormattedString(typed.toUpper()));
        QCOMPARE(s.value("benAccount"), typed.toUpper().remove(' '));
        QCOMPARE(s.value("benClearing"), clearing);
        const QStringList parts = bank.split('|');
        QCOMPARE(s.value("bankName"), bank.isEmpty() ? QString() : parts.at(0));
        QCOMPARE(s.value("bankZip"), bank.isEmpty() ? QString() : parts.at(1));
        QCOMPARE(s.value("bankCity"), bank.isEmpty() ? QString() : parts.at(2));
        QCOMPARE(s.sheets.searchesOpened, sheets);
        if (sheets) {
            QCOMPARE(s.sheets.openSearch->numberOfRows(), 2);
            QVERIFY(!s.host.mainWindowEnabled);
            s.sheets.searchEnded(false); // cancelled: nothing written, the window usable again
            QVERIFY(s.host.mainWindowEnabled);
            QCOMPARE(s.value("bankName"), QString());
        }
        // A second edit of the same IBAN only reformats it.
        s.list.writes.clear();
        QVERIFY(s.view.type(CC::TagBenAccount, typed));
        QCOMPARE(s.written().count("benAccount"), s.written().size());
        QCOMPARE(s.sheets.searchesOpened, sheets);
    }

    void swissIbanRefusals()
    {
        Transfer<SlipControllerCH, PaymentCH> s;
        s.show();
        // A QR-IBAN turns the payment into a QR-bill typed by hand, in its place.
        s.view.type(CC::TagBenAccount, clearingfixture::iban("30000"));
        QCOMPARE(s.sheets.alerts, QStringList{"563"});
        QCOMPARE(s.host.swaps, QStringList{"PaymentQRMANUAL@0"});
        // Anything else goes to the Swiss IBAN correction sheet before anything is written: cancelled, the
        // refused text stays in the field, unwritten; cleared, the field is emptied in the payment too.
        const QString before = s.value("benAccount");
        s.list.writes.clear();
        QVERIFY(s.view.type(CC::TagBenAccount, "DE89370400440532013000"));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrIbanCH)});
        QVERIFY(!s.host.mainWindowEnabled);
        QVERIFY(s.list.writes.isEmpty());
        s.sheets.pending(0, QString());
        QVERIFY(s.host.mainWindowEnabled);
        QCOMPARE(s.view.fieldText(CC::TagBenAccount), QString("DE89370400440532013000"));
        QCOMPARE(s.value("benAccount"), before);
        s.view.type(CC::TagBenAccount, "DE89370400440532013000");
        s.sheets.pending(1, QString());
        QVERIFY(s.view.fieldText(CC::TagBenAccount).isEmpty());
        QVERIFY(s.value("benAccount").isEmpty());
        // The checks before the selection moves.
        const auto check = [&s](int tag, const QString& text) {
            s.view.texts.insert(tag, text);
            return s.form.checkField(tag);
        };
        QVERIFY(!check(CC::TagBenAccount, clearingfixture::iban("30000")));
        QVERIFY(s.view.refusals.contains(CC::TagBenAccount));
        QVERIFY(check(CC::TagBenAccount, clearingfixture::iban("762").toLower()));
        QVERIFY(!check(SlipController::TagAmount, "0.00"));
        QVERIFY(check(SlipController::TagAmount, "12.50"));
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
        Transfer<SlipControllerCH, PaymentCH> s;
        s.show();
        QCOMPARE(s.view.popupItems.value(SlipControllerCH::TagCurrency).mid(0, 4),
                 (QStringList{"CHF", "EUR", "USD", "GBP"}));
        s.view.choose(SlipControllerCH::TagCurrency, "EUR");
        QCOMPARE(s.written(), QStringList{"currency"});
        QCOMPARE(s.value("currency"), QString("EUR"));

        Transfer<SlipControllerEUROVB, PaymentEUROVB> e;
        e.payment().setValueForKey("currency", QString("XYZ"));
        const int beeps = e.view.beeps;
        e.show();
        QCOMPARE(e.view.beeps, beeps + 1);
        QCOMPARE(e.view.fieldText(SlipControllerEUROVB::TagCurrency), QString("CHF"));
        QVERIFY(e.view.popupItems.value(SlipControllerEUROVB::TagCurrency).contains("CHF"));
        QVERIFY(e.list.writes.isEmpty());
        QCOMPARE(e.form.typeKey(), QString("swiss"));
        e.payment().setValueForKey("myCurrency", QString("EUR"));
        QCOMPARE(e.form.typeKey(), QString("foreign"));
        e.view.choose(SlipControllerEUROVB::TagCurrency, "EUR");
        QCOMPARE(e.written(), QStringList{"currency"});
        QCOMPARE(e.value("currency"), QString("EUR"));
    }

    // --- the domestic bank family: the clearing field's announcements ---
    void announcementsOfTheOwnField()
    {
        Transfer<SlipControllerVB, PaymentVB> s;
        s.show();
        int field = 0;
        int otherField = 0;
        s.form.observeClearingField(&field);
        ZVNClearingFieldLogic own(&field, s.directory.get());
        ZVNClearingFieldLogic other(&otherField, s.directory.get());

        // Another form's field is not heard.
        other.letUpdateClearingRelatedFields(s.directory->foundForClearing("700"));
        QVERIFY(s.list.writes.isEmpty());

        // One bank: name, postal code, town, clearing and (red bank slip) the post account.
        own.letUpdateClearingRelatedFields(s.directory->foundForClearing("700"));
        QCOMPARE(s.value("bankName"), QString("ZKB"));
        QCOMPARE(s.value("bankCity"), QString("Zürich"));
        QCOMPARE(s.value("benClearing"), QString("700"));
        QCOMPARE(s.value("bankPostAccount"), QString("80-151-4"));

        // Several: a choice sorted by town; the post account emptied until one is chosen.
        own.letUpdateClearingRelatedFields(s.directory->foundForClearing("8080"));
        QCOMPARE(s.sheets.searchesOpened, 1);
        QCOMPARE(s.sheets.openSearch->valueForColumnRow("city", 0), QString("Aarau"));
        QVERIFY(s.value("bankPostAccount").isEmpty());
        QVERIFY(s.sheets.openSearch->chooseClearing(1));
        s.sheets.searchEnded(true);
        QCOMPARE(s.value("bankCity"), QString("Basel"));
        QCOMPARE(s.value("bankPostAccount"), QString("40-1234-5"));
        QCOMPARE(s.view.clearingPrevious, QString("8080"));
        QCOMPARE(s.view.focused, int(SlipController::TagAmount));

        // Nothing found: the bank fields show their placeholders and are emptied in the payment.
        own.letUpdateClearingRelatedFields(std::nullopt);
        QVERIFY(s.value("bankName").isEmpty());
        QVERIFY(s.value("bankCity").isEmpty());
        QVERIFY(s.view.fieldText(CC::TagBankZip).isEmpty());
    }

    void domesticAccountAndClearing()
    {
        Transfer<SlipControllerVB, PaymentVB> s;
        s.show();
        // A valid IBAN of another country puts its characters five to nine into the clearing field and,
        // with no bank yet, searches it.
        QVERIFY(s.view.type(CC::TagBenAccount, "DE89370400440532013000"));
        QCOMPARE(s.value("benClearing"), QString("37040"));
        QCOMPARE(s.sheets.searchesOpened, 1);
        QCOMPARE(s.sheets.openSearch->searchText(), QString("37040"));
        s.sheets.searchEnded(false);
        // The clearing button with nothing typed opens the sheet as it was left.
        s.view.texts.remove(CC::TagBenClearing);
        s.form.openClearingWindow();
        QCOMPARE(s.sheets.searchesOpened, 2);
        s.sheets.searchEnded(false);
        // A bank postal code fills the bank town with its first town and offers all.
        QVERIFY(s.view.type(CC::TagBankZip, "1000"));
        QCOMPARE(s.value("bankCity"), s.view.townsForTag.value(CC::TagBankCity).value(0));
        QVERIFY(s.view.townsForTag.value(CC::TagBankCity).size() >= 1);
        // A code the table does not know leaves the town as it is.
        const QString town = s.value("bankCity");
        QVERIFY(s.view.type(CC::TagBankZip, "0001"));
        QCOMPARE(s.value("bankCity"), town);
        QVERIFY(s.view.townsForTag.value(CC::TagBankCity).isEmpty());
    }

    // A text the field's rule refuses never ends up in the payment: the field's formatter holds it back
    // (the view keeps the focus), or the form answers it itself with a sheet or another payment kind.
    void refusalsAreRefusals_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer"); // "formatter", "sheet" or "swap"
        QTest::newRow("VB amount") << "VB" << int(SlipController::TagAmount) << "1.2.3"
                                   << "formatter";
        QTest::newRow("VB date") << "VB" << int(SlipController::TagDate) << "32.13.2024"
                                 << "formatter";
        QTest::newRow("EUROVB amount") << "EUROVB" << int(SlipController::TagAmount) << "-5"
                                       << "formatter";
        QTest::newRow("ISO amount") << "ISO" << int(SlipController::TagAmount) << "1,50,0"
                                    << "formatter";
        QTest::newRow("ISO IBAN: sheet") << "ISO" << int(ISO::TagBenAccount) << "CH00"
                                         << "sheet";
        QTest::newRow("ISO BIC: sheet") << "ISO" << int(ISO::TagBankName) << "NOTABIC"
                                        << "sheet";
        QTest::newRow("VB orange-slip account swaps")
            << "VB" << int(SlipControllerVB::TagBankPostAccount) << "01-162-8"
            << "swap";
        QTest::newRow("VB bad post account: sheet")
            << "VB" << int(SlipControllerVB::TagBankPostAccount) << "12-3"
            << "sheet";
    }
    void refusalsAreRefusals()
    {
        QFETCH(QString, form);
        QFETCH(int, tag);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        const auto run = [&](auto& s) {
            s.payment().setValueForKey("isIban", true);
            s.payment().setValueForKey("isBic", true);
            s.show();
            if (answer == QLatin1String("formatter")) {
                QVERIFY(!s.form.answersRefusedText(tag));
                QVERIFY2(transferFormsRefuses(s.form, tag, text), "the field's formatter must refuse it");
                return;
            }
            QVERIFY(s.form.answersRefusedText(tag));
            QVERIFY(s.view.type(tag, text));
            QVERIFY(s.list.writes.isEmpty());
            QCOMPARE(s.sheets.kinds.size(), answer == QLatin1String("sheet") ? 1 : 0);
            QCOMPARE(s.host.swaps,
                     answer == QLatin1String("swap") ? QStringList{"PaymentBB@0"} : QStringList{});
        };
        if (form == "VB") {
            Transfer<SlipControllerVB, PaymentVB> s;
            run(s);
        } else if (form == "EUROVB") {
            Transfer<SlipControllerEUROVB, PaymentEUROVB> s;
            run(s);
        } else {
            Transfer<SlipControllerISO, PaymentISO> s;
            run(s);
        }
    }

    // --- international payment instruction ---
    void swiftSwitch()
    {
        using IPI = SlipControllerIPI;
        Transfer<SlipControllerIPI, PaymentIPI> s;
        s.show();
        s.view.type(IPI::TagBankCity, "Frankfurt");
        // Without SWIFT the bank name is kept to 35 characters.
        s.form.saveIsSwiftField(false);
        QVariant object;
        s.form.formatterForTag(IPI::TagBankName)
            ->getObjectValueForStringErrorDescription(&object, QString(40, 'B'), nullptr);
        QCOMPARE(object.toString().size(), 35);
        QVERIFY(!s.view.disabled.contains(IPI::TagBankCity));
        // SWIFT on (the box ticked): BIC formatter, the stale town emptied in the payment, the bank field
        // focused.
        s.list.writes.clear();
        s.view.choose(IPI::TagIsSwift, "1");
        QCOMPARE(s.written(), (QStringList{"isSwift", "bankCity"}));
        QVERIFY(s.payment().valueForKey("isSwift").toBool());
        QVERIFY(s.value("bankCity").isEmpty());
        QVERIFY(s.view.disabled.contains(IPI::TagBankCity));
        QCOMPARE(s.view.focused, int(IPI::TagBankName));
        QVERIFY(transferFormsRefuses(s.form, IPI::TagBankName, "DEUTDEFF5"));
        // With SWIFT a 9-character BIC opens the BIC sheet before anything is written; without, any text
        // passes.
        s.list.writes.clear();
        s.view.type(IPI::TagBankName, "DEUTDEFF5");
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrBic)});
        QVERIFY(s.list.writes.isEmpty());
        s.sheets.pending(1, "DEUTDEFF");
        QCOMPARE(s.value("bankName"), QString("DEUTDEFF"));
        s.form.saveIsSwiftField(false);
        QVERIFY(s.view.type(IPI::TagBankName, "Sparkasse"));
        QCOMPARE(s.value("bankName"), QString("Sparkasse"));
        // Charges go through the data source at once.
        s.list.writes.clear();
        s.view.choose(IPI::TagBankInstructions, transferFormsCharge("ourCost"));
        QCOMPARE(s.written(), QStringList{"bankInstructions"});
        QCOMPARE(s.value("bankInstructions"), QString("0"));
        // A currency code the table lacks: alert, empty field, focus kept.
        QVERIFY(!s.view.type(IPI::TagCurrency, "ABCD"));
        QCOMPARE(s.sheets.alerts, QStringList{"34"});
        QVERIFY(s.view.fieldText(IPI::TagCurrency).isEmpty());
        // A refused IBAN goes to its sheet, nothing written.
        s.list.writes.clear();
        s.view.type(IPI::TagBenAccount, "GB00NWBK60161331926819");
        QCOMPARE(s.sheets.kinds.last(), int(Kind::CorrIBAN));
        QVERIFY(s.list.writes.isEmpty());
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
        QCOMPARE(ISO::bankInstructionForTag(tag), code);
        QCOMPARE(ISO::tagForBankInstruction(code), tagBack);
        QCOMPARE(ISO::tagForBankInstruction("0"), 3);
        Transfer<SlipControllerISO, PaymentISO> s;
        s.show();
        s.view.choose(ISO::TagBankInstructions, s.form.chargesTitleForCode(code));
        QCOMPARE(s.written(), QStringList{"bankInstructions"});
        QCOMPARE(s.value("bankInstructions"), code);
    }

    void isoTabOrder_data()
    {
        QTest::addColumn<bool>("iban");
        QTest::addColumn<bool>("bic");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("hidden");
        // The beneficiary's address shows with an IBAN too: the payment file names the beneficiary by it.
        QTest::newRow("IBAN and BIC")
            << true << true << 17 << QStringList{"bankCity", "bankCountryISO", "bankZip"};
        QTest::newRow("IBAN only") << true << false << 19 << QStringList{};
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
        Transfer<SlipControllerISO, PaymentISO> s;
        s.payment().setValueForKey("isIban", iban);
        s.payment().setValueForKey("isBic", bic);
        s.show();
        QCOMPARE(int(s.view.tabOrder.size()), count);
        QCOMPARE(s.view.tabOrder.first(), int(SlipController::TagName));
        QCOMPARE(s.view.tabOrder.at(1), int(ISO::TagBenAccount));
        QCOMPARE(s.view.tabOrder.last(), int(SlipController::TagAccAnything));
        QStringList shownHidden;
        for (int tag : std::as_const(s.view.hidden))
            shownHidden << s.form.identifierForTag(tag);
        shownHidden.sort();
        QCOMPARE(shownHidden, hidden);
        for (const QString& field : hidden)
            QVERIFY(!s.view.tabOrder.contains(s.form.tagForIdentifier(field)));
        QVERIFY(s.list.writes.isEmpty());
    }

    void isoSwitchesKeepTheHiddenFields()
    {
        Transfer<SlipControllerISO, PaymentISO> s;
        s.payment().setValueForKey("isIban", false);
        s.payment().setValueForKey("isBic", false);
        s.show();
        s.view.type(ISO::TagBenAccount, "12345678");
        s.view.type(ISO::TagBenStreet, "Hauptstrasse");
        // IBAN on with an account number that is no IBAN: the IBAN sheet opens with it.
        s.view.choose(ISO::TagIsIban, "1");
        QVERIFY(s.payment().valueForKey("isIban").toBool());
        QCOMPARE(s.sheets.kinds.size(), 1);
        QCOMPARE(s.sheets.shownText, QString("12345678"));
        s.sheets.pending(1, "DE89370400440532013000");
        QCOMPARE(s.value("benAccount").remove(' '), QString("DE89370400440532013000"));
        QCOMPARE(s.value("benCountryISO"), QString("DE"));
        QVERIFY(!s.view.hidden.contains(ISO::TagBenStreet));
        QCOMPARE(s.view.fieldText(ISO::TagBenStreet), QString("Hauptstrasse"));
        QCOMPARE(s.list.reloads, 1);
        // IBAN off: the account number and street come back.
        s.view.choose(ISO::TagIsIban, "0");
        QCOMPARE(s.view.fieldText(ISO::TagBenAccount), QString("12345678"));
        QCOMPARE(s.view.fieldText(ISO::TagBenStreet), QString("Hauptstrasse"));
        QVERIFY(!s.view.hidden.contains(ISO::TagBenStreet));
        // BIC on with a bank name: the BIC sheet; cancelled, the bank field is empty.
        s.view.type(ISO::TagBankName, "Sparkasse Köln");
        s.view.choose(ISO::TagIsBic, "1");
        QCOMPARE(s.sheets.kinds.size(), 2);
        QCOMPARE(s.sheets.kinds.last(), int(Kind::CorrBic));
        s.sheets.pending(0, QString());
        QVERIFY(s.view.fieldText(ISO::TagBankName).isEmpty());
        QVERIFY(s.value("benBIC").isEmpty());
        QVERIFY(s.view.hidden.contains(ISO::TagBankZip));
        // Another payment empties the cache.
        QVERIFY(!s.form.cachedData().isEmpty());
        s.list.payment = AllPayments::newPaymentOfClass("PaymentISO");
        s.form.clearCache();
        QVERIFY(s.form.cachedData().isEmpty());
    }

    void isoCommitsThroughTheDataSource()
    {
        Transfer<SlipControllerISO, PaymentISO> s;
        s.payment().setValueForKey("isIban", true);
        s.payment().setValueForKey("isBic", true);
        s.show();
        s.view.type(ISO::TagBankName, "DEUTDEFF");
        QCOMPARE(s.value("benBIC"), QString("DEUTDEFF"));
        s.view.type(ISO::TagCurrency, "USD");
        s.view.choose(ISO::TagBankCountryISO,
                      ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode("DE"));
        QCOMPARE(s.written(), (QStringList{"benBIC", "currency", "bankCountryISO"}));
        QCOMPARE(s.value("currency"), QString("USD"));
        QCOMPARE(s.value("bankCountryISO"), QString("DE"));
        // An emptied bank field never leaves the stale BIC in the payment.
        s.view.type(ISO::TagBankName, QString());
        QVERIFY(s.value("benBIC").isEmpty());
    }

    // Each form lays out and walks its own fields deliberately: every tag of its reading order is a field
    // of its kind's map, and every own field of the map is in its reading order.
    void readingOrdersCoverTheFieldMaps()
    {
        for (const char* key : {"CC", "VB", "EUROVB", "CH", "IPI", "ISO"}) {
            const QString kind = QString::fromLatin1(key);
            std::unique_ptr<AbstractSC> made = SlipControllerFactory::createControllerForSlip(kind);
            auto* form = qobject_cast<SlipController*>(made.get());
            QVERIFY2(form, key);
            QCOMPARE(form->nibName(), "Slip" + kind);
            const ZVNSlipFieldMaps& maps = form->fieldMaps();
            QVERIFY2(!maps.isEmpty(), key);
            const QList<int> order = form->readingOrder();
            for (int tag : order)
                QVERIFY2(maps.tags().contains(tag), qPrintable(kind + QString(": %1").arg(tag)));
            const ZVNSlipFieldMaps& common = ZVNSlipFieldMaps::mapsForSuffix("Common");
            for (int tag : maps.tags())
                QVERIFY2(common.tags().contains(tag) || order.contains(tag),
                         qPrintable(kind + ": " + maps.identifierForTag(tag)));
        }
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("CC").tagForIdentifier("benClearing"), 15);
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("CH").tagForIdentifier("benAccount"), 11);
        QCOMPARE(ZVNSlipFieldMaps::mapsForSuffix("ISO").tagForIdentifier("bankName"), 9);
    }

    // Nothing is written while the archived payments are shown, whatever a pop-up or box reports.
    void archivedPaymentsAreReadOnly()
    {
        Transfer<SlipControllerIPI, PaymentIPI> s;
        s.host.current = false;
        s.show();
        s.view.choose(SlipControllerIPI::TagIsSwift, "1");
        s.view.choose(SlipControllerIPI::TagBankInstructions, transferFormsCharge("benCost"));
        QVERIFY(s.list.writes.isEmpty());
    }
};

ZV_TEST_CLASS(TestTransferForms)
#include "tst_TransferForms.moc"
