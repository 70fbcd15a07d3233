// The UBS answer reader: login screens, OFX status lines, accounts, upload results, camt.053 and
// e-document lists.
#include "connectors/ubs/ZVNXMLParserUBS.h"

#include "foundation/Localization.h"
#include "foundation/StringEncodingExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/DateFormat.h"

#include <QHash>

namespace {

const QLatin1String ubsparse_painPrefix("//UBS.PAINMSGSRSV1/UBS.PAINULTRNRS/UBS.PAINULRS/UBS.PAININFO/");
const QLatin1String ubsparse_dtaPrefix("//UBS.DTAMSGSRSV1/UBS.DTAULTRNRS/UBS.DTAULRS/UBS.DTAINFO/");
const QLatin1String ubsparse_accountInfo("//OFX/SIGNUPMSGSRSV1/ACCTINFOTRNRS/ACCTINFORS/ACCTINFO");
const QLatin1String ubsparse_camtList("/OFX[1]/UBS.CAMTMSGSRSV1[1]/UBS.CAMTLISTTRNRS[1]/UBS.CAMTLISTRS[1]");
const QLatin1String ubsparse_camtFile("/OFX[1]/UBS.CAMTMSGSRSV1[1]/UBS.CAMTDLTRNRS[1]/UBS.CAMTDLRS[1]");
const QLatin1String ubsparse_eDocList("/OFX[1]/UBS.EDOCMSGSRSV1[1]/UBS.EDOCLISTTRNRS[1]/UBS.EDOCLISTRS[1]");
const QLatin1String ubsparse_eDocContent("/OFX[1]/UBS.EDOCMSGSRSV1[1]/UBS.EDOCDLTRNRS[1]/UBS.EDOCDLRS[1]");

// The keys of an account record and the path of each below its ACCTINFO.
struct ubsparse_Field
{
    const char* key;
    const char* path;
};

constexpr ubsparse_Field ubsparse_accountFields[] = {
    {"account", "/BANKACCTINFO/BANKACCTFROM/ACCTID"},
    {"iban", "/UBS.IBAN"},
    {"clearing", "/BANKACCTINFO/BANKACCTFROM/BANKID"},
    {"type", "/BANKACCTINFO/BANKACCTFROM/ACCTTYPE"},
    {"holderName", "/UBS.HOLDER"},
    {"currency", "/UBS.CURRENCY"},
    {"accName", "/DESC"},
};

constexpr ubsparse_Field ubsparse_camtFileFields[] = {
    {"ubscamtid", "UBS.CAMTID"}, {"ubsfilename", "UBS.FILENAME"}, {"dtstart", "DTSTART"},
    {"dtend", "DTEND"},          {"totalamt", "TOTALAMT"},
};

constexpr ubsparse_Field ubsparse_eDocFields[] = {
    {"UBSEDOCSTATUS", "UBS.EDOCSTATUS"},
    {"UBSEDOCNAME", "UBS.EDOCNAME"},
    {"DTINSERT", "DTINSERT"},
    {"DTEXPIRE", "DTEXPIRE"},
    {"UBSHOLDER", "UBS.HOLDER"},
    {"ROOTID", "ROOTID"},
    {"ACCTID", "ACCTID"},
    {"UBSEDOCGROUP", "UBS.EDOCGROUP"},
    {"UBSEDOCSIZE", "UBS.EDOCSIZE"},
};

// The status codes with texts of their own: a key prefix per range, and whether the code is a warning.
struct ubsparse_CodeRange
{
    qint64 from;
    qint64 to;
    const char* prefix; // null: the pain.001 or DTA prefix, by the answer's kind
    bool warning;
};

constexpr ubsparse_CodeRange ubsparse_codeRanges[] = {
    {11100, 11108, nullptr, false},          {12001, 12004, "UBS_camtError_", false},
    {12005, 12005, "UBS_camtError_", true},  {12006, 12006, "UBS_camtError_", false},
    {12030, 12030, "UBS_camtError_", false}, {12101, 12106, "UBS_camtError_", false},
    {12130, 12130, "UBS_camtError_", false}, {12150, 12150, "UBS_camtError_", true},
};

// A count's text as the bank writes it: optional sign and ASCII digits, nothing else.
std::optional<qint64> ubsparse_integer(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString ubsparse_eDocumentParsingTitle()
{
    return localizedMiscString(QStringLiteral("eDocumentParsingError"));
}

} // namespace

ZVNXMLParserUBS::ZVNXMLParserUBS(const QByteArray& data) : ZVNXMLParserUBS(data, false) {}

ZVNXMLParserUBS::ZVNXMLParserUBS(const QByteArray& data, bool isISO) : isISO_(isISO)
{
    if (data.isEmpty())
        return;
    XmlDocument::Limits limits;
    limits.maxBytes = maximumAnswerSize;
    QString error;
    xmlDocument_ = XmlDocument::parse(data, &error, limits);
    if (!xmlDocument_)
        setXmlParserError(error.isEmpty() ? QStringLiteral("unreadable XML") : error);
}

void ZVNXMLParserUBS::setXmlParserError(const QString& error) const
{
    xmlParserError_ = error;
    if (!error.isNull())
        logError(error);
}

void ZVNXMLParserUBS::logError(const QString& error)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("\nZVNXMLParser error: %1").arg(error), "-[ZVNXMLParserUBS logError:]");
}

