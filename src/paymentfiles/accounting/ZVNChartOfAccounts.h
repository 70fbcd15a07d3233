// A binder's chart of accounts: its accounts (numbers of digits with names) and four look-ups between
// numbers, names and accounts. Filled from the template that travels with the application, from a
// tab-separated list of names and numbers or from a MacCompta account list; the accounting manager files
// one per binder and the chart window edits it.
//
// After every operation that indexes, the look-ups hold exactly the accounts of allAccounts that have both a
// name and a number. addAccountWithNameNumber does not index; the imports index once at their end. An import
// adds an account equal in number and name to one already in the chart only once, so a list imported twice
// does not double it.
#pragma once

#include "paymentfiles/accounting/ZVNAccountingAccount.h"
#include "platform/ArchiveObject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

using ZVNAccountingAccountPtr = std::shared_ptr<ZVNAccountingAccount>;

class ZVNChartOfAccounts : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNChartOfAccounts"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The chart, mutable dictionary, mutable set, text.
    static const ArchiveClassSet& secureCodingClasses();

    // Adds a new account of level 1 without indexing.
    ZVNAccountingAccountPtr addAccountWithNameNumber(const QString& name, const QString& number);
    // Nothing for null; else adds the account (once) and indexes.
    void addAccount(const ZVNAccountingAccountPtr& account);
    // Nothing for null; else removes it and indexes.
    void removeAccount(const ZVNAccountingAccountPtr& account);

    // Null (or an empty text) for an absent argument or a missing key.
    QString nameForNumber(const QString& number) const;
    QString numberForName(const QString& name) const;
    ZVNAccountingAccountPtr accountingAccountWithNumber(const QString& number) const;
    ZVNAccountingAccountPtr accountingAccountWithName(const QString& name) const;
    // Every account, ascending by number text in plain text order (1000 before 200).
    std::vector<ZVNAccountingAccountPtr> allAccountsSortedByNumber() const;
    // The numbers (returnsNumber) or names of the accounts whose number or name contains the text, ignoring
    // case, in plain text order; none for an empty text.
    QStringList proposalsForSearchedReturnsNumber(const QString& searched, bool returnsNumber) const;

    // Add the accounts of a list, then index; lines of another field count or whose number is not all ASCII
    // digits are passed over. The count of accounts added; the numbers of the refused non-empty lines go
    // to `refusedLines` (counted from 1) when given.
    int importChartOfAccountsTabTextNameNumber(const QString& text, QList<int>* refusedLines = nullptr);
    int importChartOfAccountsMacCompta(const QString& text, QList<int>* refusedLines = nullptr);
    // The kinds of lists a file can hold, by the tags of the window's import choices.
    enum class ListKind { MacCompta = 1, TabText = 2 };
    // Reads the file as UTF-8 and imports it as that kind of list. Nothing changes, and `error` says why,
    // when the file cannot be read or is not UTF-8 text; else the count of accounts added.
    std::optional<int> importChartOfAccountsFromFile(ListKind kind, const QString& path,
                                                     QList<int>* refusedLines = nullptr,
                                                     QString* error = nullptr);
    // Adds the template's accounts of the interface language (languageCode), then indexes.
    int createChartOfAccountFromTemplate();
    // The same for a given language code; nothing for a language the template lacks.
    int createChartOfAccountFromTemplateForLanguage(const QString& language);
    // The template's number-for-name table of a language ("fr", "de", "en", "it"); empty when absent.
    static QHash<QString, QString> templateNumbersForNames(const QString& language);
    void indexAllAccounts();

    // The tab-separated list (name, tab, number; lines ended by LF) of every account with a name and a
    // number, sorted by number: what importChartOfAccountsTabTextNameNumber reads back.
    QString tabTextNameNumber() const;

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    const std::vector<ZVNAccountingAccountPtr>& allAccounts() const { return allAccounts_; }
    // The accounts replaced as a whole (each once), then indexed: what an undo puts back.
    void setAllAccounts(std::vector<ZVNAccountingAccountPtr> accounts);
    // A copy whose accounts are copies too: what an editor changes without touching the original.
    std::shared_ptr<ZVNChartOfAccounts> copy() const;

private:
    int importLines(const QString& text, int fieldCount, int numberField, int nameField,
                    QList<int>* refusedLines);

    QString name_;
    std::vector<ZVNAccountingAccountPtr> allAccounts_;
    QHash<QString, QString> numberForName_;
    QHash<QString, QString> nameForNumber_;
    QHash<QString, ZVNAccountingAccountPtr> accountForName_;
    QHash<QString, ZVNAccountingAccountPtr> accountForNumber_;
};
