#include "TestMain.h"
#include "platform/XmlElement.h"
#include "platform/XmlSchema.h"

#include <QFile>
#include <QTest>
#include <QtConcurrent>

namespace {

const QString kPain001Namespace =
    QStringLiteral("http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd");

QByteArray schemaFixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/xml/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<int> linesOf(const XmlValidation& validation)
{
    QList<int> lines;
    for (const XmlIssue& issue : validation.issues)
        lines << issue.line;
    return lines;
}

// The smallest credit transfer the Swiss schema accepts, built as the file writer builds its documents.
XmlElement minimalCreditTransfer(const QString& currency)
{
    XmlElement document(QStringLiteral("Document"));
    document.declareNamespace(QString(), kPain001Namespace);
    XmlElement& initiation = document.addElement(QStringLiteral("CstmrCdtTrfInitn"));
    initiation.append(XmlElement(QStringLiteral("GrpHdr"))
                          .add(QStringLiteral("MsgId"), QStringLiteral("MsgID20240307090503042"))
                          .add(QStringLiteral("CreDtTm"), QStringLiteral("2024-03-07T09:05:03"))
                          .add(QStringLiteral("NbOfTxs"), QStringLiteral("1"))
                          .add(QStringLiteral("InitgPty/Nm"), QStringLiteral("Muster & Söhne AG")));
    XmlElement& payment = initiation.addElement(QStringLiteral("PmtInf"));
    payment.add(QStringLiteral("PmtInfId"), QStringLiteral("PmtInfID1"))
        .add(QStringLiteral("PmtMtd"), QStringLiteral("TRF"))
        .add(QStringLiteral("ReqdExctnDt"), QStringLiteral("2024-03-08"))
        .add(QStringLiteral("Dbtr/Nm"), QStringLiteral("Muster AG"))
        .add(QStringLiteral("DbtrAcct/Id/IBAN"), QStringLiteral("CH9300762011623852957"))
        .add(QStringLiteral("DbtrAgt/FinInstnId/BIC"), QStringLiteral("POFICHBEXXX"));
    XmlElement& transaction = payment.addElement(QStringLiteral("CdtTrfTxInf"));
    transaction.add(QStringLiteral("PmtId/EndToEndId"), QStringLiteral("EndToEndID20240307090503045"));
    transaction.addElement(QStringLiteral("Amt/InstdAmt"))
        .setText(QStringLiteral("10.00"))
        .setAttribute(QStringLiteral("Ccy"), currency);
    transaction.add(QStringLiteral("Cdtr/Nm"), QStringLiteral("Beispiel <GmbH>"))
        .add(QStringLiteral("CdtrAcct/Id/IBAN"), QStringLiteral("CH5604835012345678009"));
    return document;
}

} // namespace

class TestXmlSchema : public QObject
{
    Q_OBJECT
private slots:
    void acceptsAValidCreditTransfer()
    {
        const QString path = zvtest::pain001SchemaFile();
        QString error;
        const XmlSchema schema = XmlSchema::fromFile(path, &error);
        QVERIFY2(schema.isAvailable(), qPrintable(error));
        QCOMPARE(schema.targetNamespace(),
                 QStringLiteral("http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd"));
        const XmlValidation result = schema.validate(schemaFixture(QStringLiteral("pain001-valid.xml")));
        QVERIFY2(result.isValid(), qPrintable(result.errorText()));
        QCOMPARE(result.errorText(), QStringLiteral(""));
        const XmlValidation built = schema.validate(minimalCreditTransfer(QStringLiteral("CHF")));
        QVERIFY2(built.isValid(), qPrintable(built.errorText()));
    }

    void reportsViolationsWithLines()
    {
        const QString path = zvtest::pain001SchemaFile();
        const XmlSchema schema = XmlSchema::fromFile(path);
        const XmlValidation result = schema.validate(schemaFixture(QStringLiteral("pain001-invalid.xml")));
        QCOMPARE(result.status, XmlValidation::Status::Invalid);
        QCOMPARE(linesOf(result), (QList<int>{34, 43}));
        QVERIFY(result.errorText().startsWith(QStringLiteral("line 34: ")));
        QVERIFY(result.errorText().contains(QStringLiteral("POFI CH")));

        const XmlValidation built = schema.validate(minimalCreditTransfer(QStringLiteral("chf")));
        QCOMPARE(built.status, XmlValidation::Status::Invalid);
        QVERIFY(built.errorText().contains(QStringLiteral("chf")));

        // Text that is not well-formed is never mended before validation.
        QByteArray broken = schemaFixture(QStringLiteral("pain001-valid.xml"));
        broken.replace("</Dbtr>", "</Debtor>");
        const XmlValidation notWellFormed = schema.validate(broken);
        QCOMPARE(notWellFormed.status, XmlValidation::Status::Invalid);
        QVERIFY(!notWellFormed.issues.isEmpty());
        QCOMPARE(notWellFormed.issues.constFirst().line, 26);
    }

