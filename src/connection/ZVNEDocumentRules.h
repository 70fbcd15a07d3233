// What the e-documents store asks of a connector class about a file it received or the user imported: its
// kind, date, title and bank identifier from the file name, and the own account's IBAN from the name or from
// the PDF's text. The connector classes answer these without a session, so each class has one rules object
// (C++ class operations cannot be overridden); the base answers with the generic rules or nothing, and a
// bank's rules refine them. The objects are immutable and live for the whole run.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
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
// four languages); its other rules come with its connector.
class ZVNEDocumentRulesPF final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesPF& rules();
    const char* connectorClassName() const override { return "ZVNConnectorPF"; }
    QList<std::pair<QString, QString>> accountsLabelsInEDocumentsPdf() const override;
};
