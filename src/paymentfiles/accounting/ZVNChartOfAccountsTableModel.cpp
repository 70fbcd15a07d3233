/*
 * Shows a chart's accounts as an editable table and keeps their undo history. The table reads
 * datasource_, a sorted list that refresh() takes from the chart. Edits, additions, removals and
 * imports run through change(), which records the accounts before and after, indexes the chart,
 * refreshes the table and pushes a command if something differs. Undo and redo go through
 * restore(), which builds new account objects from the recorded values. setChart has to come
 * before the editing methods, because they use chart_ without testing it for null.
 */
#include "paymentfiles/accounting/ZVNChartOfAccountsTableModel.h"

#include "foundation/Localization.h"

#include <QUndoCommand>
#include <algorithm>

namespace {

// Compares with '0' to '9' instead of calling QChar::isDigit, which also accepts the digits of
// other scripts. An empty text is no number.
bool chartModelIsDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A name stays on one line and in one field of the tab-separated list.
QString chartModelCleanName(QString name)
{
    for (QChar& c : name)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return name.trimmed();
}

} // namespace

// One change of the accounts: the accounts before and after it.
class ZVNChartOfAccountsTableModel::SnapshotCommand : public QUndoCommand
{
public:
    // The command sits on the model's own undoStack_, so the reference to the model stays valid as
    // long as the command exists.
    SnapshotCommand(ZVNChartOfAccountsTableModel& model, const QString& label, Snapshot before,
                    Snapshot after)
        : QUndoCommand(label), model_(model), before_(std::move(before)), after_(std::move(after))
    {}
    void redo() override
    {
        // The change itself was made before the command was pushed.
        if (!firstRun_)
            model_.restore(after_);
        // QUndoStack::push calls redo() at once. That first call only clears the flag; from the
        // second on, redo() restores the after state.
        firstRun_ = false;
    }
    void undo() override { model_.restore(before_); }

private:
    ZVNChartOfAccountsTableModel& model_;
    Snapshot before_;
    Snapshot after_;
    bool firstRun_ = true;
};

ZVNChartOfAccountsTableModel::ZVNChartOfAccountsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ZVNChartOfAccountsTableModel::columnIdentifier(int column)
{
    return column == NumberColumn ? QStringLiteral("number") : QStringLiteral("name");
}

void ZVNChartOfAccountsTableModel::setChart(std::shared_ptr<ZVNChartOfAccounts> chart)
{
    // The commands restore into whatever chart_ currently is, so steps kept from the former chart
    // would write its accounts into the new one.
    undoStack_.clear();
    chart_ = chart ? std::move(chart) : std::make_shared<ZVNChartOfAccounts>();
    refresh();
}

void ZVNChartOfAccountsTableModel::refresh()
{
    beginResetModel();
    datasource_ = chart_ ? chart_->allAccountsSortedByNumber() : std::vector<ZVNAccountingAccountPtr>();
    endResetModel();
}

int ZVNChartOfAccountsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(datasource_.size());
}

int ZVNChartOfAccountsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ZVNChartOfAccountsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(datasource_.size()) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const ZVNAccountingAccount& account = *datasource_[size_t(index.row())];
    return index.column() == NumberColumn ? account.number() : account.name();
}

QVariant ZVNChartOfAccountsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return localizedMiscString(section == NumberColumn ? QStringLiteral("chartOfAccountsNumber")
                                                       : QStringLiteral("chartOfAccountsName"));
}

Qt::ItemFlags ZVNChartOfAccountsTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

bool ZVNChartOfAccountsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= int(datasource_.size()))
        return false;
    // Holds its own pointer, because change() replaces datasource_ before it returns.
    const ZVNAccountingAccountPtr account = datasource_[size_t(index.row())];
    if (index.column() == NumberColumn) {
        const QString number = value.toString().trimmed();
        // An unchanged number has to leave here: further down the look-up would find this very
        // account and refuse its own number as taken.
        if (number == account->number())
            return true;
        if (!chartModelIsDigits(number)) {
            emit refused(localizedMiscString(QStringLiteral("chartOfAccountsNumberDigits")));
            return false;
        }
        if (chart_->accountingAccountWithNumber(number)) {
            emit refused(localizedMiscString(QStringLiteral("chartOfAccountsNumberTaken")).arg(number));
            return false;
        }
        // The row can move, as change() sorts again. With 1000 and 200 shown in that order,
        // changing 1000 to 300 leaves 200 in row 0 and 300 in row 1.
        change(localizedMiscString(QStringLiteral("chartOfAccountsNumber")),
               [&] { account->setNumber(number); });
        return true;
    }
    const QString name = chartModelCleanName(value.toString());
    if (name == account->name())
        return true;
    change(localizedMiscString(QStringLiteral("chartOfAccountsName")), [&] { account->setName(name); });
    return true;
}

