// The reader of ISO 20022 bank-to-customer statements (camt.053, versions .04 and .08 alike, read with the
// same element names) into statement entries with a running balance. Only the first statement of a
// document is read. Made by the reader factory for a downloaded file, and by the ISO intake for a
// delivery's documents with the names of the delivery's attachment PDFs.
//
// Look-ups follow the convention of ZVNISO20022Parser (null when absent, the query's message when it
// failed). Entry positions are counted from 0. Entries are looked up from their own element, found once,
// so that a statement of many thousand entries reads in linear time.
#pragma once

#include "statements/iso20022/ZVNISO20022Parser.h"

#include <QHash>
#include <QList>
#include <QStringList>

class ZVNCamt053Parser : public ZVNISO20022Parser
{
public:
    using ZVNISO20022Parser::ZVNISO20022Parser;
    // A reader of a delivery's document, with the names of the delivery's attachment PDFs (in the
    // attachments folder) that its entries may refer to.
    ZVNCamt053Parser(Source source, const QStringList& imagesNames);

    // --- Class operations
    // Whether some statement of the document has an entry.
    static bool xmlDocumentContainsEntries(const XmlDocument& document);
    // Whether some statement of the file has an entry; false when unreadable.
    static bool containsEntriesAtPath(const QString& path);
    // Whether the file holds an Ntry element anywhere; false when unreadable.
    static bool camt053HasEntriesAtPath(const QString& path);
    // The message creation date; null when absent or no XML.
    static QDateTime dateInAbstactsFile(const XmlDocument& document);
    static QDateTime dateInAbstactsFile(const QByteArray& content);
    // The first statement's account: its Othr identification, its IBAN.
    static QString debitedAccountInDocument(const XmlDocument& document);
    static QString debitedIbanInDocument(const XmlDocument& document);
    // The IBAN of the statement's account (registry's IBAN for an Othr account); null when none.
    static QString ibanInAbstactsFile(const QByteArray& content);
    static QString ibanInCamt053(const QString& xmlText);
    static QString ibanInCamt053AtPath(const QString& path);

    // --- Reading
    bool parse() override;
    QString readerClassName() const override { return QStringLiteral("ZVNCamt053Parser"); }
    // Reads the first statement into bankEntries; false when a required header element is missing
    // (error null) or a query failed (its message).
    bool parseCAMT053GetError(QString* error = nullptr);

    // 2009 for camt.053.001.04, 2010 for camt.053.001.08 by the root's "targetNamespace", else 0.
    int camtVersion() const;
    bool isCamt0532009() const { return camtVersion() == 2009; }
    bool isCamt0532019() const { return camtVersion() == 2010; }

    // --- Statement look-ups
    // The number of entries of the first statement; the largest 64-bit integer on a query error.
    qint64 ntryCountGetError(QString* error = nullptr) const;
    QString msgIdGetError(QString* error = nullptr) const;
    QString messageIDGetError(QString* error = nullptr) const { return msgIdGetError(error); }
    QDateTime creDtTmGetError(QString* error = nullptr) const;
    QDateTime dateOfMessageGetError(QString* error = nullptr) const { return creDtTmGetError(error); }
    QString stmtIdGetError(QString* error = nullptr) const;
    QDateTime stmtCreDtTmGetError(QString* error = nullptr) const;
    qint64 elctrncSeqNbGetError(QString* error = nullptr) const;
    qint64 electronicSequenceNumberGetError(QString* error = nullptr) const
    {
        return elctrncSeqNbGetError(error);
    }
    int isStatementCopyDuplicateGetIndicator(QString* indicator, QString* error = nullptr) const;
    // The account's IBAN (flag true) or its Othr identification (flag false, with the registry's IBAN for it
    // in `iban` when there is one); null when neither.
    QString stmtAcctGetIsIBANGetIBAN(bool* isIBAN, QString* iban, QString* error = nullptr) const;
    // The opening ("OPBD", else the previous closing "PRCD") and closing ("CLBD") balances, signed by their
    // credit/debit indicator, with their date and currency; nothing when amount, currency, indicator or date
    // is missing.
    std::optional<Decimal> stmtBalOPBDGetDateGetCurrency(QDateTime* date, QString* currency,
                                                         QString* error = nullptr) const;
    std::optional<Decimal> stmtBalCLBDGetDateGetCurrency(QDateTime* date, QString* currency,
                                                         QString* error = nullptr) const;

