// A minimal pain.001.001.03.ch.02 document around one transaction element, for validating elements against
// the official schema (the file writer with its grouping comes later), and the golden-file comparison of
// elements with their time-dependent identifiers normalised.
#pragma once

#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "platform/XmlElement.h"
#include "platform/XmlSchema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace pain001test {

struct Options
{
    QString pmtMtd = QStringLiteral("TRF");
    QString serviceLevel;    // "SEPA" for euro payments in the SEPA
    bool express = false;    // InstrPrty HIGH
    bool salary = false;     // CtgyPurp SALA
    QString localInstrument; // at the payment-information level
};

// Document / CstmrCdtTrfInitn with a group header and one PmtInf holding the transaction.
inline XmlElement wrap(const XmlElement& transaction, const Options& options = {})
{
    XmlElement document(QStringLiteral("Document"));
    document.declareNamespace(QString(), XmlSchema::pain001Namespace());
    XmlElement& initiation = document.addElement(QStringLiteral("CstmrCdtTrfInitn"));
    XmlElement& header = initiation.addElement(QStringLiteral("GrpHdr"));
    header.add(QStringLiteral("MsgId"), QStringLiteral("MSG-TEST-1"))
        .add(QStringLiteral("CreDtTm"), QStringLiteral("2026-12-14T10:00:00"))
        .add(QStringLiteral("NbOfTxs"), QStringLiteral("1"))
        .add(QStringLiteral("InitgPty/Nm"), QStringLiteral("Test Initiator"));
    XmlElement& information = initiation.addElement(QStringLiteral("PmtInf"));
    information.add(QStringLiteral("PmtInfId"), QStringLiteral("PMTINF-1"))
        .add(QStringLiteral("PmtMtd"), options.pmtMtd)
        .add(QStringLiteral("BtchBookg"), options.salary ? QStringLiteral("true") : QStringLiteral("false"));
    if (options.express || options.salary || !options.serviceLevel.isEmpty() ||
        !options.localInstrument.isEmpty()) {
        XmlElement& type = information.addElement(QStringLiteral("PmtTpInf"));
        if (options.express)
            type.add(QStringLiteral("InstrPrty"), QStringLiteral("HIGH"));
        if (!options.serviceLevel.isEmpty())
            type.add(QStringLiteral("SvcLvl/Cd"), options.serviceLevel);
        if (!options.localInstrument.isEmpty())
            type.add(QStringLiteral("LclInstrm/Prtry"), options.localInstrument);
        if (options.salary)
            type.add(QStringLiteral("CtgyPurp/Cd"), QStringLiteral("SALA"));
    }
    information.add(QStringLiteral("ReqdExctnDt"), QStringLiteral("2026-12-15"))
        .add(QStringLiteral("Dbtr/Nm"), QStringLiteral("Debtor Ltd"))
        .add(QStringLiteral("DbtrAcct/Id/IBAN"), QStringLiteral("CH5604835012345678009"))
        .add(QStringLiteral("DbtrAgt/FinInstnId/BIC"), QStringLiteral("CRESCHZZ80A"));
    information.append(transaction);
    return document;
}

// The official schema: the one built in, else the copy in resources/.
inline const XmlSchema& schema()
{
    static const XmlSchema found = [] {
        if (XmlSchema::pain001().isAvailable())
            return XmlSchema::pain001();
        return XmlSchema::fromFile(zvtest::pain001SchemaFile());
    }();
    return found;
}

// The schema is shipped with the application: a test that cannot read it fails.
#define ZV_REQUIRE_PAIN001_SCHEMA()                                                                          \
    QVERIFY2(pain001test::schema().isAvailable(), "the shipped pain.001 schema cannot be read")

// Empty when valid; the schema's complaints and the document otherwise.
inline QString validationErrors(const XmlElement& transaction, const Options& options = {})
{
    const XmlElement document = wrap(transaction, options);
    const XmlValidation result = schema().validate(document);
    return result.isValid() ? QString()
                            : result.errorText() + QLatin1Char('\n') + QString::fromUtf8(document.toXml());
}

// The element's text with its identifiers' time stamps replaced by a fixed mark.
inline QByteArray normalised(const XmlElement& transaction)
{
    QString text = QString::fromUtf8(transaction.toXml(XmlElement::Output::Fragment));
    static const QRegularExpression stamps(QStringLiteral("(InstructionID|EndToEndID)\\d{17}"));
    text.replace(stamps, QStringLiteral("\\1yyyyMMddHHmmssSSS"));
    return text.toUtf8();
}

// Compares with tests/data/pain001/<name>.xml; with ZV_UPDATE_GOLDEN=1 in the environment writes it.
inline bool matchesGolden(const XmlElement& transaction, const QString& name, QString* message)
{
    const QString path = QStringLiteral(ZV_TEST_DATA_DIR "/pain001/") + name + QStringLiteral(".xml");
    const QByteArray actual = normalised(transaction);
    if (qEnvironmentVariableIntValue("ZV_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QStringLiteral(ZV_TEST_DATA_DIR "/pain001"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(actual) != actual.size()) {
            *message = QStringLiteral("cannot write ") + path;
            return false;
        }
        return true;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("golden file missing: ") + path;
        return false;
    }
    const QByteArray expected = in.readAll();
    if (expected == actual)
        return true;
    *message = QStringLiteral("differs from %1:\n%2").arg(path, QString::fromUtf8(actual));
    return false;
}

// The payment written as a keyed archive and read back with the classes every payment archive allows.
inline std::shared_ptr<Payment> throughArchive(const Payment& payment)
{
    QString error;
    const QByteArray data = payment.archivedData(&error);
    if (data.isEmpty())
        qWarning("%s", qPrintable(error));
    return std::dynamic_pointer_cast<Payment>(
        Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), &error));
}

} // namespace pain001test