QString ZVNXMLParserUBS::rootName() const
{
    return xmlDocument_ ? xmlDocument_->rootElement().localName() : QString();
}

QList<XmlNode> ZVNXMLParserUBS::nodes(const QString& xpath) const
{
    if (!xmlDocument_)
        return {};
    QString error;
    const QList<XmlNode> found = xmlDocument_->nodes(xpath, &error);
    setXmlParserError(error.isEmpty() ? QString() : error);
    return found;
}

XmlNode ZVNXMLParserUBS::lastNode(const QString& xpath) const
{
    const QList<XmlNode> found = nodes(xpath);
    return found.isEmpty() ? XmlNode() : found.last();
}

QString ZVNXMLParserUBS::value(const QString& xpath) const
{
    return lastNode(xpath).text();
}

// --- Login screens
// ------------------------------------------------------------------------------------------

QString ZVNXMLParserUBS::target() const
{
    return value(QStringLiteral("//Gui/@target"));
}

QString ZVNXMLParserUBS::name() const
{
    return value(QStringLiteral("//Gui/@name"));
}

QList<XmlNode> ZVNXMLParserUBS::hiddenGuiElem() const
{
    const QList<XmlNode> found = nodes(QStringLiteral("//Gui/GuiElem[@type='hidden']"));
    xmlParserError_.clear();
    return found;
}

QString ZVNXMLParserUBS::errorMessage() const
{
    const XmlNode node = lastNode(QStringLiteral("//Gui/GuiElem[@name='errorcode']"));
    return node.isNull() ? QString() : stringWithHTMLString(node.text());
}

QString ZVNXMLParserUBS::loginErrorCodeGetMessage(QString* message) const
{
    const XmlNode node = lastNode(QStringLiteral("//Gui/GuiElem[@name='errorcode']"));
    if (node.isNull())
        return QString();
    if (message)
        *message = node.attribute(QStringLiteral("label"));
    const QString code = node.attribute(QStringLiteral("value"));
    // An error element without a value still reports an error.
    return code.isNull() ? QStringLiteral("") : code;
}

QString ZVNXMLParserUBS::challenge1() const
{
    return lastNode(QStringLiteral("//Gui/GuiElem[@name='challenge1']")).attribute(QStringLiteral("value"));
}

