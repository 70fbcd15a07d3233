// The QR-bill forms on their logic: the account and reference rules of the hand-typed bill with the sheets
// they raise, the reference check digits, the QR-bill's amount limit, emptied fields clearing the payment,
// and the bill read from a code shown read-only without a write.
#include "QRBillSample.h"
#include "SlipControllerFakes.h"
#include "TestMain.h"

#include "foundation/StringExtensions.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Decimal.h"
#include "slips/SlipControllerQR.h"
#include "slips/SlipControllerQRMANUAL.h"

#include <QtTest>

using namespace slipfakes;

namespace {

const QString kQrIban = QStringLiteral("CH4431999123000889012");
const QString kIban = QStringLiteral("CH3709000000304442225");
const QString kQrReference = QStringLiteral("210000000003139471430009017");
const QString kCreditorReference = QStringLiteral("RF18539007547034");

std::shared_ptr<PaymentQRMANUAL> manualPayment()
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBenName(QStringLiteral("Robert Schneider AG"));
    payment->setBenAccount(kQrIban);
    payment->setBenReference(kQrReference);
    payment->setAmount(*Decimal::fromString(QStringLiteral("1949.75")));
    payment->setCurrency(QStringLiteral("CHF"));
    return payment;
}

std::shared_ptr<PaymentQR> scannedPayment()
{
    auto payment = PaymentQR::initWithQrImage(QImage(), qrbilltest::qrrLines().join(u'\n'));
    payment->parse();
    return payment;
}

// Types both fields and leaves each; answers the sheets raised.
QStringList typeAccountAndReference(FormFixture<SlipControllerQRMANUAL>& f, AnsweringCorrections& sheets,
                                    const QString& account, const QString& reference)
{
    f.view.texts.insert(SlipControllerQRMANUAL::TagBenReference, reference);
    f.view.type(SlipControllerQRMANUAL::TagBenAccount, account);
    f.view.type(SlipControllerQRMANUAL::TagBenReference, reference);
    return sheets.sheets;
}

} // namespace

