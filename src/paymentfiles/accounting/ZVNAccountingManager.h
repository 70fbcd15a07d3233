// The bookkeeping of a binder: its chart of accounts and its accounting entries with their index, filed by
// the binder's name. One manager belongs to each binder's document (ZVNDocument::accountingManager), which
// keeps it in the binder's file as a keyed archive of its own and writes it again at each save.
//
// Charts and entries are filed under the binder's name. When the binder is renamed (or saved under another
// name), what was filed under its one earlier name is filed again under the new one, so nothing is lost.
#pragma once

#include "paymentfiles/accounting/ZVNAccountingEntry.h"
#include "paymentfiles/accounting/ZVNChartOfAccounts.h"
#include "platform/ArchiveObject.h"

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

class ZVNDocument;
using ZVNAccountingEntryPtr = std::shared_ptr<ZVNAccountingEntry>;
using ZVNAccountingEntries = std::vector<ZVNAccountingEntryPtr>;

class ZVNAccountingManager : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNAccountingManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // Every class a stored manager may hold: the manager, charts, accounts, entries and their values.
    static const ArchiveClassSet& secureCodingClasses();
    // Bounds for reading a stored manager.
    static const ArchiveLimits& archiveLimits();
    // The manager's own archive; empty (and why) when it cannot be written.
    QByteArray archivedData(QString* error = nullptr) const;
    // A manager read from its archive; null (and why) for anything that is not one within the allow-list
    // and limits.
    static std::shared_ptr<ZVNAccountingManager> accountingManagerWithArchivedData(const QByteArray& data,
                                                                                   QString* error = nullptr);

    ZVNDocument* document() const { return document_; }
    void setDocument(ZVNDocument* document) { document_ = document; }
    // The document's binder name; null without a document.
    QString currentBinderName() const;

    std::shared_ptr<ZVNChartOfAccounts> chartOfAccountsOfCurrentBinder() const;
    std::shared_ptr<ZVNChartOfAccounts> chartOfAccountsForCurrentBinder() const
    {
        return chartOfAccountsOfCurrentBinder();
    }
    std::shared_ptr<ZVNChartOfAccounts> chartOfAccountsForBinder(const QString& binderName) const;
    // Files the chart under the current binder's name and asks the document to write the manager again;
    // nothing without a chart or a binder name.
    void setChartOfAccountsOfCurrentBinder(const std::shared_ptr<ZVNChartOfAccounts>& chart);

    // The look-ups of the current binder's chart; none without a chart.
    QString nameOfAccountingAccountForNumber(const QString& number) const;
    QString numberOfAccountingAccountForName(const QString& name) const;
    ZVNAccountingAccountPtr accountingAccountWithNumber(const QString& number) const;
    ZVNAccountingAccountPtr accountingAccountWithName(const QString& name) const;
    std::vector<ZVNAccountingAccountPtr> allAccountingAccountsSortedByNumber() const;

    // Entries join the binder's set (each once), then the binder is indexed; an empty list changes nothing.
    void addAccountingEntriesForBinder(const ZVNAccountingEntries& entries, const QString& binderName);
    // Files each entry under every attribute it has a value for; the index only grows.
    void indexAccountingEntriesOfBinder(const QString& binderName);
    ZVNAccountingEntries accountingEntriesForBinderSortedByAttribute(const QString& binderName,
                                                                     const QString& attribute) const;
    ZVNAccountingEntries accountingEntriesForBinderForAttributeSortedByAttribute(
        const QString& binderName, const QString& attribute, const QString& sortAttribute) const;
    // Ascending by the attribute; entries without a value for it come last, in no defined order.
    static ZVNAccountingEntries accountingEntriesInSetSortedByAttribute(const ZVNAccountingEntries* set,
                                                                        const QString& attribute);

    // What is filed under one binder name, filed under another instead: only when nothing is filed under
    // the new name yet. True when something moved.
    bool refileBinder(const QString& oldName, const QString& newName);
    // The one name other than `binderName` that has anything filed, when nothing is filed under
    // `binderName` and exactly one other name has: the name the binder had before a rename. Null otherwise.
    QString formerNameOfBinder(const QString& binderName) const;

    const ArchiveValue& allAccountingAccountsByBinders() const { return allAccountingAccountsByBinders_; }
    const QMap<QString, std::shared_ptr<ZVNChartOfAccounts>>& chartsOfAccountsByBinders() const
    {
        return chartsOfAccountsByBinders_;
    }
    const QMap<QString, ZVNAccountingEntries>& allAccountingEntriesByBinders() const
    {
        return allAccountingEntriesByBinders_;
    }
    const QMap<QString, QMap<QString, ZVNAccountingEntries>>& allAccountingEntriesIndexedByBinders() const
    {
        return allAccountingEntriesIndexedByBinders_;
    }

private:
    ZVNDocument* document_ = nullptr; // the owner, which outlives its manager
    // Kept as read and written back: nothing fills it.
    ArchiveValue allAccountingAccountsByBinders_;
    QMap<QString, std::shared_ptr<ZVNChartOfAccounts>> chartsOfAccountsByBinders_;
    QMap<QString, ZVNAccountingEntries> allAccountingEntriesByBinders_;
    QMap<QString, QMap<QString, ZVNAccountingEntries>> allAccountingEntriesIndexedByBinders_;
};
