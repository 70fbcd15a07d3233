// The orange slips (BP, BB, EUROREF), the red slips (VP, EURO) and the postal money order (MP) on their
// logic (and every older slip's form made for its key): which kind a typed post account makes of the payment,
// the sheets a refused account or reference raises, the published slip references checked against their
// account, the towns of a bank's or final beneficiary's postal code, and showing a payment without writing
// it.
#include "PaperSlipFakes.h"
#include "TestMain.h"

#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentEURO.h"
#include "model/kinds/PaymentEUROREF.h"
#include "model/kinds/PaymentMP.h"
#include "model/kinds/PaymentVP.h"
#include "slips/SlipControllerBP.h"
#include "slips/SlipControllerFactory.h"
#include "slips/SlipControllerVAbstract.h"

#include <QFile>
#include <QtTest>

using namespace slipfakes;
using Kind = ZVNFormatterCorrectionController::Kind;

namespace {

const QString kOrangeAccount = QStringLiteral("01-162-8");
const QString kEuroOrangeAccount = QStringLiteral("03-162-5");
const QString kRedAccount = QStringLiteral("80-939-3");
// The IBAN of the red-slip post account 25-9876-7.
const QString kPostIban = QStringLiteral("CH90 0900 0000 2500 9876 7");

// One form of a kind over one payment of its kind, shown, with sheets that wait for the test's answer.
template <class Form, class Kind> struct Slip : PaperSlip<Form, Kind>
{
    Slip() { this->show(); }
};

// Types an account on a form of the named kind; answers what became of it: "kept <value>", "swap <kind>",
// "sheet <kind>".
template <class Form, class Kind> QString typeAccount(const QString& account)
{
    Slip<Form, Kind> s;
    s.view.type(SlipController::TagPostAccount, account);
    if (!s.host.swaps.isEmpty())
        return QStringLiteral("swap ") + s.host.swaps.join(u',');
    if (!s.sheets.kinds.isEmpty()) {
        // Nothing is written before the sheet is answered, and the window waits for it.
        if (!s.list.writes.isEmpty() || s.host.mainWindowEnabled)
            return QStringLiteral("written before the sheet");
        return QStringLiteral("sheet %1").arg(s.sheets.kinds.first());
    }
    return QStringLiteral("kept ") + s.value(QStringLiteral("benAccount"));
}

QString typeAccountOn(const QString& slipKey, const QString& account)
{
    if (slipKey == QLatin1String("BP"))
        return typeAccount<SlipControllerBP, PaymentBP>(account);
    if (slipKey == QLatin1String("BB"))
        return typeAccount<SlipControllerBB, PaymentBB>(account);
    if (slipKey == QLatin1String("EUROREF"))
        return typeAccount<SlipControllerEUROREF, PaymentEUROREF>(account);
    if (slipKey == QLatin1String("VP"))
        return typeAccount<SlipControllerVP, PaymentVP>(account);
    return typeAccount<SlipControllerEURO, PaymentEURO>(account);
}

QString sheet(Kind kind)
{
    return QStringLiteral("sheet %1").arg(int(kind));
}

} // namespace