    // Documents are validated on the writers' threads at the same time against the one compiled schema.
    // Checking the tree as it is written agrees with checking the written text, and the text is the same.
    void validatedWritingAgreesWithTheText_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "CHF" << true;
        QTest::newRow("invalid") << "chf" << false;
    }

    void validatedWritingAgreesWithTheText()
    {
        const QString path = zvtest::pain001SchemaFile();
        QFETCH(QString, currency);
        QFETCH(bool, valid);
        const XmlSchema schema = XmlSchema::fromFile(path);
        const XmlElement document = minimalCreditTransfer(currency);
        XmlValidation validation;
        QString error;
        const QByteArray xml = document.toValidatedXml(schema, &validation, &error);
        QCOMPARE(validation.isValid(), valid);
        QCOMPARE(schema.validate(document).isValid(), valid);
        QVERIFY(error.isEmpty());
        if (valid) {
            QCOMPARE(xml, document.toXml());
        } else {
            QVERIFY(xml.isEmpty());
            QVERIFY(validation.errorText().contains(QStringLiteral("chf")));
        }
        XmlValidation none;
        QVERIFY(document.toValidatedXml(XmlSchema(), &none).isEmpty());
        QCOMPARE(none.status, XmlValidation::Status::SchemaUnavailable);
    }

    void validatesOnManyThreads()
    {
        const QString path = zvtest::pain001SchemaFile();
        const XmlSchema schema = XmlSchema::fromFile(path);
        const QByteArray valid = schemaFixture(QStringLiteral("pain001-valid.xml"));
        const QByteArray invalid = schemaFixture(QStringLiteral("pain001-invalid.xml"));
        QList<int> rounds;
        for (int k = 0; k < 32; ++k)
            rounds << k;
        const QList<bool> outcomes = QtConcurrent::blockingMapped(rounds, [&](int k) {
            const XmlValidation result = schema.validate(k % 2 ? invalid : valid);
            return result.isValid() == (k % 2 == 0) && (k % 2 == 0 || result.issues.size() == 2);
        });
        QVERIFY(!outcomes.contains(false));
    }

    // The application's own copy, compiled in from the repository by every build.
    void buildsInTheOfficialSchema()
    {
        QVERIFY(XmlSchema::pain001().isAvailable());
        QCOMPARE(&XmlSchema::pain001(), &XmlSchema::pain001());
        QCOMPARE(XmlSchema::pain001().targetNamespace(), kPain001Namespace);
        QVERIFY(XmlSchema::pain001().validate(schemaFixture(QStringLiteral("pain001-valid.xml"))).isValid());
    }

    void neverReportsSuccessWithoutSchema()
    {
        const XmlSchema none;
        QVERIFY(!none.isAvailable());
        const XmlValidation result = none.validate(schemaFixture(QStringLiteral("pain001-valid.xml")));
        QCOMPARE(result.status, XmlValidation::Status::SchemaUnavailable);
        QVERIFY(!result.isValid());
        QCOMPARE(result.errorText(), QStringLiteral("schema not available"));
        QCOMPARE(none.validate(minimalCreditTransfer(QStringLiteral("CHF"))).errorText(),
                 QStringLiteral("schema not available"));
    }

    void refusesSchemasItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("xsd");
        QTest::newRow("not XML") << QByteArray("no schema");
        QTest::newRow("not a schema") << QByteArray("<Document/>");
        QTest::newRow("faulty schema")
            << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                          "<xs:element name=\"a\" type=\"nothing\"/>\n</xs:schema>");
        QTest::newRow("imports from the network")
            << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                          "<xs:import namespace=\"urn:x\" schemaLocation=\"http://127.0.0.1:9/x.xsd\"/>\n"
                          "<xs:element name=\"a\" type=\"xs:string\"/>\n</xs:schema>");
        QTest::newRow("includes a file")
            << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                          "<xs:include schemaLocation=\"/etc/passwd\"/>\n</xs:schema>");
    }
    void refusesSchemasItCannotUse()
    {
        QFETCH(QByteArray, xsd);
        QString error;
        const XmlSchema schema = XmlSchema::fromData(xsd, &error);
        QVERIFY(!schema.isAvailable());
        QVERIFY(!error.isEmpty());
        QCOMPARE(schema.validate(QByteArray("<a/>")).status, XmlValidation::Status::SchemaUnavailable);
        QString missing;
        QVERIFY(!XmlSchema::fromFile(QStringLiteral("/nonexistent/schema.xsd"), &missing).isAvailable());
        QVERIFY(!missing.isEmpty());
    }
};

ZV_TEST_CLASS(TestXmlSchema)
#include "tst_XmlSchema.moc"
