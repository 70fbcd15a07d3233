// The reader of ISO 20022 bank-to-customer statements (camt.053, versions .04 and .08 alike, read with the
// same element names) into statement entries with a running balance. Every statement of a document is
// read, each with its own account and balances. Made by the reader factory for a downloaded file, and by the
// ISO intake for a delivery's documents with the names of the delivery's attachment PDFs.
//
// Look-ups follow the convention of ZVNISO20022Parser (null when absent, the query's message when it
// failed) and concern the current statement (the first unless set). Entry positions are counted from 0.
// Entries are looked up from their own element, found once, so that a statement of many thousand entries
// reads in linear time.
//
// Amounts and dates from the bank are taken only in the schema's form (ActiveOrHistoricCurrencyAndAmount,
// ISODate, ISODateTime): an entry with a malformed amount or date is left out, a statement with a malformed
// balance or creation date is left out, each with a report, as the MT940 readers do with their lines and
// balances. Nothing made from a malformed text is stored. An amount keeps every decimal it has; one with more
// decimals than its currency has (the schema allows five) refuses its entry, or its statement when it is a
// balance: cut to cents it would be another booking. What was refused is counted with its reasons
// (refusedEntriesCount), for the user.
#pragma once

#include "statements/iso20022/ZVNISO20022Parser.h"

#include <QHash>
#include <QList>
#include <QStringList>

class ZVNCamt053Parser : public ZVNISO20022Parser
{
public:
    // A statement read from a file is read piece by piece: the header elements make a small document of
    // their own, and each entry is parsed from its bytes when it is looked up, so
    // that a large statement never stands in memory as a whole tree (the document then holds no Ntry
    // elements). A file whose markup this cannot follow (a DTD with declarations, unbalanced tags) is
    // parsed whole instead.
    explicit ZVNCamt053Parser(Source source);
    // A reader of a delivery's document, with the names of the delivery's attachment PDFs (in the
    // attachments folder) that its entries may refer to.
    ZVNCamt053Parser(Source source, const QStringList& imagesNames);

    // Where the entries of the statements lie in a file's bytes (start, end), in file order, with the
    // statement (0-based) each belongs to; false when the bytes are not markup this can follow, or hold no
    // such entry.
    static bool entryRangesInData(const QByteArray& data, QList<std::pair<qsizetype, qsizetype>>* ranges,
                                  QList<qsizetype>* statements = nullptr);
    // The document split by the accounts of its statements: one document per account (IBAN, else other
    // identification), each with the message's group header and that account's statements in file order,
    // with the account through `accounts`. A document of one account, or whose markup this cannot follow,
    // is answered as one piece (its own bytes).
    static QList<QByteArray> documentsByAccount(const XmlDocument& document, QStringList* accounts = nullptr);

    // Whether a text has the schema's form of an amount (digits with an optional fraction: at most 18
    // digits, at most 5 after the point; no sign, exponent or other character), of a date ("2024-03-15",
    // an optional zone) or of a date and time ("2024-03-15T10:12:00", optional fractions of a second and
    // zone), naming a real day and time.
    static bool isSchemaAmountText(QStringView text);
    static bool isSchemaDateText(QStringView text);
    static bool isSchemaDateTimeText(QStringView text);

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
    // Reads every statement into bankEntries, and each statement read into statements() with the entries
    // it gave. A statement without a required header element, without any
    // balance to count from, or with a malformed one is left out and reported; false (with the error of a
    // failed query, else null) when statements have entries and none of them could be read. `parse`
    // reports what was missing.
    bool parseCAMT053GetError(QString* error = nullptr);

    // The number of statements of the document, and the statement the look-ups concern (0-based).
    qsizetype statementsCount() const;
    qsizetype statementIndex() const { return statement_; }
    void setStatementIndex(qsizetype index);

    // 2009 for camt.053.001.04, 2010 for camt.053.001.08 by the root's "targetNamespace", else 0.
    int camtVersion() const;
    bool isCamt0532009() const { return camtVersion() == 2009; }
    bool isCamt0532019() const { return camtVersion() == 2010; }

    // --- Statement look-ups
    // The number of entries of the statement; the largest 64-bit integer on a query error.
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
    // A look-up from the current statement's element (see the look-up convention).
    QString statementLookUp(const QString& relative, QString* error = nullptr) const;
    std::optional<Decimal> balanceOfType(const QString& type, QDateTime* date, QString* currency,
                                         QString* error) const;
    // What the current statement says of its account and balances, read without failing.
    StatementSummary summaryOfStatement() const;
    // Reads the current statement's entries onto `entries`, and its summary; false when the statement is
    // left out.
    bool readStatement(BankEntryRecords* entries, QString* error);
    // The entry at the position, or a refusal (its reason) when its amount or a date is malformed.
    std::optional<BankEntryRecord> entryAtIndex(qint64 index, QString* refusal, QString* error) const;
    QString finalImageNameForReference(const QString& reference) const;
    void readFilePiecewise(const QString& path);

    QStringList imagesNames_;
    QString imagesFolder_;
    mutable QList<XmlNode> entries_;
    mutable bool entriesFound_ = false;
    qsizetype statement_ = 0;
    mutable QList<XmlNode> statementNodes_;
    mutable bool statementsFound_ = false;
    QString failedPart_;        // what the last reading missed, for its report
    mutable QString malformed_; // the malformed balance or date that left the statement out, for its report
    mutable QString leftOutReason_; // why, for the user, when a balance is inexact
    // A file read piece by piece: its bytes, its XML declaration and where each statement's entries lie;
    // the entry parsed last.
    bool piecewise_ = false;
    QByteArray fileBytes_;
    QByteArray declaration_;
    QList<QList<std::pair<qsizetype, qsizetype>>> entryRanges_;
    mutable std::optional<XmlDocument> entryDocument_;
    mutable qint64 entryDocumentIndex_ = -1;
};