QString ZVNXMLParserUBS::challenge2() const
{
    return lastNode(QStringLiteral("//Gui/GuiElem[@name='challenge2']")).attribute(QStringLiteral("value"));
}

QString ZVNXMLParserUBS::challenge3() const
{
    return lastNode(QStringLiteral("//Gui/GuiElem[@name='challenge3']")).attribute(QStringLiteral("value"));
}

QString ZVNXMLParserUBS::challengeMessage() const
{
    return lastNode(QStringLiteral("//Gui/GuiElem[@name='info']")).attribute(QStringLiteral("label"));
}

// --- OFX status ------------------------------------------------------------------------------------------

qint64 ZVNXMLParserUBS::ofxStatusCodeGetMessage(QString* message) const
{
    qint64 first = 0;
    QStringList lines;
    for (const XmlNode& status : nodes(QStringLiteral("//STATUS"))) {
        const qint64 code = ubsparse_integer(status.lastText(QStringLiteral("./CODE"))).value_or(0);
        if (code == 0 || status.lastText(QStringLiteral("./SEVERITY")) != QLatin1String("ERROR"))
            continue;
        const QString text = status.lastText(QStringLiteral("./MESSAGE"));
        const QString codeText = statusMessageForCode(code);
        const QString number = QString::number(code);
        if (!text.isEmpty() && !codeText.isEmpty())
            lines << QStringLiteral("OFX error %1 (%2) with message: %3").arg(number, codeText, text);
        else if (!text.isEmpty())
            lines << QStringLiteral("OFX error %1 with message: %2").arg(number, text);
        else if (!codeText.isEmpty())
            lines << QStringLiteral("OFX error %1 (%2)").arg(number, codeText);
        else
            lines << QStringLiteral("OFX error %1").arg(number);
        if (first == 0)
            first = code;
    }
    if (first != 0 && message)
        *message = lines.join(QLatin1Char('\n'));
    return first;
}

QString ZVNXMLParserUBS::statusMessageForCode(qint64 code, bool* isWarning) const
{
    if (isWarning)
        *isWarning = false;
    if (code == 0)
        return QStringLiteral("Status OK");
    for (const ubsparse_CodeRange& range : ubsparse_codeRanges) {
        if (code < range.from || code > range.to)
            continue;
        if (isWarning)
            *isWarning = range.warning;
        const QString prefix =
            range.prefix ? QLatin1String(range.prefix)
                         : (isISO_ ? QLatin1String("UBS_painError_") : QLatin1String("UBS_DTAError_"));
        return localizedMiscString(prefix + QString::number(code));
    }
    return localizedMiscString(QStringLiteral("UBS_Error_Unknown"));
}

// --- Accounts and balances --------------------------------------------------------------------------------

QString ZVNXMLParserUBS::account() const
{
    return value(QStringLiteral("//BANKACCTFROM/ACCTID"));
}

Decimal ZVNXMLParserUBS::finalBalance() const
{
    const QString text = value(QStringLiteral("//LEDGERBAL/BALAMT"));
    if (text.isNull())
        return Decimal::zero();
    // The amount exactly as written, or not-a-number: never a value made of the digits a text happens to
    // hold.
    return Decimal::fromString(text.trimmed()).value_or(Decimal::notANumber());
}

QVariantList ZVNXMLParserUBS::accountsInfosList() const
{
    QVariantList records;
    const qsizetype count = nodes(ubsparse_accountInfo).size();
    const QString error = xmlParserError_;
    for (qsizetype i = 1; i <= count; ++i) {
        const QString base = ubsparse_accountInfo + QStringLiteral("[%1]").arg(i);
        QVariantMap record;
        for (const ubsparse_Field& field : ubsparse_accountFields) {
            QString text = value(base + QLatin1String(field.path));
            if (text.isNull())
                continue;
            if (qstrcmp(field.key, "iban") == 0)
                text.remove(QLatin1Char(' '));
            record.insert(QLatin1String(field.key), text);
        }
        if (record.value(QStringLiteral("type")).toString() == QLatin1String("CHECKING"))
            records.append(record);
    }
    xmlParserError_ = error;
    return records;
}

