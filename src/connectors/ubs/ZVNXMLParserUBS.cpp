// The UBS answer reader: login screens, OFX status lines, accounts, upload results, camt.053 and
// e-document lists.
#include "connectors/ubs/ZVNXMLParserUBS.h"

// A reader made from the bytes alone is a non-ISO one; isISO() then gives false.
ZVNXMLParserUBS::ZVNXMLParserUBS(const QByteArray& data) : ZVNXMLParserUBS(data, false) {}

// Both constructors end here, so the flag is set in one place. It has no setter and keeps its
// value for the reader's lifetime.
ZVNXMLParserUBS::ZVNXMLParserUBS(const QByteArray& data, bool isISO) : isISO_(isISO)
{
    (void)data;
}

void ZVNXMLParserUBS::setXmlParserError(const QString& error) const
{
    // The member is mutable because the const readers must be able to record an error while they
    // answer.
    xmlParserError_ = error;
}

void ZVNXMLParserUBS::logError(const QString& error)
{
    (void)error;
}

// A null name differs from "OFX", so the account list handler reports an error instead of taking
// the answer for a list without accounts.
QString ZVNXMLParserUBS::rootName() const { return QString(); }
QString ZVNXMLParserUBS::target() const { return QString(); }
QString ZVNXMLParserUBS::name() const { return QString(); }
QList<XmlNode> ZVNXMLParserUBS::hiddenGuiElem() const { return {}; }
QString ZVNXMLParserUBS::errorMessage() const { return QString(); }
QString ZVNXMLParserUBS::loginErrorCodeGetMessage(QString* message) const
{
    (void)message;
    // Null means that there is no error code; the caller's message keeps the value it had.
    return QString();
}
QString ZVNXMLParserUBS::challenge1() const { return QString(); }
QString ZVNXMLParserUBS::challenge2() const { return QString(); }
QString ZVNXMLParserUBS::challenge3() const { return QString(); }
QString ZVNXMLParserUBS::challengeMessage() const { return QString(); }
qint64 ZVNXMLParserUBS::ofxStatusCodeGetMessage(QString* message) const
{
    (void)message;
    // 0 lets the callers go on to their check of the root name. The message stays as the caller
    // set it up, which is why they start with an empty one and have a text of their own to fall
    // back on.
    return 0;
}
// The header gives isWarning a null default, so the pointer may be null and must be tested before
// anything is written through it.
QString ZVNXMLParserUBS::statusMessageForCode(qint64 code, bool* isWarning) const
{
    (void)code;
    (void)isWarning;
    return QString();
}
QString ZVNXMLParserUBS::account() const { return QString(); }
Decimal ZVNXMLParserUBS::finalBalance() const { return Decimal::zero(); }
QVariantList ZVNXMLParserUBS::accountsInfosList() const { return {}; }
QList<XmlNode> ZVNXMLParserUBS::accountsList() const { return {}; }
// The path is the tag itself, whatever isISO_ says.
QString ZVNXMLParserUBS::infoXPathForInfoTag(const QString& tag) const { return tag; }
QString ZVNXMLParserUBS::fileName() const { return QString(); }
QString ZVNXMLParserUBS::dtaFileName() const { return QString(); }
QDateTime ZVNXMLParserUBS::dtaDatePosted() const { return QDateTime(); }
QString ZVNXMLParserUBS::dtaStatus() const { return QString(); }
// No total is nullopt, which a caller can tell from a total of zero.
std::optional<Decimal> ZVNXMLParserUBS::dtaTotal() const { return std::nullopt; }
// In this and the other upload counts -1 means that no count is known; 0 would claim that there
// are no such payments.
qint64 ZVNXMLParserUBS::dtaTransmittedPaymentsCount() const { return -1; }
qint64 ZVNXMLParserUBS::dtaToSignPaymentsCount() const { return -1; }
qint64 ZVNXMLParserUBS::dtaBeneficiariesToConfirmCount() const { return -1; }
qint64 ZVNXMLParserUBS::dtaPaymentsWithModifiedDatesCount() const { return -1; }
qint64 ZVNXMLParserUBS::dtaBadPaymentsCount() const { return -1; }
qint64 ZVNXMLParserUBS::dtaOkPaymentsCount() const { return -1; }
QDateTime ZVNXMLParserUBS::dateWithString(const QString& text)
{
    (void)text;
    return QDateTime();
}
// Null and empty differ here: nullopt is an answer that is no list, an empty list is one without
// records.
std::optional<QVariantList> ZVNXMLParserUBS::camt053FileListInfos() const { return std::nullopt; }
std::optional<QVariantMap> ZVNXMLParserUBS::camt053FileInfo() const { return std::nullopt; }
QVariantMap ZVNXMLParserUBS::eDocumentsInfosGetErrorDictionary(QVariantMap* error) const
{
    (void)error;
    return {};
}
QVariantMap ZVNXMLParserUBS::eDocumentsGetErrorDictionary(QVariantMap* error) const
{
    (void)error;
    return {};
}
QList<XmlNode> ZVNXMLParserUBS::nodes(const QString& xpath) const
{
    (void)xpath;
    return {};
}
XmlNode ZVNXMLParserUBS::lastNode(const QString& xpath) const
{
    (void)xpath;
    return XmlNode();
}
QString ZVNXMLParserUBS::value(const QString& xpath) const
{
    (void)xpath;
    return QString();
}
qint64 ZVNXMLParserUBS::countValue(const QString& tag) const
{
    (void)tag;
    // The same -1 that the upload counts use for a count that is not known.
    return -1;
}
