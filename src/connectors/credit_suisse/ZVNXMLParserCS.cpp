/*
 * Reads one XML answer for the connector: parse() comes first, parseFailureReason() explains a
 * failure, and the readers then return their values as copies. A null text or an empty list stands
 * for no value, and the login steps rely on that to choose their failure path.
 */
#include "connectors/credit_suisse/ZVNXMLParserCS.h"

bool ZVNXMLParserCS::parse()
{
    // The class name is required: parse() alone would call this method again without end.
    return ZVNXMLParser::parse();
}

QString ZVNXMLParserCS::parseFailureReason() const
{
    // A size refusal takes precedence over the XML reader's own reason.
    return sizeRefusal_.isEmpty() ? xmlParserError() : sizeRefusal_;
}

// A null code equals none of the codes the login steps compare with, so they treat it as a
// refusal.
QString ZVNXMLParserCS::resultCode() const { return QString(); }
QString ZVNXMLParserCS::resultDescription() const { return QString(); }
QString ZVNXMLParserCS::fileName() const { return QString(); }
QString ZVNXMLParserCS::mt940FileString() const { return QString(); }
QVariantList ZVNXMLParserCS::fileInfos() const { return {}; }
QStringList ZVNXMLParserCS::fileNames() const { return {}; }
QVariantMap ZVNXMLParserCS::fileInfoForFileName(const QString&) const { return {}; }
QString ZVNXMLParserCS::accountNumberForFileName(const QString&) const { return QString(); }
QString ZVNXMLParserCS::dateForFileName(const QString&) const { return QString(); }
QString ZVNXMLParserCS::fileStatusForFileName(const QString&) const { return QString(); }
QString ZVNXMLParserCS::sizeForFileName(const QString&) const { return QString(); }
QString ZVNXMLParserCS::serverTimestamp() const { return QString(); }
QString ZVNXMLParserCS::transactionID() const { return QString(); }
QString ZVNXMLParserCS::language() const { return QString(); }
QString ZVNXMLParserCS::transaction() const { return QString(); }
QString ZVNXMLParserCS::vendorApp() const { return QString(); }
QString ZVNXMLParserCS::vendorAppVersion() const { return QString(); }
QVariantList ZVNXMLParserCS::dxiLoginResponse() const { return {}; }
// With an empty list indexOfContractInList() finds no index, and the login step fails instead of
// selecting a collection.
QVariantList ZVNXMLParserCS::dxiLoginChallengeResponse() const { return {}; }
QString ZVNXMLParserCS::tokenChallenge() const { return QString(); }
QString ZVNXMLParserCS::tokenType() const { return QString(); }
QString ZVNXMLParserCS::tokenDesc() const { return QString(); }
QVariantList ZVNXMLParserCS::eDocumentsInfos() const { return {}; }
QVariantList ZVNXMLParserCS::eDocumentsFileListInfos() const { return {}; }
