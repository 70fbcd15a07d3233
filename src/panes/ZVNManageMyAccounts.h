// The working state of the own-accounts editor: copies of a binder's own accounts and of the rows of its
// accounts list, edited freely (new, rename, delete, field changes on the copies) and handed back to the
// binder only when every check passes. Cancelling simply drops the editor. Main thread only.
#pragma once

#include "binder/ZVNData.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

class MyAccount;

class ZVNManageMyAccounts
{
public:
    using MenuItem = ZVNData::MenuItem;

    // The fields of an account as the editor shows them; a fault names the one to correct.
    enum class Field {
        None,
        Name,
        Clearing,
        BankShort,
        Account,
        IBAN,
        TaxesDebitAccount,
        HolderName,
        Adress,
        Zip,
        City,
        Contract,
        AccountingNumber
    };

    // The first fault the checks found: the account, the field to correct, and the alert's texts (already
    // localised and filled in).
    struct Fault
    {
        QString accountName;
        Field field = Field::None;
        QString messageKey; // the alert's key, e.g. "98a"
        QString message;
        QString informative;
        // A postal account or charges account that fails its check: the user is offered the correction
        // sheet with this text rather than an alert, and the corrected value goes back through
        // takeCorrectedPostalAccount().
        bool wantsPostalCorrection = false;
        QString refusedText;
        bool isFault() const { return field != Field::None; }
    };

    // Copies the binder's accounts and rows; a binder without accounts gives an empty editor.
    explicit ZVNManageMyAccounts(const ZVNData& data);

    const QMap<QString, std::shared_ptr<MyAccount>>& tempMyAccounts() const { return accounts_; }
    const QList<MenuItem>& datasource() const { return rows_; }
    // The list's texts: account names, and a line of hyphens for a separator.
    QString titleOfRow(int row) const;
    int rowCount() const { return int(rows_.size()); }
    // The account of a row, null for a separator or a row out of range.
    std::shared_ptr<MyAccount> accountAtRow(int row) const;
    int rowOfAccountNamed(const QString& name) const;

    const QSet<QString>& modifiedMyAccounts() const { return modified_; }
    // Current name -> name the account had when the editor opened (accounts there from the start only).
    const QHash<QString, QString>& renamedMyAccounts() const { return renamed_; }

    // "defaultMyAccountName", numbered when an account row already bears it.
    QString untitledName() const;
    // Appends a new account with a unique name; answers its row.
    int newAccount();
    // Removes a row (an account row removes its account); false for a row out of range.
    bool deleteRow(int row);
    // Gives an account another name. An empty name, or one another account bears, is replaced by a new
    // unique name; `duplicated` tells the second case (the editor then says why). Answers the name given.
    QString renameAccount(const QString& oldName, const QString& wanted, bool* duplicated = nullptr);
    // A copy of a row's account under a unique name, without its bank-connection account; answers its row,
    // -1 for a separator or a row out of range.
    int duplicateRow(int row);
    // Appends a separator row; answers its row.
    int appendSeparator();
    // Appends an account read from outside (an account file, the clipboard). A name another account
    // bears, or none, is replaced by a unique name: the copy is renamed, never the existing account.
    // Answers its row, -1 for a null account.
    int addAccount(const std::shared_ptr<MyAccount>& account);
    // Moves the rows, in their order, before `beforeRow` (counted before they are taken out; rowCount()
    // appends). Rows out of range or given twice count once; false when nothing is left to move.
    bool moveRows(const QList<int>& rows, int beforeRow);