QList<XmlNode> ZVNXMLParserUBS::accountsList() const
{
    QList<XmlNode> elements;
    const qsizetype count = nodes(ubsparse_accountInfo).size();
    for (qsizetype i = 1; i <= count; ++i) {
        const QString base = ubsparse_accountInfo + QStringLiteral("[%1]").arg(i);
        if (value(base + QStringLiteral("/BANKACCTINFO/BANKACCTFROM/ACCTTYPE")) == QLatin1String("CHECKING"))
            elements.append(lastNode(base));
    }
    return elements;
}

// --- Upload answers ----------------------------------------------------------------------------------------

QString ZVNXMLParserUBS::infoXPathForInfoTag(const QString& tag) const
{
    return (isISO_ ? ubsparse_painPrefix : ubsparse_dtaPrefix) + tag;
}

QString ZVNXMLParserUBS::fileName() const
{
    return value(
        infoXPathForInfoTag(isISO_ ? QStringLiteral("UBS.PAINFILENAME") : QStringLiteral("UBS.DTAFILENAME")));
}

QString ZVNXMLParserUBS::dtaFileName() const
{
    return value(infoXPathForInfoTag(QStringLiteral("UBS.DTAFILENAME")));
}

QDateTime ZVNXMLParserUBS::dtaDatePosted() const
{
    return dateWithString(value(infoXPathForInfoTag(QStringLiteral("DTPOSTED"))));
}

QString ZVNXMLParserUBS::dtaStatus() const
{
    return value(infoXPathForInfoTag(QStringLiteral("UBS.DTASTATUS")));
}

std::optional<Decimal> ZVNXMLParserUBS::dtaTotal() const
{
    const QString text = value(infoXPathForInfoTag(QStringLiteral("UBS.CHKAMTSUM")));
    if (text.isNull())
        return std::nullopt;
    return Decimal::fromString(text.trimmed());
}

qint64 ZVNXMLParserUBS::countValue(const QString& tag) const
{
    const QString text = value(infoXPathForInfoTag(tag));
    if (text.isNull())
        return -1;
    // A count that is no number is not read as 0: it would pass for "none refused".
    return ubsparse_integer(text).value_or(-1);
}

qint64 ZVNXMLParserUBS::dtaTransmittedPaymentsCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_TOTAL"));
}

qint64 ZVNXMLParserUBS::dtaToSignPaymentsCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_UNAPPROVED"));
}

qint64 ZVNXMLParserUBS::dtaBeneficiariesToConfirmCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_UNSIGNED"));
}

qint64 ZVNXMLParserUBS::dtaPaymentsWithModifiedDatesCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_CHANGED"));
}

qint64 ZVNXMLParserUBS::dtaBadPaymentsCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_BAD"));
}

qint64 ZVNXMLParserUBS::dtaOkPaymentsCount() const
{
    return countValue(QStringLiteral("UBS.NINSTS_OK"));
}

QDateTime ZVNXMLParserUBS::dateWithString(const QString& text)
{
    if (text.size() < 8)
        return QDateTime();
    const QString digits = text.left(8);
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    }
    // Strict: the eight digits must name a real day (no 30 February rolled into March).
    return DateFormat::parse(digits, QStringLiteral("yyyyMMdd"));
}

// --- camt.053 ----------------------------------------------------------------------------------------------

