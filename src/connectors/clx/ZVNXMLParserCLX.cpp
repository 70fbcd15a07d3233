/*
 * Turns one parsed XML answer into typed values along two routes. Login, statement and upload
 * fields are looked up by tag name through the inherited search, and integerForTag swaps an absent
 * element for the negative code its caller names. Message fields go through recordText, which puts
 * one fixed record path before a relative one and gives null when no document was parsed. Nothing
 * is cached here, so each call searches again, and parsing has to come before the first question.
 */
#include "connectors/clx/ZVNXMLParserCLX.h"

#include "connection/ZVNChallengeImage.h"
#include "foundation/DateHelpers.h"
#include "foundation/LeadingInteger.h"
#include "platform/PdfPages.h"

#include <QVariantMap>

namespace {

const QString& clxRecordPath()
{
    // Ends in a slash because callers append a relative step directly, such as
    // PEME_ID[1]/node()[1].
    static const QString path = QStringLiteral("/MESSAGEDOWNLOAD_RESPONSE[1]/table[1]/record[1]/");
    return path;
}

QByteArray clxBase64Bytes(const QString& text)
{
    // The strict decoder below rejects line breaks, so wrapping is removed first: "JVBE", a line
    // break and "Ri0=" become "JVBERi0=", which decodes to the five bytes "%PDF-".
    QByteArray compact = text.toUtf8();
    compact.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    compact.replace('\t', QByteArray());
    // One character outside the Base64 alphabet discards the whole text, so a caller gets a null
    // array and never half a document.
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

} // namespace

QString ZVNXMLParserCLX::keyForMissingElement(qint64 value)
{
    switch (value) {
    case missingErrorCode: return QStringLiteral("clxErrorCodeNotFound");
    case missingSWVersion: return QStringLiteral("clxSoftwareVersionNotFound");
    case missingFileStatus: return QStringLiteral("clxFilestatusNotFound");
    case missingAuthType: return QStringLiteral("clxAuthTypeNotFound");
    case missingPaymentsCount: return QStringLiteral("clxPaymentsCountNotFound");
    case missingSignMTANPaymentsCount: return QStringLiteral("clxSignMTANPaymentsCountNotFound");
    case missingValidPaymentsCount: return QStringLiteral("clxValidPaymentsCountNotFound");
    case missingErrorPaymentsCount: return QStringLiteral("clxWrongPaymentsCountNotFound");
    case missingRejectCode: return QStringLiteral("clxRejectCodeNotFound");
    // Ordinary values such as 0 end here, so a null key also tells the caller that the number
    // stands for no missing element.
    default: return QString();
    }
}

qint64 ZVNXMLParserCLX::integerForTag(const QString& tag, qint64 missing) const
{
    const QString text = firstStringValueForTag(tag);
    // Only a null text counts as absent. A text that is there but holds no digits goes to
    // leadingIntegerValue and reads as 0, not as the missing code.
    return text.isNull() ? missing : leadingIntegerValue(text);
}

qint64 ZVNXMLParserCLX::errorCode() const
{
    // Reads through resultCode, so the numeric and the text form of the code come from the same
    // element.
    const QString text = resultCode();
    return text.isNull() ? qint64(missingErrorCode) : leadingIntegerValue(text);
}

qint64 ZVNXMLParserCLX::swVersion() const
{
    return integerForTag(QStringLiteral("SWVersion"), missingSWVersion);
}

qint64 ZVNXMLParserCLX::fileStatus() const
{
    return integerForTag(QStringLiteral("FileStatus"), missingFileStatus);
}

qint64 ZVNXMLParserCLX::authType() const
{
    return integerForTag(QStringLiteral("AuthType"), missingAuthType);
}

qint64 ZVNXMLParserCLX::dta_payments_count() const
{
    return integerForTag(QStringLiteral("DTA_PAYMENTS_COUNT"), missingPaymentsCount);
}

qint64 ZVNXMLParserCLX::dta_sign_mtan_payments_count() const
{
    return integerForTag(QStringLiteral("DTA_SIGN_MTAN_PAYMENTS_COUNT"), missingSignMTANPaymentsCount);
}

qint64 ZVNXMLParserCLX::dta_valid_payments_count() const
{
    return integerForTag(QStringLiteral("DTA_VALID_PAYMENTS_COUNT"), missingValidPaymentsCount);
}

qint64 ZVNXMLParserCLX::dta_error_payments_count() const
{
    return integerForTag(QStringLiteral("DTA_ERROR_PAYMENTS_COUNT"), missingErrorPaymentsCount);
}

qint64 ZVNXMLParserCLX::rejectCode() const
{
    return integerForTag(QStringLiteral("RejectCode"), missingRejectCode);
}

QString ZVNXMLParserCLX::resultCode() const
{
    return firstStringValueForTag(QStringLiteral("ErrorCode"));
}

QString ZVNXMLParserCLX::statusMsg() const
{
    return firstStringValueForTag(QStringLiteral("StatusMsg"));
}

QString ZVNXMLParserCLX::errorDescription() const
{
    return firstStringValueForTag(QStringLiteral("ErrorDescription"));
}

QString ZVNXMLParserCLX::exportData() const
{
    return firstStringValueForTag(QStringLiteral("EXPORT_DATA"));
}

QString ZVNXMLParserCLX::listNo() const
{
    return firstStringValueForTag(QStringLiteral("ListNo"));
}

QString ZVNXMLParserCLX::challengeNoNew() const
{
    return firstStringValueForTag(QStringLiteral("ChallengeNoNew"));
}

QString ZVNXMLParserCLX::challengeNoOld() const
{
    return firstStringValueForTag(QStringLiteral("ChallengeNoOld"));
}

QString ZVNXMLParserCLX::challengePhotoTAN() const
{
    const QString upper = firstStringValueForTag(QStringLiteral("ChallengeFotoTAN"));
    // The second spelling is tried only when the first gives null; an empty text under the first
    // spelling is returned as it is.
    return upper.isNull() ? firstStringValueForTag(QStringLiteral("ChallengeFotoTan")) : upper;
}

QStringList ZVNXMLParserCLX::authTypes() const
{
    return stringValuesForTag(QStringLiteral("AuthType"));
}

QStringList ZVNXMLParserCLX::peme_ids() const
{
    return stringValuesForTag(QStringLiteral("PEME_ID"));
}

QString ZVNXMLParserCLX::abstractsFileString() const
{
    // An answer without ErrorCode reads as -111, not 0, so its export text is withheld just as
    // after a reported error.
    return errorCode() == 0 ? exportData() : QString();
}

QList<qint64> ZVNXMLParserCLX::authentInfos() const
{
    QList<qint64> values;
    for (const QString& text : stringValuesForTag(QStringLiteral("AuthentInfo")))
        values.append(leadingIntegerValue(text));
    return values;
}

// The bank writes its times on the 24-hour clock.
QDateTime ZVNXMLParserCLX::lastLogin() const
{
    // The two login times are laid out differently: here the day comes first and a dot parts hours
    // from minutes, while loginTime has the year first, colons and milliseconds.
    return dateFromStringWithFormat(firstStringValueForTag(QStringLiteral("LastLogin")),
                                    QStringLiteral("dd.MM-yyyy HH.mm"));
}

QDateTime ZVNXMLParserCLX::loginTime() const
{
    return dateFromStringWithFormat(firstStringValueForTag(QStringLiteral("LoginTime")),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss'.'SSS"));
}

// Null and empty mean different things to authentInfosAndChallenges: null leaves the "challenge"
// entry out, empty stores it without text. Keep the two apart when adding a kind.
QString ZVNXMLParserCLX::challengeForAuthType(qint64 kind) const
{
    if (kind == authTypeList)
        return listNo();
    if (kind == authTypeChallenge)
        return challengeNoNew();
    if (isPhotoTANType(kind)) {
        QString text = challengePhotoTAN();
        if (text.isNull())
            return QString();
        // The bank may wrap the Base64 text; the breaks go before the trial decoding, so the text
        // that was checked is exactly the text returned.
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        // Only a picture within the decoder's bounds is a challenge; anything else counts as none.
        if (ZVNChallengeImage::decode(text.toUtf8()).isNull())
            return QString();
        return text;
    }
    // Deliberately not null: a kind such as SMS (4) still gets a "challenge" entry, with nothing
    // in it.
    return QStringLiteral("");
}

QVariantList ZVNXMLParserCLX::authentInfosAndChallenges() const
{
    QVariantList options;
    const auto& document = xmlDocument();
    if (!document)
        return options;
    QString prefix = QStringLiteral("//AuthOption");
    // The nested AuthSelectionList form is tried only when the answer has no AuthOption at all, so
    // one result never mixes the two layouts.
    qsizetype count = document->nodes(prefix).size();
    if (count == 0) {
        prefix = QStringLiteral("//AuthSelectionList/AuthSelectionList");
        count = document->nodes(prefix).size();
    }
    // XPath positions start at 1, and after a double slash they count among the children of one
    // parent, so index and count agree when the options are siblings.
    for (qsizetype i = 1; i <= count; ++i) {
        const QString at = QStringLiteral("%1[%2]/").arg(prefix).arg(i);
        const QString method = document->lastText(at + QStringLiteral("AuthOptionMethod"));
        const QString type = document->lastText(at + QStringLiteral("AuthOptionType"));
        const QString info = document->lastText(at + QStringLiteral("AuthOptionInfo"));
        // An option lacking one of the three texts is dropped, so a position in the result need
        // not match the position in the answer.
        if (method.isNull() || type.isNull() || info.isNull())
            continue;
        QVariantMap option;
        option.insert(QStringLiteral("AuthOptionMethod"), method);
        option.insert(QStringLiteral("AuthOptionType"), type);
        option.insert(QStringLiteral("AuthOptionInfo"), info);
        // The challenge is looked up in the whole answer, not inside this option: two options of
        // the same type receive the same one.
        const QString challenge = challengeForAuthType(leadingIntegerValue(type));
        if (!challenge.isNull())
            option.insert(QStringLiteral("challenge"), challenge);
        options.append(option);
    }
    return options;
}

int ZVNXMLParserCLX::eDocumentType() const
{
    return eDocumentTypeForBanKType(recordText(QStringLiteral("SHME_SOURCE_CD[1]")));
}

// The codes are compared as text, without conversion: "7" gives 3 and "6" gives 2, while "5", "07"
// and a null text give 0.
int ZVNXMLParserCLX::eDocumentTypeForBanKType(const QString& sourceCode)
{
    static const QStringList statements = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                           QStringLiteral("4"), QStringLiteral("7")};
    if (statements.contains(sourceCode))
        return 3;
    if (sourceCode == QLatin1String("6"))
        return 2;
    return 0;
}

int ZVNXMLParserCLX::eDocumentTypeInFileName(const QString&) const
{
    return 0;
}

QString ZVNXMLParserCLX::recordText(const QString& path) const
{
    const auto& document = xmlDocument();
    if (!document)
        return QString();
    // Where a path finds several nodes the last one counts.
    return document->lastText(clxRecordPath() + path);
}

QDateTime ZVNXMLParserCLX::recordDate(const QString& path) const
{
    const QString text = recordText(path);
    // Ten characters are the least that the slices below need. The test also catches an absent
    // element, whose null text has size 0.
    if (text.size() < 10)
        return QDateTime();
    // Cuts by position without looking at the separators: "2031-07-14T09:30" gives "2031", "07"
    // and "14", and the time of day is dropped.
    return dateFromYearMonthDayStrings(text.mid(0, 4), text.mid(5, 2), text.mid(8, 2));
}

QString ZVNXMLParserCLX::peme_id() const
{
    const auto& document = xmlDocument();
    if (!document)
        return QString();
    // Unlike recordText, this takes the first match, only the first child node of the element, and
    // trims the blanks around it.
    const QString text = document->firstText(clxRecordPath() + QStringLiteral("PEME_ID[1]/node()[1]"));
    return text.isNull() ? QString() : text.trimmed();
}

QDateTime ZVNXMLParserCLX::shme_sent_at() const
{
    return recordDate(QStringLiteral("SHME_SENT_AT[1]"));
}

QDateTime ZVNXMLParserCLX::peme_read_at() const
{
    return recordDate(QStringLiteral("PEME_READ_AT[1]"));
}

QString ZVNXMLParserCLX::cate_desc_long() const
{
    return recordText(QStringLiteral("CATE_DESC_LONG[1]"));
}

QString ZVNXMLParserCLX::content_file_name() const
{
    // Names the first attachment only, the same one whose parts content_data joins.
    return recordText(QStringLiteral("ATTACHMENT_LIST[1]/ATTACHMENT[1]/CONTENT_FILENAME[1]"));
}

QString ZVNXMLParserCLX::shme_message_type() const
{
    return recordText(QStringLiteral("SHME_MESSAGE_TYPE[1]"));
}

QString ZVNXMLParserCLX::shme_text() const
{
    return recordText(QStringLiteral("SHME_TEXT[1]"));
}

QString ZVNXMLParserCLX::shme_subject() const
{
    return recordText(QStringLiteral("SHME_SUBJECT[1]"));
}

QString ZVNXMLParserCLX::shme_account_no() const
{
    return recordText(QStringLiteral("SHME_ACCOUNT_NO[1]"));
}

QString ZVNXMLParserCLX::shme_custody_account_no() const
{
    return recordText(QStringLiteral("SHME_CUSTODY_ACCOUNT_NO[1]"));
}

QString ZVNXMLParserCLX::shme_portfolio_no() const
{
    return recordText(QStringLiteral("SHME_PORTFOLIO_NO[1]"));
}

QByteArray ZVNXMLParserCLX::content_data() const
{
    const auto& document = xmlDocument();
    if (!document)
        return QByteArray();
    std::unique_ptr<PdfPages> joined;
    // CONTENT_DATA carries no index, unlike the steps before it, so all parts of the first
    // attachment are found.
    const QList<XmlNode> parts =
        document->nodes(clxRecordPath() + QStringLiteral("ATTACHMENT_LIST[1]/ATTACHMENT[1]/CONTENT_DATA"));
    for (const XmlNode& part : parts) {
        std::unique_ptr<PdfPages> pages = PdfPages::fromData(clxBase64Bytes(part.text()));
        // A part with broken Base64, no readable PDF or no page is passed over, and the later ones
        // still count.
        if (!pages || pages->pageCount() < 1)
            continue;
        // The first usable part becomes the base and later ones are appended: if part 1 of three
        // fails, the result is part 2 followed by part 3.
        if (!joined)
            joined = std::move(pages);
        else
            joined->append(*pages);
    }
    return joined ? joined->toData() : QByteArray();
}
