// One payment of each bank-transfer form, entered through the form's rules, written by the credit-transfer
// file writer and checked against the official schema.
#include "../model/Pain001TestDocument.h"
#include "PaperSlipFakes.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentISO.h"
#include "model/kinds/PaymentVB.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/Decimal.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerVB.h"
#include "slips/ZVNClearingFieldLogic.h"
#include "tst_ClearingFixture.h"

#include <QTest>

using namespace slipfakes;

namespace {

// What the common form would have committed: debit account, name, amount, date.
void clearingExportCommon(Payment& p)
{
    // The bank part of this IBAN is 04835, so the clearing number set next has to be 4835: both
    // describe the same debit account.
    p.setMyIBAN(QStringLiteral("CH5604835012345678009"));
    p.setMyClearing(QStringLiteral("4835"));
    p.setMyName(QStringLiteral("Debtor Ltd"));
    p.setBenName(QStringLiteral("Muster AG"));
    p.setBeneficiary(QStringLiteral("Muster"));
    p.setBenZip(QStringLiteral("8001"));
    p.setBenCity(QStringLiteral("Zürich"));
    p.setAmount(Decimal::fromString(QStringLiteral("12.50")));
    // Counted from today, so the payment date lies in the future whenever the test runs.
    p.setDate(QDateTime(QDate::currentDate().addDays(3), QTime(10, 0)));
}

// Types each "tag=text" step (a pop-up's title, a box's "1") into the form; false when one was refused.
template <class Slip> bool clearingExportEnter(Slip& s, const QList<std::pair<int, QString>>& steps)
{
    // Steps run in list order and stop at the first refusal, so a check box meant to govern a
    // later field has to be listed before it.
    for (const auto& [tag, text] : steps)
        if (!s.view.type(tag, text))
            return false;
    // A step can be accepted and still bring up a sheet; any recorded sheet makes the entry fail
    // too.
    return s.sheets.kinds.isEmpty();
}

} // namespace

// The directory is lent to the CH and VB forms as a raw pointer; as a member it outlives them.
class TestClearingExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNClearingsManager> m_directory = clearingfixture::directory();

    // Writes the single payment as file text. Null means that the writer refused it; the reason is
    // logged under the form's name and the caller decides between failure and skip.
    static QString exported(const std::shared_ptr<Payment>& payment, const QString& kind)
    {
        payment->updateStatus();
        ZVNPain001 writer({payment}, false);
        writer.setSchema(&pain001test::schema());
        QString rejected, error;
        const QString text = writer.xmlStringNamed(QStringLiteral("test.xml"), &rejected, &error);
        if (text.isNull())
            qWarning().noquote() << kind << error << rejected;
        return text;
    }

private slots:
    void exportedFilesValidate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("CH") << "CH";
        QTest::newRow("IPI") << "IPI";
        QTest::newRow("ISO") << "ISO";
        QTest::newRow("VB") << "VB";
    }
    void exportedFilesValidate()
    {
        ZV_REQUIRE_PAIN001_SCHEMA();
        QFETCH(QString, kind);
        // Declared outside the branches because the slip in each of them is destroyed at the
        // closing brace; the shared pointer keeps the payment alive for the export.
        std::shared_ptr<Payment> payment;
        if (kind == "CH") {
            PaperSlip<SlipControllerCH, PaymentCH> s;
            s.form.setClearingsDirectory(m_directory.get());
            clearingExportCommon(s.payment());
            s.show();
            QVERIFY(clearingExportEnter(s, {{SlipControllerCH::TagBenAccount, clearingfixture::iban("700")},
                                            {SlipControllerCH::TagBenCommunications, "Invoice 42"},
                                            {SlipControllerCH::TagCurrency, "CHF"}}));
            // No step typed a bank: ZKB is the directory's short name for clearing 700, found
            // through the IBAN.
            QCOMPARE(s.value("bankName"), QString("ZKB"));
            payment = s.list.payment;
        } else if (kind == "IPI") {
            using IPI = SlipControllerIPI;
            PaperSlip<SlipControllerIPI, PaymentIPI> s;
            clearingExportCommon(s.payment());
            s.show();
            // The SWIFT box is ticked before the bank is entered as a BIC. The charges pop-up is
            // chosen by its title, so that text comes from the localization, not from a fixed
            // string.
            QVERIFY(clearingExportEnter(s, {{IPI::TagIsSwift, "1"},
                                            {IPI::TagBenAccount, "GB29NWBK60161331926819"},
                                            {IPI::TagBankName, "NWBKGB2L"},
                                            {IPI::TagCurrency, "GBP"},
                                            {IPI::TagReference, "Order 5"},
                                            {IPI::TagBankInstructions, localizedMiscString("ourCost")}}));
            payment = s.list.payment;
        } else if (kind == "ISO") {
            using ISO = SlipControllerISO;
            PaperSlip<SlipControllerISO, PaymentISO> s;
            clearingExportCommon(s.payment());
            s.show();
            // Both switches come first, then an IBAN and a BIC of the same bank, NWBK. The form
            // itself supplies the pop-up title for the charges code DEBT.
            QVERIFY(clearingExportEnter(s, {{ISO::TagIsIban, "1"},
                                            {ISO::TagIsBic, "1"},
                                            {ISO::TagBenAccount, "GB29NWBK60161331926819"},
                                            {ISO::TagBankName, "NWBKGB2L"},
                                            {ISO::TagCurrency, "GBP"},
                                            {ISO::TagBankInstructions, s.form.chargesTitleForCode("DEBT")},
                                            {ISO::TagBenCommunications, "Order 6"}}));
            payment = s.list.payment;
        } else {
            PaperSlip<SlipControllerVB, PaymentVB> s;
            s.form.setClearingsDirectory(m_directory.get());
            clearingExportCommon(s.payment());
            s.show();
            // The form listens for announcements sent under its own address. The field below is
            // built with that same address as its sender, and this registration has to come before
            // the announcement or the form would miss the bank.
            s.form.observeClearingField(&s.form);
            QVERIFY(
                clearingExportEnter(s, {{SlipControllerVB::TagBenAccount, clearingfixture::iban("700")}}));
            s.sheets.searchEnded(false);
            ZVNClearingFieldLogic field(&s.form, m_directory.get());
            field.letUpdateClearingRelatedFields(m_directory->foundForClearing("700"));
            payment = s.list.payment;
        }
        const QString text = exported(payment, kind);
        // Only the VB row may end without a text; for the other kinds null goes on to fail the
        // check below.
        if (text.isNull() && kind == "VB")
            QSKIP("red bank slips are kept readable but are no longer exported");
        QVERIFY(!text.isNull());
        const XmlValidation validation = pain001test::schema().validate(text.toUtf8());
        QVERIFY2(validation.isValid(), qPrintable(validation.errorText() + "\n" + text));
    }
};

ZV_TEST_CLASS(TestClearingExport)
#include "tst_ClearingExport.moc"