class SlipControllerQRTest : public QObject
{
    Q_OBJECT
private slots:
    void accountAndReferenceBelongTogether_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("accountAccepted");
        QTest::addColumn<bool>("referenceAccepted");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("QR-IBAN with QR reference")
            << kQrIban << kQrReference << true << true << QStringList();
        QTest::newRow("IBAN with creditor reference")
            << kIban << kCreditorReference << true << true << QStringList();
        QTest::newRow("IBAN without reference") << kIban << QString() << true << true << QStringList();
        QTest::newRow("grouped lower-case IBAN")
            << "ch37 0900 0000 3044 4222 5" << kCreditorReference << true << true << QStringList();
        QTest::newRow("QR-IBAN with creditor reference")
            << kQrIban << kCreditorReference << false << false << QStringList{"reference2", "reference2"};
        QTest::newRow("IBAN with QR reference")
            << kIban << kQrReference << false << false << QStringList{"reference1", "reference1"};
        QTest::newRow("foreign IBAN") << "DE89370400440532013000" << kQrReference << false << true
                                      << QStringList{"iban", "ibanAndReference"};
        QTest::newRow("reference with a wrong check digit")
            << kQrIban << "210000000003139471430009018" << false << false
            << QStringList{"reference2", "reference0"};
    }
    // checkField (the selection about to move) refuses a pair that does not belong together; leaving a field
    // keeps the text and raises the sheet of the Part's type.
    void accountAndReferenceBelongTogether()
    {
        QFETCH(QString, account);
        QFETCH(QString, reference);
        QFETCH(bool, accountAccepted);
        QFETCH(bool, referenceAccepted);
        QFETCH(QStringList, sheets);
        FormFixture<SlipControllerQRMANUAL> f(manualPayment());
        AnsweringCorrections corrections;
        f.form.setCorrections(&corrections);
        f.form.updateFields();
        f.view.texts.insert(SlipControllerQRMANUAL::TagBenAccount, account);
        f.view.texts.insert(SlipControllerQRMANUAL::TagBenReference, reference);
        QCOMPARE(f.form.checkField(SlipControllerQRMANUAL::TagBenReference), referenceAccepted);
        QCOMPARE(f.form.checkField(SlipControllerQRMANUAL::TagBenAccount), accountAccepted);
        if (!accountAccepted || !referenceAccepted)
            QVERIFY(!f.view.refusals.isEmpty());

        QCOMPARE(typeAccountAndReference(f, corrections, account, reference), sheets);
        if (sheets.isEmpty()) {
            // Committed in display groups; the account is a QR-IBAN exactly when the payment says so.
            QCOMPARE(QString(f.list.payment->benAccount()).remove(u' ').toUpper(),
                     QString(account).remove(u' ').toUpper());
            QCOMPARE(f.view.fieldText(SlipControllerQRMANUAL::TagBenAccount),
                     ibanFormattedString(account.toUpper()));
            QCOMPARE(f.list.payment->valueForKey(QStringLiteral("benReference")).toString(), reference);
            QVERIFY(f.host.mainWindowEnabled);
        } else {
            QVERIFY(!f.host.mainWindowEnabled); // until the sheet ends
        }
    }

    void referenceCheckDigits_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("QR reference") << kQrReference << true;
        QTest::newRow("QR reference, grouped") << "21 00000 00003 13947 14300 09017" << true;
        QTest::newRow("QR reference, last digit changed") << "210000000003139471430009016" << false;
        QTest::newRow("QR reference, two digits swapped") << "210000000003139471430000917" << false;
        QTest::newRow("creditor reference") << kCreditorReference << true;
        QTest::newRow("creditor reference, check digits changed") << "RF19539007547034" << false;
        QTest::newRow("creditor reference, lower case") << "rf18539007547034" << false;
        QTest::newRow("letters") << "INVOICE 4711" << false;
    }
    // Without an account any reference passing either test is accepted.
    void referenceCheckDigits()
    {
        QFETCH(QString, reference);
        QFETCH(bool, accepted);
        auto payment = manualPayment();
        payment->setBenAccount(QString());
        FormFixture<SlipControllerQRMANUAL> f(payment);
        f.form.updateFields();
        f.view.texts.insert(SlipControllerQRMANUAL::TagBenReference, reference);
        QCOMPARE(f.form.checkField(SlipControllerQRMANUAL::TagBenReference), accepted);
        QCOMPARE(f.view.beeps > 0, !accepted);
    }

    void amountLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("smallest") << "0.01" << true;
        QTest::newRow("largest") << "999'999'999.99" << true;
        QTest::newRow("one cent more") << "1'000'000'000.00" << false;
        QTest::newRow("too many decimals") << "0.001" << false;
        QTest::newRow("decimal comma") << "1,50" << true;
        QTest::newRow("zero") << "0" << false;
    }
    void amountLimits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        FormFixture<SlipControllerQRMANUAL> f(manualPayment());
        f.form.updateFields();
        f.view.texts.insert(SlipController::TagAmount, typed);
        QCOMPARE(f.form.checkField(SlipController::TagAmount), accepted);
        // A text the formatter refuses never ends the editing (the field keeps it and says why).
        QCOMPARE(f.view.fieldValue(SlipController::TagAmount).isValid(), accepted);
        if (accepted) {
            f.view.type(SlipController::TagAmount, typed);
            QVERIFY(f.list.writtenIdentifiers().contains(QStringLiteral("amount")));
        } else {
            QVERIFY(!f.view.refusals.value(SlipController::TagAmount).isEmpty());
        }
    }

    void emptiedFieldClearsPayment_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("account") << int(SlipControllerQRMANUAL::TagBenAccount) << "benAccount";
        QTest::newRow("reference") << int(SlipControllerQRMANUAL::TagBenReference) << "benReference";
        QTest::newRow("amount") << int(SlipController::TagAmount) << "amount";
        QTest::newRow("name") << int(SlipController::TagName) << "benName";
    }
    // The old account, reference or amount must not stay in the payment (and be exported) once the user
    // emptied its field; no sheet is raised for an empty field.
    void emptiedFieldClearsPayment()
    {
        QFETCH(int, tag);
        QFETCH(QString, identifier);
        FormFixture<SlipControllerQRMANUAL> f(manualPayment());
        AnsweringCorrections corrections;
        f.form.setCorrections(&corrections);
        f.form.updateFields();
        QVERIFY(f.list.payment->valueForKey(identifier).isValid());
        QVERIFY(f.view.type(tag, QString()));
        QVERIFY2(!f.list.payment->valueForKey(identifier).isValid() ||
                     f.list.payment->valueForKey(identifier).toString().isEmpty(),
                 qPrintable(f.list.payment->valueForKey(identifier).toString()));
        QVERIFY(corrections.sheets.isEmpty());
    }

    void sheetsCommitTheirAnswer()
    {
        FormFixture<SlipControllerQRMANUAL> f(manualPayment());
        AnsweringCorrections corrections;
        f.form.setCorrections(&corrections);
        f.form.updateFields();

        // A wrong account: the corrected IBAN is committed; a cancelled sheet leaves no account.
        f.view.type(SlipControllerQRMANUAL::TagBenAccount, QStringLiteral("CH4431999123000889013"));
        QCOMPARE(corrections.sheets, QStringList{QStringLiteral("iban")});
        corrections.pendingText(1, kQrIban);
        QVERIFY(f.host.mainWindowEnabled);
        QCOMPARE(f.list.payment->benAccount(), kQrIban);
        QCOMPARE(f.view.focused, int(SlipControllerQRMANUAL::TagBenAccount));
        f.view.type(SlipControllerQRMANUAL::TagBenAccount, QStringLiteral("CH00"));
        corrections.pendingText(0, QString());
        QVERIFY(f.list.payment->benAccount().isEmpty());

        // A creditor reference beside a QR-IBAN: the reference sheet's answer replaces it.
        corrections.sheets.clear();
        typeAccountAndReference(f, corrections, kQrIban, kCreditorReference);
        QCOMPARE(corrections.sheets.last(), QStringLiteral("reference2"));
        QCOMPARE(corrections.shownText, kCreditorReference);
        corrections.pendingText(1, kQrReference);
        QCOMPARE(f.list.payment->valueForKey(QStringLiteral("benReference")).toString(), kQrReference);
        QCOMPARE(f.list.payment->valueForKey(QStringLiteral("benReferenceQr")).toString(), kQrReference);

        // A reference beside a foreign account: the sheet asks for the Swiss IBAN as well.
        corrections.sheets.clear();
        typeAccountAndReference(f, corrections, QStringLiteral("DE89370400440532013000"), kCreditorReference);
        QCOMPARE(corrections.sheets.last(), QStringLiteral("ibanAndReference"));
        corrections.pendingBoth(1, kIban, kCreditorReference);
        QCOMPARE(f.list.payment->benAccount(), kIban);
        QCOMPARE(f.list.payment->valueForKey(QStringLiteral("benReference")).toString(), kCreditorReference);
        QVERIFY(f.host.mainWindowEnabled);
    }

    // A refused account is written only by its sheet's answer, and only into the payment the sheet was
    // raised for: when the list shows another one by then, the answer is dropped and the window takes
    // commands again.
    void sheetAnswerStaysWithItsPayment()
    {
        const auto raisedFor = manualPayment();
        FormFixture<SlipControllerQRMANUAL> f(raisedFor);
        AnsweringCorrections corrections;
        f.form.setCorrections(&corrections);
        f.form.updateFields();
        f.view.type(SlipControllerQRMANUAL::TagBenAccount, QStringLiteral("DE89370400440532013000"));
        QCOMPARE(corrections.sheets, QStringList{QStringLiteral("iban")});
        QVERIFY2(f.list.writes.isEmpty(), qPrintable(f.list.writtenIdentifiers().join(u',')));
        QVERIFY(!f.host.mainWindowEnabled);

        const auto shown = manualPayment();
        shown->setBenAccount(kIban);
        f.list.payment = shown;
        corrections.pendingText(1, QStringLiteral("CH5800791123000889012"));
        QVERIFY2(f.list.writes.isEmpty(), qPrintable(f.list.writtenIdentifiers().join(u',')));
        QCOMPARE(shown->benAccount(), kIban);
        QCOMPARE(raisedFor->benAccount(), kQrIban);
        QVERIFY(f.host.mainWindowEnabled);
    }

    // The read bill is shown as its texts say, from a copy: nothing is written into the payment, its display
    // caches stay empty, and the composed displays commit nothing.
    void scannedBillShownReadOnly()
    {
        auto payment = scannedPayment();
        FormFixture<SlipControllerQR> f(payment);
        f.form.updateFields();
        QVERIFY2(f.list.writes.isEmpty(), qPrintable(f.list.writtenIdentifiers().join(u',')));
        QVERIFY(!payment->attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened());
        QVERIFY(!payment->attributedDebtorAndInfosFlattened());
        const QString creditor = f.view.beneficiaryText.string();
        QVERIFY2(creditor.contains(QStringLiteral("Robert Schneider AG")), qPrintable(creditor));
        QVERIFY2(creditor.contains(QStringLiteral("CH44 3199 9123 0008 8901 2")), qPrintable(creditor));
        QVERIFY2(creditor.contains(QStringLiteral("21 00000 00003 13947 14300 09017")), qPrintable(creditor));
        QCOMPARE(f.view.beneficiaryText, payment->attributedBeneficiaryIbanRefAndFinalBeneficiary());
        QVERIFY(f.view.debtorText.string().contains(QStringLiteral("Pia-Maria Rutschmann-Schnyder")));
        QCOMPARE(f.view.fieldText(SlipController::TagAmount), QStringLiteral("1'949.75"));
        QCOMPARE(f.view.fieldText(SlipControllerQR::TagCurrency), QStringLiteral("CHF"));
        QCOMPARE(f.view.qrImage, PaymentQR::placeHolderQR()); // no stored image

        for (int tag = SlipControllerQR::TagBenNameAccRef; tag <= SlipControllerQR::TagQrCode; ++tag) {
            QVERIFY(f.form.isTagReadOnly(tag));
            f.form.validateField(tag);
        }
        QVERIFY(f.list.writes.isEmpty());

        // What the user may edit is committed.
        f.view.type(SlipControllerQR::TagBenCommunications, QStringLiteral("Thanks"));
        QCOMPARE(payment->benCommunications(), QStringLiteral("Thanks"));
        QVERIFY(!SlipControllerQRMANUAL().isTagReadOnly(SlipControllerQR::TagBenNameAccRef));
    }
};

ZV_TEST_CLASS(SlipControllerQRTest)
#include "tst_SlipControllerQR.moc"
