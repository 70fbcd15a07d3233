// The reader of one XML answer of the Credit Suisse service: the result code, the login tokens, the contract
// collections, the statement file list, the content of one statement file and the e-document files. One
// reader per answer: made from its bytes, parse() once, then asked. Every reader of an answer that was not
// parsed gives no value (a null text, an empty list).
#pragma once

#include "connection/ZVNXMLParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ZVNXMLParserCS : public ZVNXMLParser
{
public:
    explicit ZVNXMLParserCS(const QByteArray& data) : ZVNXMLParser(data), rawData_(data) {}

    // The largest answer read: a statement archive of many months stays far below it.
    static constexpr qint64 maximumAnswerSize = 64LL * 1024 * 1024;
    // The base's parse, refusing an answer larger than maximumAnswerSize (xmlParserError() says so).
    bool parse();
    // Why parse() failed: the XML reader's reason, or the size refusal.
    QString parseFailureReason() const;

    QString resultCode() const;
    QString resultDescription() const;
    QString fileName() const;
    // The raw text of the first FileContent element, the bytes read as Windows-1252, without entity
    // decoding and without any "&#xd;"; null when there is none. Read from the bytes themselves (also when
    // parse() was not called or failed).
    QString mt940FileString() const;
    // File-info records: "accountNumber", "fileName", "fileStatus", "date", "size", "fileId"; none at all
    // when the six element counts differ.
    QVariantList fileInfos() const;
    QStringList fileNames() const;
    QVariantMap fileInfoForFileName(const QString& fileName) const;
    QString accountNumberForFileName(const QString& fileName) const;
    QString dateForFileName(const QString& fileName) const;
    QString fileStatusForFileName(const QString& fileName) const;
    QString sizeForFileName(const QString& fileName) const;
    QString serverTimestamp() const;
    QString transactionID() const;
    QString language() const;
    QString transaction() const;
    QString vendorApp() const;
    QString vendorAppVersion() const;
    // Token records "index", "type", "value"; an element lacking one of them is left out.
    QVariantList dxiLoginResponse() const;
    // Contract-collection records "index", "alias" ("" when missing), "value"; one without index or text
    // is left out.
    QVariantList dxiLoginChallengeResponse() const;
    QString tokenChallenge() const;
    QString tokenType() const;
    QString tokenDesc() const;
    // E-document files: "Filename" (text) and "pdfData" (the hexadecimal content as bytes); a key only
    // when its value is there and not empty ("pdfData" missing too when the content is not hexadecimal).
    QVariantList eDocumentsInfos() const;
    // E-document list entries, keys "accountNumber", "recipientCif", "documentID", ... (only those found).
    QVariantList eDocumentsFileListInfos() const;

private:
    QByteArray rawData_;
    QString sizeRefusal_;
};