int ZVNChartOfAccountsTableModel::addAccount()
{
    // The highest number is sought by value, not by text: with 200 and 1000 the new account gets
    // 1001. Numbers that are not plain digits or do not fit are passed over, and a chart without a
    // usable one starts at 1000.
    qulonglong highest = 0;
    bool any = false;
    for (const ZVNAccountingAccountPtr& account : chart_->allAccounts()) {
        bool ok = false;
        const qulonglong number = account->number().toULongLong(&ok);
        if (ok && chartModelIsDigits(account->number())) {
            highest = std::max(highest, number);
            any = true;
        }
    }
    QString number = QString::number(any ? highest + 1 : 1000);
    // Past the largest number that fits, the first free one from 1 on.
    for (qulonglong candidate = 1; chart_->accountingAccountWithNumber(number); ++candidate)
        number = QString::number(candidate);
    const QString name = localizedMiscString(QStringLiteral("chartOfAccountsNewName"));
    change(localizedMiscString(QStringLiteral("chartOfAccountsNewName")),
           [&] { chart_->addAccount(ZVNAccountingAccount::accountingAccountWithNameNumber(name, number)); });
    // The row is looked up after the refresh. It need not be the last one, since 1001 sorts before
    // 200 as text.
    return rowOfNumber(number);
}

bool ZVNChartOfAccountsTableModel::removeAccountsAtRows(QList<int> rows)
{
    // Rows are turned into accounts first, because their meaning ends with the next refresh. A row
    // given twice does no harm, as the list only serves to test membership.
    std::vector<ZVNAccountingAccountPtr> removed;
    for (int row : rows)
        if (row >= 0 && row < int(datasource_.size()))
            removed.push_back(datasource_[size_t(row)]);
    if (removed.empty())
        return false;
    change(localizedMiscString(QStringLiteral("deleteStringForMenu")), [&] {
        std::vector<ZVNAccountingAccountPtr> kept;
        for (const ZVNAccountingAccountPtr& account : chart_->allAccounts())
            if (std::find(removed.begin(), removed.end(), account) == removed.end())
                kept.push_back(account);
        // Replacing the list in one go indexes once instead of once for each removed account.
        chart_->setAllAccounts(std::move(kept));
    });
    return true;
}

int ZVNChartOfAccountsTableModel::createFromTemplate(const QString& language)
{
    int added = 0;
    change(localizedMiscString(QStringLiteral("chartOfAccountsTemplate")),
           [&] { added = chart_->createChartOfAccountFromTemplateForLanguage(language); });
    return added;
}

std::optional<int> ZVNChartOfAccountsTableModel::importFile(ZVNChartOfAccounts::ListKind kind,
                                                            const QString& path, QList<int>* refusedLines,
                                                            QString* error)
{
    std::optional<int> added;
    // A failed import leaves the accounts as they were, so change() finds no difference and adds
    // no undo step.
    change(localizedMiscString(QStringLiteral("chartOfAccountsImport")),
           [&] { added = chart_->importChartOfAccountsFromFile(kind, path, refusedLines, error); });
    return added;
}

int ZVNChartOfAccountsTableModel::rowOfNumber(const QString& number) const
{
    for (size_t row = 0; row < datasource_.size(); ++row)
        if (datasource_[row]->number() == number)
            return int(row);
    return -1;
}

ZVNChartOfAccountsTableModel::Snapshot ZVNChartOfAccountsTableModel::snapshot() const
{
    // Values are copied, not pointers: setData alters the account objects in place, so two lists
    // of pointers would show the same state before and after.
    Snapshot values;
    for (const ZVNAccountingAccountPtr& account : chart_->allAccounts())
        values.push_back({account->name(), account->number(), account->level()});
    return values;
}

void ZVNChartOfAccountsTableModel::restore(const Snapshot& snapshot)
{
    // Accounts are made anew, so a pointer taken before an undo no longer belongs to the chart
    // afterwards.
    std::vector<ZVNAccountingAccountPtr> accounts;
    accounts.reserve(snapshot.size());
    for (const AccountValues& values : snapshot) {
        auto account = ZVNAccountingAccount::accountingAccountWithNameNumber(values.name, values.number);
        account->setLevel(values.level);
        accounts.push_back(std::move(account));
    }
    chart_->setAllAccounts(std::move(accounts));
    refresh();
}

void ZVNChartOfAccountsTableModel::change(const QString& label, const std::function<void()>& mutate)
{
    Snapshot before = snapshot();
    mutate();
    // An account's setNumber or setName does not reach the chart's look-ups; without this call
    // they would still answer for the old text.
    chart_->indexAllAccounts();
    Snapshot after = snapshot();
    const auto same = [](const Snapshot& a, const Snapshot& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const AccountValues& x, const AccountValues& y) {
                   return x.name == y.name && x.number == y.number && x.level == y.level;
               });
    };
    refresh();
    // Pushing a step that changes nothing would also discard the steps that can still be redone.
    if (!same(before, after))
        undoStack_.push(new SnapshotCommand(*this, label, std::move(before), std::move(after)));
}