class OrangeRedSlipsTest : public QObject
{
    Q_OBJECT
private slots:
    void postAccountDecidesTheKind_data()
    {
        QTest::addColumn<QString>("slipKey");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("BP: orange account") << "BP"
                                            << "010001628"
                                            << "kept 01-000162-8";
        QTest::newRow("BP: euro orange account makes a euro orange slip")
            << "BP" << kEuroOrangeAccount << "swap PaymentEUROREF@0";
        QTest::newRow("BP: red account") << "BP" << kRedAccount << "swap PaymentVP@0";
        QTest::newRow("BP: no account") << "BP"
                                        << "10-1234-5" << sheet(Kind::CorrPaWithRef);
        QTest::newRow("BB: red account through the bank") << "BB" << kRedAccount << "swap PaymentVB@0";
        // No bank kind takes a euro orange account: the sheet asks for another, nothing is lost.
        QTest::newRow("BB: euro orange account") << "BB" << kEuroOrangeAccount << sheet(Kind::CorrPaWithRef);
        QTest::newRow("EUROREF: euro account") << "EUROREF"
                                               << "030001625"
                                               << "kept 03-000162-5";
        QTest::newRow("EUROREF: franc orange account") << "EUROREF" << kOrangeAccount << "swap PaymentBP@0";
        QTest::newRow("EUROREF: no account") << "EUROREF"
                                             << "03-162-4" << sheet(Kind::CorrPaWithEuroRef);
        QTest::newRow("VP: orange account") << "VP" << kOrangeAccount << "swap PaymentBP@0";
        // Red forms test the red-slip rule first, which takes every prefix but "01".
        QTest::newRow("VP: euro orange account stays red") << "VP" << kEuroOrangeAccount << "kept 03-162-5";
        QTest::newRow("VP: IBAN of a post account") << "VP" << kPostIban << "kept 25-9876-7";
        QTest::newRow("VP: foreign IBAN") << "VP"
                                          << "DE89370400440532013000" << sheet(Kind::CorrPaWithoutRef);
        QTest::newRow("EURO: no account") << "EURO"
                                          << "10-1234-5" << sheet(Kind::CorrPaWithoutRef);
    }
    void postAccountDecidesTheKind()
    {
        QFETCH(QString, slipKey);
        QFETCH(QString, account);
        QFETCH(QString, outcome);
        QCOMPARE(typeAccountOn(slipKey, account), outcome);
    }

    void orangeFormsAskEuroFirst_data()
    {
        QTest::addColumn<QString>("slipKey");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("kind");
        QTest::newRow("BP: euro orange") << "BP" << kEuroOrangeAccount << "PaymentEUROREF";
        QTest::newRow("BP: red") << "BP" << kRedAccount << "PaymentVP";
        QTest::newRow("BB: euro orange") << "BB" << kEuroOrangeAccount << "";
        QTest::newRow("EUROREF: own kind") << "EUROREF" << kEuroOrangeAccount << "";
    }
    // The kind an orange form names for a refused account: a euro orange account is never a red one there.
    void orangeFormsAskEuroFirst()
    {
        QFETCH(QString, slipKey);
        QFETCH(QString, account);
        QFETCH(QString, kind);
        std::unique_ptr<AbstractSC> controller = SlipControllerFactory::createControllerForSlip(slipKey);
        auto* form = qobject_cast<SlipControllerBP*>(controller.get());
        QVERIFY(form);
        OnePaymentList list(AllPayments::newPaymentOfClass(QStringLiteral("Payment") + slipKey));
        form->setCurrentPaymentsDataSource(&list, &list);
        QCOMPARE(form->paymentTypeForRefusedAccount(account), kind);
    }