    // --- Entry look-ups
    QString ntryIbanOrAccountOrBVRidAtIndex(qint64 index, QString* error = nullptr) const;
    QString acctSvcrRefAtIndex(qint64 index, QString* error = nullptr) const;
    // The amount signed by the credit/debit and reversal indicators, with its currency.
    std::optional<Decimal> ntryAmtAtIndexGetCurrency(qint64 index, QString* currency,
                                                     QString* error = nullptr) const;
    QString ntryStsAtIndex(qint64 index, QString* error = nullptr) const;
    QDateTime ntryBookgDtAtIndex(qint64 index, QString* error = nullptr) const;
    QDateTime ntryValDtAtIndex(qint64 index, QString* error = nullptr) const;
    QString ntryAddtlNtryInfAtIndex(qint64 index, QString* error = nullptr) const;
    QString ntryChrgsTtlChrgsAndTaxAmtAtIndex(qint64 index, QString* error = nullptr) const;

    // The same look-ups for callers that need no error: an error gives 0 or nothing.
    qint64 entriesCountGetError() const;
    std::optional<Decimal> entryAmountAtIndexGetCurrency(qint64 index, QString* currency) const
    {
        return ntryAmtAtIndexGetCurrency(index, currency);
    }
    QString entryStatusAtIndex(qint64 index) const { return ntryStsAtIndex(index); }
    QDateTime entryBookingDateAtIndex(qint64 index) const { return ntryBookgDtAtIndex(index); }
    QDateTime entryValueDateAtIndex(qint64 index) const { return ntryValDtAtIndex(index); }
    QString entryAdditionalEntryInformationAtIndex(qint64 index) const
    {
        return ntryAddtlNtryInfAtIndex(index);
    }

    // --- Entry texts, transaction codes and attachments
    // The short text of the entry (transaction code text, creditor names, a foreign instructed amount, else
    // the additional information); the detailed text (the same with the information wrapped) through
    // `detailedText`.
    QString textAtIndexGetDetailedText(qint64 index, QString* detailedText, QString* error = nullptr) const;
    bool hasNtryDtlsAtIndexGetCount(qint64 index, qint64* count, QString* error = nullptr) const;
    // Whether some entry detail has a transaction detail; the number of entry details through `count`.
    bool hasTxDtlsAtIndexGetCount(qint64 index, qint64* count, QString* error = nullptr) const;
    // The creditor's name of transaction `transaction` of entry detail `detail` (0-based), with the
    // creditor's account (flag true for an IBAN).
    QString cdtrAtIndex(qint64 index, qint64 detail, qint64 transaction, QString* creditorAccount,
                        bool* isIBAN, QString* error = nullptr) const;
    // The additional information ("" when absent); a "CS" reader's coded subfields replaced.
    QString addtlNtryInfAtIndex(qint64 index, QString* error = nullptr) const;
    static QString parsedAddtlNtryInfCS(const QString& text);
    // "EUR 100.50" when the instructed amount's currency differs from the entry's; else "".
    QString amtDtlsAtIndex(qint64 index, QString* error = nullptr) const;
    static QString formattedInstdAmt(const QString& amount);
    QString bankTextCodeAtIndex(qint64 index, QString* error = nullptr) const;
    QString ntryBkTxCdDomnAtIndex(qint64 index, QString* error = nullptr) const;
    QString ntryBkTxCdDomnFmlyAtIndex(qint64 index, QString* error = nullptr) const;
    QString ntryBkTxCdDomnFmlySubFmlyCdAtIndex(qint64 index, QString* error = nullptr) const;
    // The transaction-code texts of the interface language at first use ("PMNT-RCDT-ESCT" -> text).
    static const QHash<QString, QString>& btcDictionary();
    static QString epcDescriptionForEpcCode(const QString& code);
    static QString epcTriggerTagDescriptionForEpcTriggerTag(const QString& tag);
    static QString epcDescriptionForEpcCodeOrTag(const QString& codeOrTag);
    // The name of the entry's attachment PDF in the attachments folder, or null.
    QString finalImageNameAtIndex(qint64 index, QString* error = nullptr) const;

    const QStringList& imagesNames() const { return imagesNames_; }
    // The folder of the attachments (the data tree's by default; tests set their own).
    void setImagesFolder(const QString& folder) { imagesFolder_ = folder; }

private:
    // The first element down a path of child names ("BookgDt/Dt") from the node; null when absent.
    static XmlNode childAt(const XmlNode& from, QStringView path);
    // The trimmed text of the node; null when the node is absent or its text empty.
    static QString textOf(const XmlNode& node);
    XmlNode entryAt(qint64 index) const;
    std::optional<Decimal> balanceOfType(const QString& type, QDateTime* date, QString* currency,
                                         QString* error) const;
    QString finalImageNameForReference(const QString& reference) const;

    QStringList imagesNames_;
    QString imagesFolder_;
    mutable QList<XmlNode> entries_;
    mutable bool entriesFound_ = false;
};
