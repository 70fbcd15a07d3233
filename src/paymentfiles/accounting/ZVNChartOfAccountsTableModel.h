// The chart-of-accounts window's table: the chart's accounts sorted by number, in the columns "number" and
// "name", edited in place. Every change (an edit, a new or removed account, an import, the template) is one
// step of the model's undo stack, which puts the accounts back as they were. Numbers are digits only and
// unique within the chart: an edit that breaks this is refused and told through `refused`. Main thread.
#pragma once

#include "paymentfiles/accounting/ZVNChartOfAccounts.h"

#include <QAbstractTableModel>
#include <QList>
#include <QUndoStack>
#include <functional>
#include <memory>

class ZVNChartOfAccountsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn = 0, NameColumn = 1 };
    // The column identifiers: names of the account's text properties.
    static QString columnIdentifier(int column);

    explicit ZVNChartOfAccountsTableModel(QObject* parent = nullptr);

    // The chart edited (not copied); the table shows its accounts and the undo history starts afresh.
    void setChart(std::shared_ptr<ZVNChartOfAccounts> chart);
    const std::shared_ptr<ZVNChartOfAccounts>& chart() const { return chart_; }
    // The accounts shown, sorted by number.
    const std::vector<ZVNAccountingAccountPtr>& datasource() const { return datasource_; }
    QUndoStack& undoStack() { return undoStack_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A new account (the next free number after the highest, a placeholder name); its row.
    int addAccount();
    // Removes the accounts of the rows; false when there is none.
    bool removeAccountsAtRows(QList<int> rows);
    // The template of a language; the count of accounts added.
    int createFromTemplate(const QString& language);
    // Imports a list file; null (and why) when it cannot be read, else the count added and, in
    // `refusedLines`, the lines passed over.
    std::optional<int> importFile(ZVNChartOfAccounts::ListKind kind, const QString& path,
                                  QList<int>* refusedLines, QString* error);
    // The row of an account number; -1 when it is not shown.
    int rowOfNumber(const QString& number) const;

signals:
    void refused(const QString& message);

private:
    struct AccountValues
    {
        QString name;
        QString number;
        int level = 1;
    };
    using Snapshot = std::vector<AccountValues>;
    class SnapshotCommand;
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    // Runs the change and makes it one undo step labelled `label` when it changed the accounts.
    void change(const QString& label, const std::function<void()>& mutate);
    void refresh();

    std::shared_ptr<ZVNChartOfAccounts> chart_;
    std::vector<ZVNAccountingAccountPtr> datasource_;
    QUndoStack undoStack_;
};
