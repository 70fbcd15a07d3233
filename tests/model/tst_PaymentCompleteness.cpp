// Why a payment cannot be exported: one answer per cause, from the kind's completeness test, and the
// status the export follows agrees with it row by row; every field a kind requests has a readable title.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/PaymentCompleteness.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentCH.h"

#include <QTest>

namespace {

using Cause = PaymentCompleteness::Cause;

// A domestic transfer that is complete: the bank as the directory names clearing 230.
std::shared_ptr<PaymentCH> completenessDomesticPayment()
{
    auto p = std::static_pointer_cast<PaymentCH>(AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH")));
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setBenAccount(QStringLiteral("CH4700230000123456789"));
    p->setBenClearing(QStringLiteral("230"));
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setAmount(Decimal::fromString(QStringLiteral("120.50")));
    p->setMyAccountName(QStringLiteral("Household"));
    p->setBankName(QStringLiteral("UBS Switzerland AG"));
    p->setBankZip(QStringLiteral("8098"));
    p->setBankCity(QStringLiteral("Zürich"));
    return p;
}

} // namespace

class TestPaymentCompleteness : public QObject
{
    Q_OBJECT

private slots:
    void reasonPerCause_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("mentions");
        const auto title = [](const char* key) {
            return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"),
                                            QString::fromLatin1(key));
        };
        QTest::newRow("complete") << "PaymentCH"
                                  << "" << int(Cause::None) << ""
                                  << "";
        QTest::newRow("no beneficiary name")
            << "PaymentCH"
            << "benName=" << int(Cause::MissingField) << "benName" << title("benName");
        // The label follows the name as it is typed: with neither, the name is asked for; a name typed
        // and its label cleared asks for the label.
        QTest::newRow("no label, no name")
            << "PaymentCH"
            << "beneficiary=;benName=" << int(Cause::MissingField) << "benName" << title("benName");
        QTest::newRow("no label") << "PaymentCH"
                                  << "beneficiary=" << int(Cause::MissingField) << "beneficiary"
                                  << title("beneficiary");
        QTest::newRow("no amount") << "PaymentCH"
                                   << "amount=0" << int(Cause::MissingField) << "amount" << title("amount");
        QTest::newRow("no clearing") << "PaymentCH"
                                     << "benClearing=null" << int(Cause::MissingClearing) << "benClearing"
                                     << "IBAN";
        QTest::newRow("clearing 0") << "PaymentCH"
                                    << "benClearing=0" << int(Cause::MissingClearing) << "benClearing"
                                    << "IBAN";
        // What typing an IBAN of clearing 762 leaves: the clearing, and no bank from the directory.
        QTest::newRow("clearing unknown to the directory")
            << "PaymentCH"
            << "benClearing=762;bankName=;bankZip=;bankCity=" << int(Cause::UnknownClearing) << "bankName"
            << "762";
        QTest::newRow("bank town empty, clearing unknown")
            << "PaymentCH"
            << "benClearing=762;bankCity=" << int(Cause::UnknownClearing) << "bankCity"
            << "762";
        QTest::newRow("bank name empty, clearing known")
            << "PaymentCH"
            << "bankName=" << int(Cause::MissingField) << "bankName" << title("bankName");
        QTest::newRow("no debit account") << "PaymentCH"
                                          << "myAccountName=" << int(Cause::NoDebitAccount) << "myAccountName"
                                          << "";
        QTest::newRow("exported, incomplete") << "PaymentCH"
                                              << "benName=;orderNumber=5" << int(Cause::None) << ""
                                              << "";
        QTest::newRow("faulty QR code") << "PaymentCH"
                                        << "status=27" << int(Cause::FaultyQRCode) << ""
                                        << "";
        QTest::newRow("slip type no longer taken") << "PaymentBP"
                                                   << "" << int(Cause::DeprecatedKind) << ""
                                                   << "";
    }
    void reasonPerCause()
    {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(int, cause);
        QFETCH(QString, field);
        QFETCH(QString, mentions);
        std::shared_ptr<Payment> payment = completenessDomesticPayment();
        if (kind != QLatin1String("PaymentCH"))
            payment = Payment::paymentWithAllValuesOfPaymentMappedToPayment(
                *payment, AllPayments::newPaymentOfClass(kind));
        for (const QString& assignment : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString name = assignment.section(QLatin1Char('='), 0, 0);
            const QString value = assignment.section(QLatin1Char('='), 1);
            if (name == QLatin1String("amount"))
                payment->setAmount(Decimal::fromString(value));
            else if (name == QLatin1String("orderNumber"))
                payment->setOrderNumber(value.toLongLong());
            else if (name == QLatin1String("status"))
                payment->setStatus(value.toInt());
            else
                payment->setValueForKey(name, value == QLatin1String("null") ? QVariant() : QVariant(value));
        }

        const PaymentCompleteness::Answer answer = PaymentCompleteness::whyNotExportable(*payment);
        QCOMPARE(int(answer.cause), cause);
        QCOMPARE(answer.field, field);
        QCOMPARE(answer.reason.isNull(), cause == int(Cause::None));
        QVERIFY2(answer.reason.contains(mentions), qPrintable(answer.reason));
        QCOMPARE(PaymentCompleteness::incompleteReason(*payment), answer.reason);
        // The status the export goes by agrees: a current payment without reason is complete and becomes
        // exportable when marked; one with a reason never does, marked or not.
        if (payment->orderNumber().value_or(0) == 0) {
            if (cause == int(Cause::None))
                QVERIFY(payment->isCompletedWithoutChanges());
            else if (!answer.field.isEmpty())
                QVERIFY(!payment->isCompletedWithoutChanges());
            payment->setIsExportable(true);
            payment->updateStatus();
            QCOMPARE(payment->isStatusExportable(), cause == int(Cause::None));
        }
    }

    // A reason names the field the way the form does, never by its attribute name: each kind's requested
    // fields are filled one after the other, as the reasons ask for them.
    void everyRequestedFieldHasATitle()
    {
        for (const QString& kind : AllPayments::allPaymentsClasses()) {
            {
                const std::shared_ptr<Payment> payment = AllPayments::newPaymentOfClass(kind);
                if (!payment)
                    continue;
                for (int asked = 0; asked < 40; ++asked) {
                    const PaymentCompleteness::Answer answer =
                        PaymentCompleteness::whyNotExportable(*payment);
                    if (answer.field.isEmpty())
                        break;
                    QVERIFY2(!answer.reason.contains(answer.field),
                             qPrintable(kind + QStringLiteral(": ") + answer.reason));
                    if (answer.field == QLatin1String("amount"))
                        payment->setAmount(Decimal(1));
                    else
                        payment->setValueForKey(answer.field, answer.field == QLatin1String("benClearing")
                                                                  ? QStringLiteral("230")
                                                                  : QStringLiteral("1"));
                    QVERIFY2(PaymentCompleteness::whyNotExportable(*payment).field != answer.field,
                             qPrintable(kind + QStringLiteral(" keeps asking for ") + answer.field));
                }
            }
        }
    }
};

ZV_TEST_CLASS(TestPaymentCompleteness)
#include "tst_PaymentCompleteness.moc"
