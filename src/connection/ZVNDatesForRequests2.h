// The request dates of the connectors that name each account's next statement file once per session:
// for every account folder of the bank that belongs to the contract, the from-date is the end date of its
// last stored file (the first eight characters of the name), or about three years back for an empty folder;
// an account whose last file ends within two days of now is not asked for again. The file name is the
// to-date (yesterday) and the from-date ("yyyyMMddyyyyMMdd.STA"). One object per session; main thread.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class ZVNDatesForRequests2
{
public:
    ZVNDatesForRequests2(const QString& bank, const QStringList& accounts, const QString& contract,
                         const QString& requestDateFormat);

    void setup();
    void addAccountForBankConnection(const QString& account);
    // Dictionaries with "account": a folder and the distant date for each account that has no folder yet.
    void addAccountsToDownload(const QVariantList& accounts);

    QString fromDateForRequestForAccount(const QString& account) const;
    QString filenameForRequestForAccount(const QString& account) const;
    bool isRequestNeededForAccount(const QString& account) const;
    QStringList accountsToDownload() const;

    QDateTime toDate() const;
    QString toDateForRequest() const;
    QString toDateForFile() const;
    QDateTime initialDate() const;
    QDateTime distantDateInThePast() const { return initialDate(); }
    QString fileFormattedDate(const QDateTime& date) const;
    QString requestFormattedDate(const QDateTime& date) const;

    QString bank() const { return bank_; }
    QString contract() const { return contract_; }
    QString requestDateFormat() const { return requestDateFormat_; }

private:
    QString bankFolder(bool create) const;
    bool folderBelongsToContract(const QString& folder) const;

    QString bank_;
    QString contract_;
    QString requestDateFormat_;
    QStringList accounts_;
    QHash<QString, QDateTime> dates_;
    QHash<QString, QString> fileNames_;
};