    // The sheet's answer goes into the field and is committed; a cancelled sheet leaves the payment as it
    // was.
    void accountSheetAnswers_data()
    {
        QTest::addColumn<int>("returnCode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("confirmed") << 1 << "01-000162-8";
        QTest::newRow("cancelled") << 0 << "01-4040-6";
    }
    void accountSheetAnswers()
    {
        QFETCH(int, returnCode);
        QFETCH(QString, stored);
        Slip<SlipControllerBP, PaymentBP> s;
        s.list.payment->setBenAccount(QStringLiteral("01-4040-6"));
        s.form.updateFields();
        s.view.type(SlipControllerBP::TagBenAccount, QStringLiteral("01-162-9"));
        QVERIFY(s.sheets.pending);
        QCOMPARE(s.sheets.shownText, QStringLiteral("01-162-9"));
        s.sheets.pending(returnCode, QStringLiteral("010001628"));
        QVERIFY(s.host.mainWindowEnabled);
        QCOMPARE(s.value(QStringLiteral("benAccount")), stored);
        QCOMPARE(s.view.fieldText(SlipControllerBP::TagBenAccount), stored);
    }

    // The published slips: each reference typed after its account passes when its check digit does, and
    // opens the reference sheet (with the account) when it does not.
    void publishedReferencesAgainstTheirAccount()
    {
        ZV_REQUIRE_SHARED(codeLines, QStringLiteral("data/samples/reference/esr/esr_codelines.tsv"));
        QFile file(codeLines);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int checked = 0;
        file.readLine();
        while (!file.atEnd()) {
            const QStringList columns = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
            const QString reference = columns.value(3);
            const QString account = columns.value(4);
            if (reference.isEmpty() || !account.startsWith(QLatin1String("01")))
                continue;
            const bool valid =
                !columns.value(1).contains(QLatin1String("reference check digit does not verify"));
            Slip<SlipControllerBP, PaymentBP> s;
            s.view.type(SlipControllerBP::TagBenAccount, account);
            QVERIFY(s.form.controlTextShouldBeginEditing(SlipControllerBP::TagBenReference));
            s.view.type(SlipControllerBP::TagBenReference, reference);
            QCOMPARE(s.form.checkField(SlipControllerBP::TagBenReference), valid);
            if (valid) {
                QVERIFY2(s.sheets.kinds.isEmpty(), qPrintable(reference));
                QCOMPARE(QString(s.value(QStringLiteral("benReference"))).remove(u' '), reference);
            } else {
                QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::CorrRef)});
                QCOMPARE(s.sheets.shownAccount, account);
                QVERIFY(s.value(QStringLiteral("benReference")).isEmpty());
            }
            ++checked;
        }
        QVERIFY(checked >= 10);
    }

    // A reference means nothing without its account: the account is asked for first, then the reference
    // takes the focus.
    void referenceWithoutAccountAsksForIt()
    {
        Slip<SlipControllerBP, PaymentBP> s;
        QVERIFY(!s.form.controlTextShouldBeginEditing(SlipControllerBP::TagBenReference));
        QCOMPARE(s.sheets.kinds, QList<int>{int(Kind::NoPa)});
        QVERIFY(!s.host.mainWindowEnabled);
        s.sheets.pending(1, kOrangeAccount);
        QVERIFY(s.host.mainWindowEnabled);
        QCOMPARE(s.value(QStringLiteral("benAccount")), kOrangeAccount);
        QCOMPARE(s.view.focused, int(SlipControllerBP::TagBenReference));
        QVERIFY(s.form.controlTextShouldBeginEditing(SlipControllerBP::TagBenReference));
    }

    // A sheet answered after the list moved to another payment writes nothing into the one now shown.
    void sheetAnswerForAnotherPaymentIsDropped()
    {
        Slip<SlipControllerVP, PaymentVP> s;
        s.view.type(SlipControllerVAbstract::TagBenAccount, QStringLiteral("10-1234-5"));
        QVERIFY(s.sheets.pending);
        auto other = Entry::create<PaymentVP>();
        s.list.payment = other;
        s.sheets.pending(1, kRedAccount);
        QVERIFY(s.host.mainWindowEnabled);
        QVERIFY(other->benAccount().isEmpty());
    }

    void townsOfAPostalCode_data()
    {
        QTest::addColumn<QString>("slipKey");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("town");
        QTest::newRow("BB bank: known code") << "BB"
                                             << "3000"
                                             << ""
                                             << "Bern";
        QTest::newRow("BB bank: replaces what it held") << "BB"
                                                        << "8001"
                                                        << "Bern"
                                                        << "Zürich";
        QTest::newRow("BB bank: unknown code keeps the town typed") << "BB"
                                                                    << "0999"
                                                                    << "Bern"
                                                                    << "Bern";
        QTest::newRow("MP final: known code") << "MP"
                                              << "3000"
                                              << ""
                                              << "Bern";
        QTest::newRow("MP final: replaces what it held") << "MP"
                                                         << "8001"
                                                         << "Bern"
                                                         << "Zürich";
        QTest::newRow("MP final: unknown code keeps the town typed") << "MP"
                                                                     << "0999"
                                                                     << "Bern"
                                                                     << "Bern";
    }
    // The bank's and the final beneficiary's postal code put the code's first town into their town, always,
    // and commit it; a code the table does not know says nothing about the town, so the town typed stays.
    void townsOfAPostalCode()
    {
        QFETCH(QString, slipKey);
        QFETCH(QString, zip);
        QFETCH(QString, held);
        QFETCH(QString, town);
        if (slipKey == QLatin1String("BB")) {
            Slip<SlipControllerBB, PaymentBB> s;
            s.view.texts.insert(SlipControllerBB::TagBankCity, held);
            s.view.type(SlipControllerBB::TagBankZip, zip);
            QCOMPARE(s.value(QStringLiteral("bankCity")), town);
            QCOMPARE(s.value(QStringLiteral("bankZip")), zip);
        } else {
            Slip<SlipControllerMP, PaymentMP> s;
            s.view.texts.insert(SlipControllerMP::TagFinalBenCity, held);
            s.view.type(SlipControllerMP::TagFinalBenZip, zip);
            QCOMPARE(s.value(QStringLiteral("finalBenCity")), town);
            QCOMPARE(s.value(QStringLiteral("finalBenZip")), zip);
            // The town list offers the code's towns, the one taken first; none for an unknown code.
            const QStringList offered = s.form.finalCityDataSource();
            QCOMPARE(offered.isEmpty(), SlipController::townsForPostalCode(zip).isEmpty());
            if (!offered.isEmpty())
                QCOMPARE(offered.first(), town);
        }
    }

    // The money order keeps "isHanded" in its maps but shows no control for it and never writes it.
    void moneyOrderHandedIsInert()
    {
        Slip<SlipControllerMP, PaymentMP> s;
        s.list.payment->setValueForKey(QStringLiteral("isHanded"), true);
        s.form.updateFields();
        QVERIFY(!s.form.pseudoFieldForIdentifier(QStringLiteral("isHanded"))->isValid());
        QVERIFY(s.view.fieldText(SlipControllerMP::TagIsHanded).isEmpty());
        QVERIFY(!s.form.validateField(SlipControllerMP::TagIsHanded));
        QVERIFY(s.list.payment->valueForKey(QStringLiteral("isHanded")).toBool());
    }

    // An IBAN typed into a red-slip style account is shown in groups of four.
    void ibanShownGrouped()
    {
        Slip<SlipControllerVP, PaymentVP> s;
        s.view.type(SlipControllerVAbstract::TagBenAccount, QStringLiteral("ch9009000000250098767"));
        QCOMPARE(s.view.fieldText(SlipControllerVAbstract::TagBenAccount), QStringLiteral("25-9876-7"));
    }

    void eachKindHasItsForm_data()
    {
        QTest::addColumn<QString>("slipKey");
        QTest::addColumn<QString>("className");
        for (const char* key : {"BP", "BB", "EUROREF", "VP", "EURO", "MP", "EPM", "EPP", "EPB", "GIP"})
            QTest::newRow(key) << key << QStringLiteral("Payment") + QLatin1String(key);
    }
    // Each key has its own form and view; showing a payment of it fills every field and writes nothing.
    void eachKindHasItsForm()
    {
        QFETCH(QString, slipKey);
        QFETCH(QString, className);
        std::unique_ptr<AbstractSC> controller = SlipControllerFactory::createControllerForSlip(slipKey);
        QVERIFY(controller);
        QCOMPARE(controller->nibName(), QStringLiteral("Slip") + slipKey);
        QVERIFY(!controller->slipSummaryTitle().isEmpty());
        QVERIFY(controller->slipSummaryTitle() != QStringLiteral("slipKind") + slipKey);
        auto* form = qobject_cast<SlipController*>(controller.get());
        QVERIFY(form);
        std::shared_ptr<Payment> payment = AllPayments::newPaymentOfClass(className);
        QVERIFY(payment);
        // Every text control shows what it wants while it is empty (pop-ups and boxes have their titles).
        for (const QString& identifier : controller->fieldMaps().identifiers()) {
            const int tag = controller->tagForIdentifier(identifier);
            if (identifier.startsWith(QLatin1String("is")) || form->popupTags().contains(tag) ||
                tag == SlipController::TagMyAccountName)
                continue;
            QVERIFY2(!controller->zvnDefaultTextForTag(QString::number(tag)).isEmpty(),
                     qPrintable(identifier));
        }
        OnePaymentList list(payment);
        TextView view(*form);
        form->setCurrentPaymentsDataSource(&list, &list);
        form->setDonePaymentsDataSource(&list, &list);
        form->setView(&view);
        form->awakeFromNib();
        payment->setValueForKey(QStringLiteral("benName"), QStringLiteral("Muster AG"));
        payment->setValueForKey(QStringLiteral("benCommunications"), QStringLiteral("Invoice 12"));
        form->updateFields();
        QCOMPARE(view.fieldText(SlipController::TagName), QStringLiteral("Muster AG"));
        QVERIFY(list.writes.isEmpty());
    }
};

ZV_TEST_CLASS(OrangeRedSlipsTest)
#include "tst_OrangeRedSlips.moc"
