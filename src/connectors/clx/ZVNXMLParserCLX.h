// The reader of one XML answer of a CLX e-banking server: a login step, a statement download, a message
// download or a payments upload. The five CLX banks answer alike: one reader serves them all. One reader
// per answer: made from its bytes, parse() once, then asked. Every operation queries the parsed document
// afresh; a missing element gives a null text, an empty list, or, for the integer readers, the fixed
// negative value of MissingElement (-111 to -119), which the connector turns into a text. Bytes that are
// not Base64, an image or a PDF give a null value, never an error.
#pragma once

#include "connection/ZVNXMLParser.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ZVNXMLParserCLX : public ZVNXMLParser
{
public:
    using ZVNXMLParser::ZVNXMLParser;

    // The values the integer readers answer when their element is absent.
    enum MissingElement : qint64 {
        missingErrorCode = -111,
        missingSWVersion = -112,
        missingFileStatus = -113,
        missingAuthType = -114,
        missingPaymentsCount = -115,
        missingSignMTANPaymentsCount = -116,
        missingValidPaymentsCount = -117,
        missingErrorPaymentsCount = -118,
        missingRejectCode = -119,
    };
    // The localized key of a missing-element value; a null text for any other value.
    static QString keyForMissingElement(qint64 value);

    // The second-factor kinds told apart.
    static constexpr qint64 authTypeList = 1;
    static constexpr qint64 authTypeChallenge = 2;
    static constexpr qint64 authTypeSMS = 4;
    static constexpr qint64 authTypePhotoTAN = 10000000LL;
    static constexpr qint64 authTypePhotoTANApp = 100000000000LL;
    static bool isPhotoTANType(qint64 kind) { return kind == authTypePhotoTAN || kind == authTypePhotoTANApp; }

    // --- Integer readers (the element's text as a signed integer, else its missing-element value)
    qint64 errorCode() const;
    qint64 swVersion() const;
    qint64 fileStatus() const;
    qint64 authType() const;
    qint64 dta_payments_count() const;
    qint64 dta_sign_mtan_payments_count() const;
    qint64 dta_valid_payments_count() const;
    qint64 dta_error_payments_count() const;
    qint64 rejectCode() const;

    // --- Text readers (the first element's text, null when absent)
    QString resultCode() const;
    QString statusMsg() const;
    QString errorDescription() const;
    QString exportData() const;
    QString listNo() const;
    QString challengeNoNew() const;
    QString challengeNoOld() const;
    // ChallengeFotoTAN, else ChallengeFotoTan.
    QString challengePhotoTAN() const;

    // --- List readers (document order; empty when none)
    QStringList authTypes() const;
    QStringList peme_ids() const;

    // --- Login
    // The EXPORT_DATA text when the answer's ErrorCode is 0; null otherwise.
    QString abstractsFileString() const;
    // Every AuthentInfo as an integer (an element without digits counts 0).
    QList<qint64> authentInfos() const;
    QDateTime lastLogin() const;
    QDateTime loginTime() const;
    // The challenge of a second-factor kind: the list number (1), the new challenge number (2), the photoTAN
    // image (as its Base64 text on one line, null when it does not decode into an image), the empty text
    // for every other kind.
    QString challengeForAuthType(qint64 kind) const;
    // The login methods offered: one map per complete option, in order, with "AuthOptionMethod",
    // "AuthOptionType" (text), "AuthOptionInfo" and, when there is one, "challenge".
    QVariantList authentInfosAndChallenges() const;

    // --- Message download (the first record of the first table)
    int eDocumentType() const;
    static int eDocumentTypeForBanKType(const QString& sourceCode);
    int eDocumentTypeInFileName(const QString& fileName) const;
    QString peme_id() const;
    QDateTime shme_sent_at() const;
    QDateTime peme_read_at() const;
    QString cate_desc_long() const;
    QString content_file_name() const;
    QString shme_message_type() const;
    QString shme_text() const;
    QString shme_subject() const;
    QString shme_account_no() const;
    QString shme_custody_account_no() const;
    QString shme_portfolio_no() const;
    // The attachment as one PDF: the CONTENT_DATA documents joined in order (one that does not open, or
    // has no page, adds nothing); null when none opens.
    QByteArray content_data() const;

private:
    qint64 integerForTag(const QString& tag, qint64 missing) const;
    QString recordText(const QString& path) const;
    QDateTime recordDate(const QString& path) const;
};
