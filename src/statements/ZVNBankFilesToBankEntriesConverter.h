// The reader factory and the converter of downloaded statement files. The factory picks the reader for a
// file from the file's ISO 20022 type and from the code of the bank that delivered it; the converter reads
// one file with it and hands every entry to the binder that receives them, noting the accounts that the
// binder does not know.
//
// The binder's data root lives higher up: it reaches the converter through BankEntriesReceiver, which the
// binder implements.
#pragma once

#include "statements/StatementReader.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class MT940Utilities;

class BankEntriesReceiver
{
public:
    virtual ~BankEntriesReceiver() = default;
    // Takes the entry over (the binder passes it on to the shared statement store).
    virtual void addBankEntry(BankEntryRecord entry) = 0;
    // Whether an own account of the binder is the bank-connection account named.
    virtual bool couldFindBankConnectionAccount(const QString& account) const = 0;
};

class ZVNBankFilesToBankEntriesConverter
{
public:
    // A reader for one file: path and interface language word in, a reader (not yet parsed) out.
    using ReaderMaker = std::unique_ptr<StatementReader> (*)(const QString& path, const QString& language);

    // The reader for the file of that bank, not yet parsed; null for a bank code outside the lists (codes
    // are compared exactly, letter case included) and for a missing code.
    static std::unique_ptr<StatementReader> parserForFileAtPath(const QString& path, const QString& bank);
    // The same with the language word given (the factory takes the interface language otherwise).
    static std::unique_ptr<StatementReader> parserForFileAtPath(const QString& path, const QString& bank,
                                                                const QString& language);
    // The class name of the reader the factory makes for a bank code without making it ("" for none).
    static QString readerClassNameForBank(const QString& bank);
    // The bank codes of the cooperative banks that share one reader.
    static const QStringList& clientisBankCodes();

    // The receiver is not owned and must outlive the converter.
    ZVNBankFilesToBankEntriesConverter(BankEntriesReceiver* zvnData, const QString& bank);

    // What one conversion read: a file that gave nothing says why, so the caller can name it as a failure
    // and leave it for a later re-read instead of counting it read.
    struct Conversion
    {
        enum Status
        {
            Read,       // the reader took the file (`entries` may be 0: a statement without movements)
            Unreadable, // null path, missing, not a regular file or not readable
            NoReader,   // no reader for this file and bank
            Refused     // the reader did not accept the file's contents
        };
        Status status = Unreadable;
        qsizetype entries = 0;
        bool isRead() const { return status == Read; }
    };

    // Reads the file with the factory's reader and hands its entries to the receiver; nothing for a null
    // path, an unreadable file (reported) or a file the reader refuses.
    Conversion convertFileAtPath(const QString& path);

    BankEntriesReceiver* zvnData() const { return zvnData_; }
    void setZvnData(BankEntriesReceiver* zvnData) { zvnData_ = zvnData; }
    const QString& bank() const { return bank_; }
    void setBank(const QString& bank) { bank_ = bank; }
    // Accounts of converted entries that the receiver does not know; it only grows.
    const QStringList& notMatchedAccounts() const { return notMatchedAccounts_; }

private:
    BankEntriesReceiver* zvnData_ = nullptr;
    QString bank_;
    QStringList notMatchedAccounts_;
};