std::optional<QVariantList> ZVNXMLParserUBS::camt053FileListInfos() const
{
    const qsizetype count = nodes(QStringLiteral("//UBS.CAMTINFO")).size();
    if (!xmlDocument_ || !xmlParserError_.isNull())
        return std::nullopt;
    QHash<QString, QVariantMap> accounts;
    QStringList order;
    const QString accountType = value(ubsparse_camtList + QStringLiteral("/BANKACCTFROM[1]/ACCTTYPE[1]"));
    const QString bankID = value(ubsparse_camtList + QStringLiteral("/BANKACCTFROM[1]/BANKID[1]"));
    const QString accountID = value(ubsparse_camtList + QStringLiteral("/BANKACCTFROM[1]/ACCTID[1]"));
    for (qsizetype i = 1; i <= count; ++i) {
        const QList<XmlNode> found = nodes(ubsparse_camtList + QStringLiteral("/UBS.CAMTINFO[%1]").arg(i));
        if (!xmlParserError_.isNull())
            return std::nullopt;
        if (found.isEmpty())
            continue;
        const XmlNode file = found.last();
        if (file.lastText(QStringLiteral("UBS.CAMTORDERTYPE")) != QLatin1String("Z53") ||
            accountType != QLatin1String("CHECKING"))
            continue;
        const QString key = QStringLiteral("%1-%2").arg(bankID, accountID);
        if (!accounts.contains(key)) {
            QVariantMap record;
            record.insert(QStringLiteral("ubscamtids"), QVariantMap());
            record.insert(QStringLiteral("ubsfilenames"), QVariantMap());
            accounts.insert(key, record);
            order << key;
        }
        QVariantMap& record = accounts[key];
        if (!bankID.isNull())
            record.insert(QStringLiteral("bankid"), bankID);
        if (!accountID.isNull())
            record.insert(QStringLiteral("acctid"), accountID);
        QVariantMap fileRecord;
        for (const ubsparse_Field& field : ubsparse_camtFileFields) {
            const QString text = file.lastText(QLatin1String(field.path));
            if (!text.isNull())
                fileRecord.insert(QLatin1String(field.key), text);
        }
        const QString id = fileRecord.value(QStringLiteral("ubscamtid")).toString();
        const QString name = fileRecord.value(QStringLiteral("ubsfilename")).toString();
        if (fileRecord.contains(QStringLiteral("ubscamtid"))) {
            QVariantMap ids = record.value(QStringLiteral("ubscamtids")).toMap();
            ids.insert(id, fileRecord);
            record.insert(QStringLiteral("ubscamtids"), ids);
        }
        if (fileRecord.contains(QStringLiteral("ubsfilename"))) {
            QVariantMap names = record.value(QStringLiteral("ubsfilenames")).toMap();
            names.insert(name, fileRecord);
            record.insert(QStringLiteral("ubsfilenames"), names);
        }
    }
    QVariantList list;
    for (const QString& key : order)
        list.append(accounts.value(key));
    return list;
}

std::optional<QVariantMap> ZVNXMLParserUBS::camt053FileInfo() const
{
    const QString type = value(ubsparse_camtFile + QStringLiteral("/BANKACCTFROM[1]/ACCTTYPE[1]"));
    if (type.isNull())
        return std::nullopt;
    if (type != QLatin1String("CHECKING"))
        return QVariantMap();
    const QString order = value(ubsparse_camtFile + QStringLiteral("/UBS.CAMTORDERTYPE[1]"));
    if (order.isNull())
        return std::nullopt;
    if (order != QLatin1String("Z53"))
        return QVariantMap();
    QVariantMap info;
    const ubsparse_Field mandatory[] = {{"bankid", "/BANKACCTFROM[1]/BANKID[1]"},
                                        {"acctid", "/BANKACCTFROM[1]/ACCTID[1]"},
                                        {"ubscamt", "/UBS.CAMT[1]"}};
    for (const ubsparse_Field& field : mandatory) {
        const QString text = value(ubsparse_camtFile + QLatin1String(field.path));
        if (text.isNull())
            return std::nullopt;
        info.insert(QLatin1String(field.key), text);
    }
    if (value(ubsparse_camtFile + QStringLiteral("/UBS.CAMTID")).isNull())
        return std::nullopt;
    const qsizetype count = nodes(ubsparse_camtFile + QStringLiteral("/UBS.CAMTID")).size();
    QStringList ids;
    for (qsizetype i = 1; i <= count; ++i) {
        const QString id = value(ubsparse_camtFile + QStringLiteral("/UBS.CAMTID[%1]").arg(i));
        if (!id.isNull())
            ids << id;
    }
    info.insert(QStringLiteral("ubscamtids"), ids);
    return info;
}

