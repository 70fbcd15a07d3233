// The reader of one answer of the UBS e-banking service: a login screen (root `Gui`) or an OFX 2.1.1
// document (root `OFX`: status blocks, the account list, camt.053 lists and files, upload results,
// e-document lists and contents). Made from the answer's bytes, then asked; every reader runs one XPath
// query and takes the last node found. The answer is read tolerantly (recover mode), without DTD, entities
// or network. A missing element gives a null text, 0, an empty list, -1 for the upload counts, or the
// documented default; the error of the last failing query is kept in xmlParserError() and logged.
// One reader per answer, on the main thread.
#pragma once

#include "platform/Decimal.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class ZVNXMLParserUBS
{
public:
    explicit ZVNXMLParserUBS(const QByteArray& data);
    ZVNXMLParserUBS(const QByteArray& data, bool isISO);

    // Answers larger than this are refused unread (the statements of many accounts in one answer fit).
    static constexpr qsizetype maximumAnswerSize = qsizetype(128) * 1024 * 1024;

    const std::optional<XmlDocument>& xmlDocument() const { return xmlDocument_; }
    void setXmlDocument(const std::optional<XmlDocument>& document) { xmlDocument_ = document; }
    QString xmlParserError() const { return xmlParserError_; }
    // Keeps the error (a null text clears it); a non-null one is also written to the error log.
    void setXmlParserError(const QString& error) const;
    static void logError(const QString& error);
    bool isISO() const { return isISO_; }
    // The name of the document's root element; null without a document.
    QString rootName() const;

    // --- Login screens
    QString target() const;
    QString name() const;
    QList<XmlNode> hiddenGuiElem() const;
    QString errorMessage() const;
    // The error code's value, its label through `message`; null (message untouched) without one.
    QString loginErrorCodeGetMessage(QString* message) const;
    QString challenge1() const;
    QString challenge2() const;
    QString challenge3() const;
    QString challengeMessage() const;

    // --- OFX status
    // The code of the first status of severity ERROR with a code other than 0; 0 when none. With one, the
    // lines of all such statuses through `message`.
    qint64 ofxStatusCodeGetMessage(QString* message) const;
    QString statusMessageForCode(qint64 code, bool* isWarning = nullptr) const;

    // --- Accounts and balances
    QString account() const;
    // LEDGERBAL/BALAMT as an exact decimal; zero without the element; not-a-number when the text is no
    // plain decimal number.
    Decimal finalBalance() const;
    // The CHECKING accounts: "account", "iban" (without spaces), "clearing", "type", "holderName",
    // "currency", "accName", each when its element is present.
    QVariantList accountsInfosList() const;
    QList<XmlNode> accountsList() const;

    // --- Upload answers (pain.001 prefix when isISO, else the DTA one)
    QString infoXPathForInfoTag(const QString& tag) const;
    QString fileName() const;
    QString dtaFileName() const;
    QDateTime dtaDatePosted() const;
    QString dtaStatus() const;
    std::optional<Decimal> dtaTotal() const;
    qint64 dtaTransmittedPaymentsCount() const;
    qint64 dtaToSignPaymentsCount() const;
    qint64 dtaBeneficiariesToConfirmCount() const;
    qint64 dtaPaymentsWithModifiedDatesCount() const;
    qint64 dtaBadPaymentsCount() const;
    qint64 dtaOkPaymentsCount() const;
    // A real day from the text's first eight characters ("yyyyMMdd"); invalid otherwise.
    static QDateTime dateWithString(const QString& text);

    // --- camt.053
    // One record per account; nullopt for an answer that is not a list.
    std::optional<QVariantList> camt053FileListInfos() const;
    // The file record; an empty map for a file of another kind; nullopt for an answer that is not one.
    std::optional<QVariantMap> camt053FileInfo() const;

    // --- E-documents (never nullopt: failures through the error record)
    QVariantMap eDocumentsInfosGetErrorDictionary(QVariantMap* error) const;
    QVariantMap eDocumentsGetErrorDictionary(QVariantMap* error) const;

private:
    QList<XmlNode> nodes(const QString& xpath) const;
    XmlNode lastNode(const QString& xpath) const;
    // The text of the last node found; null when none.
    QString value(const QString& xpath) const;
    qint64 countValue(const QString& tag) const;

    std::optional<XmlDocument> xmlDocument_;
    mutable QString xmlParserError_;
    bool isISO_ = false;
};
