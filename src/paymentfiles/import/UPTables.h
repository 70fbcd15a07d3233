// The readers of a UBS Pay folder: the own accounts of "eplast.dbf" (UPMyAccounts), the payments of
// "epopen.dbf" and "eparchiv.dbf" (UPPayments) and the beneficiary categories of "categories.xml"
// (UPGroups). Each is made for one path, parsed once and read by the converter; they touch no shared state
// and run on the import's worker thread. The tables are opened read-only and never changed; records marked
// deleted are left out while reading.
#pragma once

#include "paymentfiles/import/UPEntry.h"
#include "platform/TextEncoding.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class MyAccount;
class XmlDocument;

namespace UPTableReading {
// The fallback character sets, in the order they are tried.
const QList<TextEncoding::Encoding>& stringEncodings();
// The field's bytes as text: the code page the table names first (when it names one), else Windows-1252,
// then each fallback, trimmed of blanks and tabs; null when no character set gives a non-empty text.
QString decodedField(const QByteArray& bytes, int tableCodePage);
} // namespace UPTableReading

class UPMyAccounts
{
public:
    explicit UPMyAccounts(const QString& dbfPath) : dbfPath_(dbfPath) {}
    // False with a reason when the table cannot be read; the reader then holds no accounts.
    bool parse(QString* error = nullptr);
    static const QStringList& fields() { return UPMyAccount::fieldNames(); }

    QString dbfPath() const { return dbfPath_; }
    std::shared_ptr<UPMyAccount> upMyAccountForAccount(const QString& account) const;
    std::shared_ptr<UPMyAccount> upMyAccountForAccountInIban(const QString& account) const;
    // All accounts by name.
    QList<std::shared_ptr<UPMyAccount>> upMyAccounts() const;
    // The own accounts made from them and from `extra` (accounts the user matched that the table lacks):
    // one per account name, empty fields filled with "?".
    QList<std::shared_ptr<MyAccount>> myAccounts(const QList<std::shared_ptr<UPMyAccount>>& extra = {}) const;

private:
    QString dbfPath_;
    QHash<QString, std::shared_ptr<UPMyAccount>> upMyAccounts_;
};

class UPPayments
{
public:
    explicit UPPayments(const QString& dbfPath) : dbfPath_(dbfPath) {}
    bool parse(QString* error = nullptr);
    static const QStringList& fields() { return UPPayment::fieldNames(); }

    QString dbfPath() const { return dbfPath_; }
    const QList<std::shared_ptr<UPPayment>>& upPayments() const { return upPayments_; }

private:
    QString dbfPath_;
    QList<std::shared_ptr<UPPayment>> upPayments_;
};

class UPGroups
{
public:
    explicit UPGroups(const QString& xmlPath);
    ~UPGroups();
    UPGroups(const UPGroups&) = delete;
    UPGroups& operator=(const UPGroups&) = delete;

    // The NAME of the last CATEGORY element whose ID is the identifier; the empty text when none. The
    // identifier is compared as a value, so quotes in it cannot change the look-up.
    QString groupNameForGroupID(const QString& identifier) const;

private:
    QHash<QString, QString> namesByID_;
};
