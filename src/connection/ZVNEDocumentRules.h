// What the e-documents store asks of a connector class about a file it received or the user imported: its
// kind, date, title and bank identifier from the file name, and the own account's IBAN from the name or from
// the PDF's text. The connector classes answer these without a session, so each class has one rules object
// (C++ class operations cannot be overridden); the base answers with the generic rules or nothing, and a
// bank's rules refine them. The objects are immutable and live for the whole run.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QString>
#include <optional>
#include <utility>

class ZVNEDocumentRules
{
public:
    // E-document kinds, as the store keeps them.
    enum Kind { Other = 0, DebitAdvice = 1, CreditAdvice = 2, Statement = 3, Message = 4 };
    using Keywords = QList<std::pair<QString, int>>;

    virtual ~ZVNEDocumentRules() = default;
    // The rules of the connector base.
    static const ZVNEDocumentRules& connectorBase();

    // The connector class these rules belong to, for console notes.
    virtual const char* connectorClassName() const { return "ZVNConnector"; }
    // Ordered keyword -> kind; none (after a console note) for a class without a table.
    virtual std::optional<Keywords> eDocumentsKeywords() const;
    // The kind of the first keyword found in the name; 0 when none is.
    int eDocumentsTypeInFileName(const QString& fileName) const;
    virtual QDateTime dateInEDocumentsFileName(const QString& fileName) const;
    virtual QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const;
    virtual QString eDocumentsTitleInEDocumentsFileName(const QString& fileName) const;
    virtual QString edocumentsUniqueIDInPdfData(const QByteArray& data) const;
    // The first Swiss or Liechtenstein IBAN in the name.
    virtual QString ibanInEDocumentsFileName(const QString& fileName) const;
    virtual QString ibanLabelInEDocumentsPdf() const { return QStringLiteral("IBAN"); }
    // [label before the account, label after it] pairs; none (after a console note) in the base.
    virtual QList<std::pair<QString, QString>> accountsLabelsInEDocumentsPdf() const;
    // The IBAN right of the label, else between a pair of account labels; null when none. An unreadable
    // PDF is reported to the error log with the context given.
    QString
    ibanInEDocumentsPdfAtPath(const QString& path,
                              const char* context = "+[ZVNConnector ibanInEDocumentsPdfDocument:]") const;
    QString ibanInEDocumentsPdfData(const QByteArray& data) const;
    // From the file's name, else from the PDF it holds.
    QString ibanInEDocumentFileNameOrFileAtPath(const QString& path) const;
    // The day a name gives, at the present time of day, its year completed as the calendar helpers do; an
    // invalid moment for a day the month does not have (31 February, month 13, day 0): a name that gives
    // an impossible date must not be filed under another one.
    static QDateTime calendarDateInName(int year, int month, int day);

protected:
    void noteMissing(const char* operation) const;
};

// BCV: no online session; names the files the user imports from that bank:
// "<account>_<yyyy-MM-dd>_<title words>_<bank's identifier>.<extension>".
class ZVNConnectorBCV final : public ZVNEDocumentRules
{
public:
    static const ZVNConnectorBCV& rules();
    const char* connectorClassName() const override { return "ZVNConnectorBCV"; }
    std::optional<Keywords> eDocumentsKeywords() const override;
    QDateTime dateInEDocumentsFileName(const QString& fileName) const override;
    QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const override;
    // The IBAN of the current binder's own account named by the first part, in any representation.
    QString ibanInEDocumentsFileName(const QString& fileName) const override;
    QString eDocumentsTitleInEDocumentsFileName(const QString& fileName) const override;
    static bool wantsEDocuments() { return false; }
    static bool needsMatch() { return false; }
};

// The postal bank's account labels (the postal account stands between the account and the date label, in
// four languages) and its file names: the first three letters give the kind ("rep" statement, "tax" tax
// document, "cre" and "deb" advices), the date "yyyyMMdd" opens the second part of a three-part name or
// the sixth of a six-part name ("_"-separated), and the name without extension is the bank's identifier.
class ZVNEDocumentRulesPF final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesPF& rules();
    const char* connectorClassName() const override { return "ZVNConnectorPF"; }
    QList<std::pair<QString, QString>> accountsLabelsInEDocumentsPdf() const override;
    // The kind from the first three letters (this bank has no keyword table).
    static int typeInFileName(const QString& fileName);
    QDateTime dateInEDocumentsFileName(const QString& fileName) const override;
    QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const override;
    // The first "_"-separated part that is a Swiss or Liechtenstein IBAN.
    QString ibanInEDocumentsFileName(const QString& fileName) const override;
};

// Thurgau's cantonal bank: the sixth "_"-separated part is the date "yyyyMMdd", the last two parts the
// bank's identifier; "Kontoauszug" marks a statement.
class ZVNEDocumentRulesKBTG final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesKBTG& rules();
    const char* connectorClassName() const override { return "ZVNConnectorKBTG"; }
    std::optional<Keywords> eDocumentsKeywords() const override;
    QDateTime dateInEDocumentsFileName(const QString& fileName) const override;
    QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const override;
};

// UBS: the last "_"-separated part, 20 characters opening with the date "yyyyMMdd", is the bank's
// identifier, its first eight digits the date when they name a real day; the parts before it are the title;
// the account is the current binder's UBS account whose IBAN (after its twelfth character) the parts before
// the key hold; "releve" marks a statement.
class ZVNEDocumentRulesUBS final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesUBS& rules();
    const char* connectorClassName() const override { return "ZVNConnectorUBS"; }
    std::optional<Keywords> eDocumentsKeywords() const override;
    QDateTime dateInEDocumentsFileName(const QString& fileName) const override;
    QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const override;
    QString eDocumentsTitleInEDocumentsFileName(const QString& fileName) const override;
    // `ibans`: the UBS own accounts' IBANs (the current binder's when none are given).
    QString ibanInEDocumentsFileName(const QString& fileName) const override;
    static QString ibanInFileNameAmong(const QString& fileName, const QStringList& ibans);
};

// ZKB: the last "-"-separated part is the bank's identifier; a document word in the name gives a generic
// title, else the first part does; and the PDF's "Keywords" ("Name:Value;...") describe the document.
class ZVNEDocumentRulesZKB final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesZKB& rules();
    const char* connectorClassName() const override { return "ZVNConnectorZKB"; }
    std::optional<Keywords> eDocumentsKeywords() const override;
    QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName) const override;
    QString eDocumentsTitleInEDocumentsFileName(const QString& fileName) const override;
    // From the keywords text: "title", "iban", "ZKBReferenz", "type", "date"; empty without keywords. A
    // part is "Name:Value", or "Prefix:Name:Value" for a name of the bank's. With the bank's category
    // ("Belegkategorie") and a title the kind is the category's (typeWithCategoryTitle); without one it is
    // guessed from the words of the title.
    static QVariantMap infosInKeywords(const QString& keywords);
    // The kind of the bank's document category: "10", "11" statements; "30" a debit advice when the title
    // is "Belastungsanzeige" or "Belastung" (any case), else a credit advice; "50", "56", "90", "95", "99"
    // messages; "51", "57", "91" the bank's own documents (5, which the store has no title of its own for);
    // anything else 0.
    static int typeWithCategoryTitle(const QString& category, const QString& title);
    // A keywords date "yyyy-MM-dd" (numbers read as integers) at the present time of day; invalid when it
    // is no real calendar day or not three parts.
    static QDateTime dateInKeywordsValue(const QString& text);
    // The document word of a file name (lower case compared), capitalised; null when it holds none.
    static QString genericTitleForFileName(const QString& fileName);
};
