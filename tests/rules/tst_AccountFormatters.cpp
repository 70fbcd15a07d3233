#include "FormatterCases.h"
#include "TestMain.h"
#include "rules/PaWithEuroRefFormatter.h"
#include "rules/PaWithRefFormatter.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/RefFormatter.h"

#include <QTest>

using namespace formattercases;

namespace {
const QString kChecksumFailed = QStringLiteral("Checksum modulo 10 failed");

template <typename F> F withDefaultTitle()
{
    F formatter;
    formatter.setDefaultTitle(kDefaultTitle);
    return formatter;
}
} // namespace

// The postal-account and reference fields of the orange and red slips.
class TestAccountFormatters : public QObject
{
    Q_OBJECT
private slots:
    void postAccountWithReference_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("nine digits", "010001628", "01-000162-8");
        accepts("dashed", "01-162-8", "01-162-8");
        accepts("with spaces", " 01 162 8 ", "01-162-8");
        refuses("wrong check digit", "01-162-9", kChecksumFailed);
        refuses("three digits", "01-1", kChecksumFailed);
        refuses("ten digits", "0100001628", kChecksumFailed);
        refuses("account without reference", "25-9876-7", kChecksumFailed);
        refuses("euro account", "03-123-9", kChecksumFailed);
        refuses("letters only", "abc", kChecksumFailed);
    }
    void postAccountWithReference() { verify(withDefaultTitle<PaWithRefFormatter>()); }

    void postAccountWithEuroReference_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("nine digits", "030001239", "03-000123-9");
        accepts("dashed", "03-123-9", "03-123-9");
        refuses("wrong check digit", "03-123-8");
        refuses("franc account", "01-162-8");
    }
    void postAccountWithEuroReference() { verify(withDefaultTitle<PaWithEuroRefFormatter>()); }

    void postAccountWithoutReference_data()
    {
        addColumns();
        acceptsNoInput();
        accepts("dashed", "25-9876-7", "25-9876-7");
        accepts("nine digits", "250098767", "25-009876-7");
        accepts("PostFinance IBAN", "CH9009000000250098767", "25-9876-7");
        accepts("PostFinance IBAN in groups, lower case", "ch90 0900 0000 2500 9876 7", "25-9876-7");
        accepts("PostFinance IBAN pasted with its label", "IBAN CH90 0900 0000 2500 9876 7", "25-9876-7");
        refuses("wrong check digit", "25-9876-8", kChecksumFailed);
        refuses("account with reference", "01-162-8", kChecksumFailed);
        refuses("spaces instead of dashes", "25 9876 7", kChecksumFailed);
        // A valid IBAN that holds no account without reference: refused without description.
        refuses("PostFinance IBAN of an account with reference", "CH3209000000010001628");
        // The account part of a bank's IBAN can look like a postal account; it is not one.
        refuses("bank IBAN whose account part looks postal", "CH4900762000250098767");
        refuses("bank IBAN", "CH9300762011623852957");
        refuses("foreign IBAN", "DE89370400440532013000");
        refuses("IBAN with a wrong check digit", "CH9009000000250098768", kChecksumFailed);
    }
    void postAccountWithoutReference() { verify(withDefaultTitle<PaWithoutRefFormatter>()); }

    void reference_data()
    {
        addColumns();
        QTest::addColumn<QString>("postAccount");
        const QString pa = QStringLiteral("01-162-8");
        auto row = [&](const char* name, const QString& text, bool accepted, const QVariant& object,
                       const QString& description, const QString& postAccount) {
            QTest::newRow(name) << text << accepted << object << description << postAccount;
        };
        row("empty", "", true, QString(""), kNil, QString());
        row("only spaces", "   ", true, QString("   "), kNil, QString());
        row("default title", kDefaultTitle, true, kDefaultTitle, kNil, QString());
        row("nil", kNil, true, kNoObject, kNil, QString());
        row("20 digits", "12345678901234567892", true, QString("12345678901234567892"), kNil, pa);
        row("kept with its spaces", "1234 56789 01234 567892", true, QString("1234 56789 01234 567892"), kNil,
            pa);
        row("QR reference on a euro account", "210000000003139471430009017", true,
            QString("210000000003139471430009017"), kNil, QString("03-123-9"));
        row("wrong check digit", "12345678901234567893", false, kUntouched, kChecksumFailed, pa);
        row("postal-account field empty", "12345678901234567892", false, kUntouched, kChecksumFailed,
            QString(""));
        row("no postal-account field", "12345678901234567892", false, kUntouched, kChecksumFailed, kNil);
        row("account without reference", "12345678901234567892", false, kUntouched, kChecksumFailed,
            QString("25-9876-7"));
        // The digits alone pass; the letter would be stored with them.
        row("letter among the digits", "1234567890123456789a2", false, kUntouched, kChecksumFailed, pa);
        row("dashes", "12345-67890-12345-67892", false, kUntouched, kChecksumFailed, pa);
        row("all zeros", "00000", false, kUntouched, kChecksumFailed, pa);
    }
    void reference()
    {
        QFETCH(QString, postAccount);
        RefFormatter formatter = withDefaultTitle<RefFormatter>();
        if (!postAccount.isNull())
            formatter.setPaTextField([postAccount] { return postAccount; });
        verify(formatter);
    }

    // The field's text is read at each check, so the reference becomes valid as soon as the account does.
    void referenceFollowsThePostalAccountField()
    {
        QString postAccountField;
        RefFormatter formatter;
        formatter.setPaTextField([&postAccountField] { return postAccountField; });
        QVariant object;
        QString description;
        const QString reference = QStringLiteral("12345 67890 12345 67892");
        QVERIFY(!formatter.getObjectValueForStringErrorDescription(&object, reference, &description));
        QCOMPARE(description, kChecksumFailed);
        postAccountField = QStringLiteral("01-162-8");
        QVERIFY(formatter.getObjectValueForStringErrorDescription(&object, reference, &description));
        QCOMPARE(object, QVariant(reference));
    }

    void referenceDisplay_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 digits") << QVariant("12345678901234567892") << "12345 67890 12345 67892";
        QTest::newRow("typed in other groups")
            << QVariant("1234 56789 01234 567892") << "12345 67890 12345 67892";
        QTest::newRow("27 digits") << QVariant("210000000003139471430009017")
                                   << "21 00000 00003 13947 14300 09017";
        QTest::newRow("five digits") << QVariant("12345") << "12345";
        QTest::newRow("empty") << QVariant("") << "";
        QTest::newRow("default title") << QVariant(kDefaultTitle) << kDefaultTitle;
        QTest::newRow("a number") << QVariant(12345678) << kNil;
        QTest::newRow("no object") << QVariant() << kNil;
    }
    void referenceDisplay()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, shown);
        const RefFormatter formatter = withDefaultTitle<RefFormatter>();
        QCOMPARE(formatter.stringForObjectValue(object), shown);
        QCOMPARE(formatter.stringForObjectValue(object).isNull(), shown.isNull());
    }
};

ZV_TEST_CLASS(TestAccountFormatters)
#include "tst_AccountFormatters.moc"