// --- E-documents -------------------------------------------------------------------------------------------

QVariantMap ZVNXMLParserUBS::eDocumentsInfosGetErrorDictionary(QVariantMap* error) const
{
    QVariantMap entries;
    const qsizetype count = nodes(ubsparse_eDocList + QStringLiteral("//UBS.EDOCREC")).size();
    if (count == 0) {
        const QString failure = xmlDocument_ ? xmlParserError_ : QStringLiteral("unreadable answer");
        if (!failure.isNull() && error) {
            *error = QVariantMap{{QStringLiteral("type"), QStringLiteral("global error")},
                                 {QStringLiteral("title"), ubsparse_eDocumentParsingTitle()},
                                 {QStringLiteral("error"), failure}};
        }
        return entries;
    }
    qint64 withoutID = 0;
    for (qsizetype i = 1; i <= count; ++i) {
        const QString record = ubsparse_eDocList + QStringLiteral("/UBS.EDOCREC[%1]/").arg(i);
        const QString id = value(record + QStringLiteral("UBS.EDOCRETAINEDID"));
        if (id.isNull()) {
            ++withoutID;
            continue;
        }
        QVariantMap entry;
        for (const ubsparse_Field& field : ubsparse_eDocFields) {
            const QString text = value(record + QLatin1String(field.path));
            if (!text.isNull())
                entry.insert(QLatin1String(field.key), text);
        }
        entry.insert(QStringLiteral("UBSEDOCRETAINEDID"), id);
        entries.insert(id, entry);
    }
    if (withoutID > 0 && error) {
        *error = QVariantMap{{QStringLiteral("type"), QStringLiteral("multiple errors")},
                             {QStringLiteral("title"), ubsparse_eDocumentParsingTitle()},
                             {QStringLiteral("errorsCount"), withoutID}};
    }
    return entries;
}

QVariantMap ZVNXMLParserUBS::eDocumentsGetErrorDictionary(QVariantMap* error) const
{
    QVariantMap contents;
    const qsizetype count = nodes(ubsparse_eDocContent + QStringLiteral("//UBS.EDOC")).size();
    if (count == 0) {
        const QString failure = xmlDocument_ ? xmlParserError_ : QStringLiteral("unreadable answer");
        if (!failure.isNull() && error) {
            *error = QVariantMap{{QStringLiteral("type"), QStringLiteral("global error")},
                                 {QStringLiteral("title"), ubsparse_eDocumentParsingTitle()},
                                 {QStringLiteral("error"), failure}};
        }
        return contents;
    }
    qint64 withoutID = 0;
    for (qsizetype i = 1; i <= count; ++i) {
        const QString id =
            value(ubsparse_eDocContent + QStringLiteral("//UBS.EDOC[%1]/UBS.EDOCRETAINEDID").arg(i));
        if (id.isNull()) {
            ++withoutID;
            continue;
        }
        const QString content =
            value(ubsparse_eDocContent + QStringLiteral("/UBS.EDOC[%1]/UBS.EDOCCONTENT").arg(i));
        if (!content.isNull())
            contents.insert(id, content);
    }
    if (withoutID > 0 && error) {
        *error = QVariantMap{{QStringLiteral("type"), QStringLiteral("multiple errors")},
                             {QStringLiteral("title"), ubsparse_eDocumentParsingTitle()},
                             {QStringLiteral("errorsCount"), withoutID}};
    }
    return contents;
}
