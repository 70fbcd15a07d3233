// One electronic document a bank delivered as a PDF (statement, advice, message, tax document): where its
// PDF lies (bank, account folder, file), what it is (type, title, date) and the bank's own id for it, which
// identifies the record: two records with the same id are the same document, and the shared store
// (ZVNEDocumentsManager) keeps one of them. Records belong to the store and are changed on the main thread.
#pragma once

#include "platform/ArchiveObject.h"

#include <QDateTime>
#include <QString>
#include <memory>

// The kinds of e-documents (the numbers the archive stores).
enum ZVNEDocumentType : int {
    ZVNEDocumentTypeOther = 0,
    ZVNEDocumentTypeDebitAdvice = 1,
    ZVNEDocumentTypeCreditAdvice = 2,
    ZVNEDocumentTypeExtract = 3,
    ZVNEDocumentTypeMessage = 4,
    ZVNEDocumentTypeTax = 5,
    ZVNEDocumentTypeAll = 100 // queries and selections only; never stored in a record
};

class ZVNEDocument : public ArchiveObject
{
public:
    ZVNEDocument() = default; // type 0, not seen, everything else empty

    QString bank() const { return bank_; }
    void setBank(const QString& bank) { bank_ = bank; }
    // The account folder name, as a rule the IBAN in upper case without blanks. The setter removes every
    // line feed, carriage return and blank.
    QString accountForBankConnectionAsDirectory() const { return account_; }
    void setAccountForBankConnectionAsDirectory(const QString& account);
    // The stored title, else the name of the type (the string table's text).
    QString title() const;
    QString storedTitle() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString file() const { return file_; }
    void setFile(const QString& file) { file_ = file; }
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date); // sets dateString too
    QString dateString() const { return dateString_; } // "yyyyMMdd"
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    QString uniqueIDFromBank() const { return uniqueIDFromBank_; }
    void setUniqueIDFromBank(const QString& id) { uniqueIDFromBank_ = id; }
    // Carried through the archive unchanged; nothing fills them.
    ArchiveValue bankEntries() const { return bankEntries_; }
    void setBankEntries(const ArchiveValue& value) { bankEntries_ = value; }
    ArchiveValue payments() const { return payments_; }
    void setPayments(const ArchiveValue& value) { payments_ = value; }
    bool seen() const { return seen_; }
    void setSeen(bool seen) { seen_ = seen; }

    // <database>/EDocuments/<bank>/<account>/<file> (the account folder is created); a null text, reported,
    // when bank, account or file is empty or no safe path can be made of them.
    QString pdfPath() const;
    // What the PDF window asks of the items it shows.
    QString serial() const { return uniqueIDFromBank_; }
    int status() const { return seen_ ? 1 : 0; }
    QString stampText() const { return QString(); }

    // Identity: by the bank's id (a record without one hashes as 0, reported).
    size_t hash() const;
    bool isEqual(const ZVNEDocument& other) const;
    // By date, then by title (case-insensitive, localized); -1, 0, 1.
    int compare(const ZVNEDocument& other) const;
    int compareForDate(const ZVNEDocument& other) const;
    int compareForTitle(const ZVNEDocument& other) const;
    // Labelled lines for the error log.
    QString description() const;

    // The name of a type ("eDocumentTypeDebitAdvice", ... of the string table).
    static QString localizedEDocumentTitleForType(int type);

    static QString staticArchiveClassName() { return QStringLiteral("ZVNEDocument"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    static const ArchiveClassSet& secureCodingClasses();

private:
    QString bank_;
    QString account_;
    QString title_;
    QString file_;
    QDateTime date_;
    QString dateString_;
    int type_ = ZVNEDocumentTypeOther;
    QString uniqueIDFromBank_;
    ArchiveValue bankEntries_;
    ArchiveValue payments_;
    bool seen_ = false;
};

using ZVNEDocumentPtr = std::shared_ptr<ZVNEDocument>;
