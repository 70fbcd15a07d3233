// One payment of each bank-transfer form, entered through the form's rules, written by the credit-transfer
// file writer and checked against the official schema.
#include "../model/Pain001TestDocument.h"
#include "TestMain.h"
#include "foundation/StringExtensions.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/Decimal.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerVB.h"
#include "tst_ClearingFixture.h"

#include <QTest>

using namespace clearingfixture;

class TestClearingExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNClearingsManager> m_directory = directory();

    // What the common form would have committed: debit account, name, amount, date.
    static void clearingExportCommon(Payment& p)
    {
        p.setMyIBAN(QStringLiteral("CH5604835012345678009"));
        p.setMyClearing(QStringLiteral("4835"));
        p.setMyName(QStringLiteral("Debtor Ltd"));
        p.setBenName(QStringLiteral("Muster AG"));
        p.setBeneficiary(QStringLiteral("Muster"));
        p.setBenZip(QStringLiteral("8001"));
        p.setBenCity(QStringLiteral("Zürich"));
        p.setAmount(Decimal::fromString(QStringLiteral("12.50")));
        p.setDate(QDateTime(QDate::currentDate().addDays(3), QTime(10, 0)));
    }

    void enter(const QString& kind, ZVNClearingFormLogic& form, TableView& view,
               const QList<std::pair<QString, QString>>& typed)
    {
        form.setRow(0);
        form.updateFields();
        for (const auto& [identifier, text] : typed) {
            view.setFieldText(identifier, text);
            form.textShouldEndEditing(identifier);
        }
        QVERIFY2(view.corrections.isEmpty(), qPrintable(kind + ": a field was refused"));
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
        RecordingDataSource source;
        TableView view;
        auto payment = source.add("Payment" + kind);
        clearingExportCommon(*payment);
        if (kind == "CH") {
            SlipControllerCH form(view, &source, m_directory.get());
            enter(kind, form, view, {{"benAccount", iban("700")}, {"benCommunications", "Invoice 42"}});
            view.setFieldText("currency", "CHF");
            form.saveCurrency();
            QCOMPARE(payment->valueForKey("bankName").toString(), QString("ZKB"));
        } else if (kind == "IPI") {
            SlipControllerIPI form(view, &source);
            form.setRow(0);
            form.saveIsSwiftField(true);
            enter(kind, form, view,
                  {{"benAccount", "GB29NWBK60161331926819"},
                   {"bankName", "NWBKGB2L"},
                   {"currency", "GBP"},
                   {"reference", "Order 5"}});
            form.saveBankInstructionField("0");
        } else if (kind == "ISO") {
            SlipControllerISO form(view, &source);
            form.setRow(0);
            form.updateFields();
            form.dealIban(true);
            form.dealBic(true);
            enter(kind, form, view, {{"benAccount", "GB29NWBK60161331926819"}, {"bankName", "NWBKGB2L"}});
            view.setFieldText("currency", "GBP");
            form.validateField("currency");
            view.setFieldText("bankInstructions", "DEBT");
            form.validateField("bankInstructions");
            view.setFieldText("benCommunications", "Order 6");
            form.textShouldEndEditing("benCommunications");
        } else {
            SlipControllerVB form(view, &source, m_directory.get());
            form.observeClearingField(&form);
            enter(kind, form, view, {{"benAccount", iban("700")}});
            ZVNClearingFieldLogic field(&form, m_directory.get());
            field.letUpdateClearingRelatedFields(m_directory->foundForClearing("700"));
        }
        payment->updateStatus();

        ZVNPain001 writer({payment}, false);
        writer.setSchema(&pain001test::schema());
        QString rejected, error;
        const QString text = writer.xmlStringNamed(QStringLiteral("test.xml"), &rejected, &error);
        if (text.isNull() && kind == "VB")
            QSKIP("red bank slips are kept readable but are no longer exported");
        QVERIFY2(!text.isNull(), qPrintable(kind + ": " + error + " " + rejected));
        const XmlValidation validation = pain001test::schema().validate(text.toUtf8());
        QVERIFY2(validation.isValid(), qPrintable(validation.errorText() + "\n" + text));
    }
};

ZV_TEST_CLASS(TestClearingExport)
#include "tst_ClearingExport.moc"