    // What crosses from outside: an account file or the clipboard's account ("ZVNPastboardTypeMyAccount",
    // one archived account), and the rows dragged within the list ("MyAccountsRowListPastebordType", an
    // archived array of row numbers). Both are read against their allow-list of classes and with limits
    // on size and nesting; null or nullopt, with the reason in `error`, for anything else.
    static QString pasteboardType() { return QStringLiteral("ZVNPastboardTypeMyAccount"); }
    static QString rowListType() { return QStringLiteral("MyAccountsRowListPastebordType"); }
    static QString accountFileSuffix() { return QStringLiteral("myAccountData"); }
    static constexpr qint64 maxAccountArchiveBytes = 1024 * 1024;
    static std::shared_ptr<MyAccount> accountFromArchive(const QByteArray& data, QString* error = nullptr);
    static std::shared_ptr<MyAccount> accountFromFile(const QString& path, QString* error = nullptr);
    static QByteArray rowsArchive(const QList<int>& rows);
    static std::optional<QList<int>> rowsFromArchive(const QByteArray& data, QString* error = nullptr);

    // The checks run on OK, in their fixed order; the first fault found, or none. They may complete the
    // copies (an IBAN taken from a Swiss IBAN typed as the account number, the charges account of a
    // postal account); those completions stay even when a later check fails.
    Fault check();
    // The first account in the list's order other than `except` whose IBAN is `iban` (blanks and case
    // aside); empty when none has it. Cash accounts have no IBAN of their own.
    QString otherAccountWithIban(const QString& iban, const QString& except) const;

    // The correction sheet's answer for a postal account: written into the named account only, into its
    // number (Field::Account) or its charges account (Field::TaxesDebitAccount). A text the postal rule
    // refuses, another field or an account no longer there changes nothing (false). An empty text (the
    // sheet's Clear) empties the field. A new number loses the bank's account matched to the old one, gives
    // an account without IBAN the IBAN of the corrected number, and a charges account that was the refused
    // number the corrected one.
    bool takeCorrectedPostalAccount(const QString& accountName, Field field, const QString& corrected);

    // Hands the edited accounts to the binder: payments follow renamed accounts, the accounts and rows
    // replace the binder's, and the current payments debited from an account take its numbers again, or
    // are no longer debited when their account was deleted. Run only after check() found nothing.
    void applyTo(ZVNData& data, const PaymentList& currentPayments) const;

    // What the sheet offers beside the fields. The currencies of "MyISO" in their order; the holder name's
    // length (70 characters for a bank taking ISO 20022 files, else 20); the towns of a postal code, and
    // the town a field should show once the code is typed (the one typed when it belongs to the code,
    // else the code's first, cut to 35 characters; empty for an unknown code).
    static const QStringList& myCurrencies();
    static QString currencyForPopup(const QString& currency);
    static int holderNameLength(const MyAccount& account);
    static QStringList townsForZip(const QString& zip);
    static QString townForZip(const QString& zip, const QString& typedTown);
    // The help of an account's connection interface as HTML: "Help-<interface>" when the program
    // connects with it, else "Help-Not_Supported", else "Help-ELSE", in the interface language or English.
    static QString helpResourceFor(const MyAccount* account);
    static QString helpTextFor(const MyAccount* account);

    // The incomplete own accounts of a binder as the "96" alert says it (title and text); false when every
    // account is complete.
    static bool areSomeMyAccountsUncompleted(const ZVNData& data, QString* message, QString* title);

    // The names of fields a missing-field fault reports (the getter names the account's test answers).
    static Field fieldForAccessor(const QString& accessor);
    static QString titleForAccessor(const QString& accessor, bool bankAccount);

private:
    Fault faultFor(const std::shared_ptr<MyAccount>& account, Field field, const QString& messageKey,
                   const QString& informative) const;
    QStringList accountRowTitles() const;
    // The accounts in the list's order (the name index is visited in that order by the checks, so the
    // first fault is the one nearest the top of the list).
    QList<std::shared_ptr<MyAccount>> accountsInRowOrder() const;

    QMap<QString, std::shared_ptr<MyAccount>> accounts_;
    QList<MenuItem> rows_;
    QSet<QString> modified_;
    QHash<QString, QString> renamed_;
};
